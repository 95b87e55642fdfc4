// The mine tab's data: four row models at fixed places (0 header, 1 orders,
// 2 coins, 3 services), never more or fewer, whatever the answers.
//
// The rows start from the last good answer of each call kept in per-user
// storage ("kMineOrderData", "kMineUserCoinData", "kMineServiceData"), else
// from built-in defaults whose icons are image assets. Each refresh call
// replaces its row only on a usable answer and then keeps that answer; a
// failed or unusable one (an error, data of the wrong kind, an empty list,
// or a list without a single entry record) changes nothing and keeps
// nothing. An answer that lands after the view model is gone is still kept
// when usable.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVMine/Classes/Models/QVMineModels.h"

inline const std::string kMineOrderData = "kMineOrderData";
inline const std::string kMineUserCoinData = "kMineUserCoinData";
inline const std::string kMineServiceData = "kMineServiceData";

// (success, "成功" or "失败"); called exactly once per request call.
using QVMineCallBack = std::function<void(bool success, const std::string& message)>;

class QVMineViewModel : public std::enable_shared_from_this<QVMineViewModel> {
public:
    QVMineViewModel();

    const std::vector<QVMineCellModelPtr>& cellModels() const { return cellModels_; }
    std::shared_ptr<QVMineInfoCellModel> mineInfoCellModel() const;
    std::shared_ptr<QVMineOrderCellModel> mineOrderCellModel() const;
    std::shared_ptr<QVMineUserCoinCellModel> mineUserCoinCellModel() const;
    std::shared_ptr<QVMineServiceCellModel> mineServiceCellModel() const;

    void requestUserInfoWithCallBack(QVMineCallBack callBack);
    void requestOrderWithCallBack(QVMineCallBack callBack);
    void requestUserCoinWithCallBack(QVMineCallBack callBack);
    void requestServiceWithCallBack(QVMineCallBack callBack);

    // The services row's "在线咨询" address, else the built-in page.
    std::string customerServiceUrl() const;

    static nlohmann::json placeholderDataForOrder();
    static nlohmann::json placeholderForUserCoin();
    static nlohmann::json placeholderForService();
    static std::string defaultCustomerServiceUrl();

    // Puts a row model at its place (0-3) and takes the table's copy again.
    void replace(size_t place, QVMineCellModelPtr model);

private:
    void configInitialData();

    std::vector<QVMineCellModelPtr> innerCellModels_;
    std::vector<QVMineCellModelPtr> cellModels_;
};
using QVMineViewModelPtr = std::shared_ptr<QVMineViewModel>;
