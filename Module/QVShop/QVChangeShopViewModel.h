// The data of the change-shop screen: the product page's parameters (its
// store and region), the city being looked at, the request for that city's
// stores, and the ordered list merged with the shops file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"
#include "QVShop/QVShopInfoModel.h"

struct QVChangeShopItemViewModel {
    QVChangeShopItemViewModel(QVShopInfoModelPtr model, bool selected) : model(std::move(model)), selected(selected) {}
    QVShopInfoModelPtr model;
    bool selected = false;
    bool isShown = false;  // its show event was recorded
    bool isSelected() const { return selected; }
};

using QVChangeShopItemViewModelPtr = std::shared_ptr<QVChangeShopItemViewModel>;

struct QVChangeShopListModel {
    std::vector<QVShopInfoModelPtr> shops;
    bool isRanked = false;
    static std::shared_ptr<QVChangeShopListModel> modelWithJSON(const nlohmann::json& object);
};

inline const std::string kQVChangeShopListPath = "/xhr/front/mall/item/shopList";

class QVChangeShopQueryShopListRequest : public QVBaseRequest {
    OBJC_CLASS(QVChangeShopQueryShopListRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVChangeShopListPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVChangeShopListModel>(); }
    nlohmann::json modelToJSONObject() const override;
    // The request-security headers, like the other protected requests.
    HTTPHeaderFields requestHeader() const override;

    int64_t province = 0, city = 0, district = 0;
    std::string jt, itemCode;
    bool hot = false;
};

class QVChangeShopViewModel {
public:
    QVChangeShopItemViewModelPtr selectedItemViewModel;
    std::vector<QVChangeShopItemViewModelPtr> itemViewModels;
    std::string curProvinceName, curCityName, curDistrictName;
    int64_t curProvinceCode = 0, curCityCode = 0, curDistrictCode = 0;
    std::string selectedCityName;
    int64_t selectedCityCode = 0;
    std::string selectedShopId;
    std::string itemCode, token;
    bool isHotItem = false;
    std::shared_ptr<QVChangeShopListModel> model;

    // Reads the page's parameters; true when the region is usable. The
    // page's store is built whatever the region.
    bool generateProvinceCityDistrict(const nlohmann::json& data);
    void generateSelectedShop(const nlohmann::json* shopId, int32_t hasInventory, const nlohmann::json* shopTel);
    void generateItemViewModels();
    bool isHiddenBubbleView() const;
    void changeCityName(const std::string& name, int64_t code);
    bool isSelectedCityEqualtoCurCity() const { return curCityCode == selectedCityCode; }
    bool isDirectCity() const;
    // The request for the selected city.
    std::shared_ptr<QVChangeShopQueryShopListRequest> makeRequest() const;
};
