// The mine tab's records and row models.
//
// The three response records are read from server (or cached) dictionaries
// the tolerant way the models' mapper reads them: a field of the wrong kind
// reads as unset, a number given for a text reads as its decimal text, and
// whole numbers saturate. The row models are what the four rows of the tab
// show; the addresses their taps open are worked out here, so the cells only
// hand them to the router.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Graphics/CGGeometry.h"
#include "Graphics/NSAttributedString.h"

// The all-orders entry's `type`: -1 as an unsigned 64-bit value.
inline constexpr uint64_t kQVMineAllOrdersType = UINT64_MAX;
// The service entry that names the customer-service page.
inline const std::string kQVMineCustomerServiceName = "在线咨询";
inline const std::string kQVMineWebRoutePrefix = "zuderezado://webview?url=";

struct QVMineOrderModel {
    std::optional<std::string> title;
    std::optional<std::string> iconUrl;  // an image asset's name in the built-in defaults
    uint64_t type = 0;
    std::optional<std::string> count;
    std::optional<std::string> jumpUrl;
    static QVMineOrderModel fromJSON(const nlohmann::json& object);
};

struct QVMineServiceModel {
    std::optional<std::string> name;
    std::optional<std::string> iconUrl;
    std::optional<std::string> jumpUrl;
    static QVMineServiceModel fromJSON(const nlohmann::json& object);
};

struct QVMineUserCoinModel {
    double xxyNum = 0;
    int64_t energy = 0;
    // nullptr unless the value is a JSON object (the mapper's rule).
    static std::shared_ptr<QVMineUserCoinModel> modelWithJSON(const nlohmann::json& object);
};

// The dictionaries of an array that map to records (other elements are
// skipped, as the mapper skips them).
std::vector<QVMineOrderModel> QVMineOrderModels(const nlohmann::json& array);
std::vector<QVMineServiceModel> QVMineServiceModels(const nlohmann::json& array);

// "zuderezado://webview?url=" and the form-encoded address for an address
// beginning with "http" (case-sensitive); any other text unchanged.
std::string QVMineProcessedJumpUrl(const std::string& jumpUrl);

// ------------------------------------------------------------ row models

class QVMineCellModel {
public:
    virtual ~QVMineCellModel() = default;
};
using QVMineCellModelPtr = std::shared_ptr<QVMineCellModel>;

// The header. Name, avatar, status and where a tap goes are read from the
// stored user record at every call, so a refreshed record shows at once.
class QVMineInfoCellModel : public QVMineCellModel {
public:
    bool exposed = false;
    const std::string& customerServiceUrl() const { return customerServiceUrl_; }
    void injectCustomerServiceUrl(const std::string& url) { customerServiceUrl_ = url; }

    // The user name when it is a non-empty text, else the user id.
    std::string name() const;
    std::string avatarUrl() const;
    bool isAuthorized() const;
    // "已实名", "认证中，查看进度", "实名制认证失败，咨询客服" or "未实名，去认证".
    std::string authorizedDescription() const;
    // The description in the system font of 10 points. The platform's
    // attributed text has no inline pictures, so the red arrow that follows
    // an unverified status is the separate authorizedArrowImageName, shown
    // right after the text by the header row.
    NSAttributedString authorizedAttributedDescription() const;
    // "mine_red_arrow_ic" unless verified; "" when verified.
    std::string authorizedArrowImageName() const;
    // Verified: "zuderezado://personalinfo"; failed: the customer-service
    // page in the web page screen; else "zuderezado://certification".
    std::string jumpUrl() const;
    std::string settingUrl() const { return "zuderezado://setting"; }

private:
    int64_t verifyStatus() const;
    std::string customerServiceUrl_;
};

class QVMineItemCellModel {
public:
    QVMineItemCellModel(bool useImageName, std::optional<std::string> jumpUrl)
        : useIconName(useImageName), jumpUrl(std::move(jumpUrl)) {}
    virtual ~QVMineItemCellModel() = default;
    bool useIconName = false;
    std::optional<std::string> jumpUrl;
    std::string processedJumpUrl() const { return QVMineProcessedJumpUrl(jumpUrl.value_or("")); }
};

class QVMineOrderItemCellModel : public QVMineItemCellModel {
public:
    QVMineOrderItemCellModel(QVMineOrderModel model, bool useImageName);
    QVMineOrderModel model;
    bool special = false;
    bool exposed = false;
    // Missing, empty or "0" counts show no badge.
    bool countIconHidden() const;
};

class QVMineOrderCellModel : public QVMineCellModel {
public:
    QVMineOrderCellModel(const std::vector<QVMineOrderModel>& models, bool useImageName);
    std::vector<std::shared_ptr<QVMineOrderItemCellModel>> models;
    size_t commonItemsCount = 0;
    size_t specialItemsCount = 0;
    std::optional<std::string> title;
    // The width of an item on a row of `rowWidth` points: the items share
    // it 178 : 216 (the all-orders entry the wider), each rounded down.
    CGFloat itemWidth(size_t index, CGFloat rowWidth) const;
};

class QVMineServiceItemCellModel : public QVMineItemCellModel {
public:
    QVMineServiceItemCellModel(QVMineServiceModel model, bool useImageName)
        : QVMineItemCellModel(useImageName, model.jumpUrl), model(std::move(model)) {}
    QVMineServiceModel model;
};

class QVMineServiceCellModel : public QVMineCellModel {
public:
    static constexpr CGFloat kLineHeight = 46;
    static constexpr CGFloat kLineSpacing = 15;
    static constexpr size_t kItemsPerLine = 4;
    QVMineServiceCellModel(const std::vector<QVMineServiceModel>& models, bool useImageName);
    std::vector<std::shared_ptr<QVMineServiceItemCellModel>> models;
    CGFloat collectionViewHeight = 0;
    std::optional<std::string> title;
};

class QVMineUserCoinItemCellModel {
public:
    std::string imageName, title, valueText, jumpUrl;
    bool hasRightArrow = false;
};

class QVMineUserCoinCellModel : public QVMineCellModel {
public:
    explicit QVMineUserCoinCellModel(const QVMineUserCoinModel& model);
    std::vector<std::shared_ptr<QVMineUserCoinItemCellModel>> models;
    std::string title() const { return "我的小岫运"; }
    std::string rightTitle() const { return "获取更多小岫运"; }
};
