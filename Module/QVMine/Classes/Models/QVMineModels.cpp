/*
 * Turns response JSON into records, and records into the row models the cells draw. The fromJSON
 * functions and the two array readers do the first step; the row model constructors do the second,
 * working out item lists, counts, the grid height and the coin texts once. Those derived values do
 * not follow later changes to a model's list, so new records call for a new row model. The header
 * model is the exception: it holds no record and asks QVUserManager instead.
 */
#include "QVMine/Classes/Models/QVMineModels.h"

#include <cmath>

#include "Foundation/NSString.h"
#include "Graphics/UIFont.h"
#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/NSString+JQURL.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVUser/QVUserManager.h"

namespace {

// The record texts are read through here, so a count sent as 3 or as "3" ends up as the same text,
// which countIconHidden relies on when it compares with "0".
std::optional<std::string> field(const nlohmann::json& object, const char* key) {
    return jqfield::optTextOrNumber(object, key);
}

}  // namespace

QVMineOrderModel QVMineOrderModel::fromJSON(const nlohmann::json& object) {
    QVMineOrderModel model;
    model.title = field(object, "title");
    model.iconUrl = field(object, "iconUrl");
    // Stored as the unsigned 64-bit value the record declares: -1 is every bit set.
    model.type = static_cast<uint64_t>(jqfield::integer(object, "type"));
    model.count = field(object, "count");
    model.jumpUrl = field(object, "jumpUrl");
    return model;
}

QVMineServiceModel QVMineServiceModel::fromJSON(const nlohmann::json& object) {
    QVMineServiceModel model;
    model.name = field(object, "name");
    model.iconUrl = field(object, "iconUrl");
    model.jumpUrl = field(object, "jumpUrl");
    return model;
}

std::shared_ptr<QVMineUserCoinModel> QVMineUserCoinModel::modelWithJSON(const nlohmann::json& object) {
    // A non-null result says only that the value was an object, not that its fields were present.
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVMineUserCoinModel>();
    model->xxyNum = jqfield::real(object, "xxyNum");
    model->energy = jqfield::integer(object, "energy");
    return model;
}

std::vector<QVMineOrderModel> QVMineOrderModels(const nlohmann::json& array) {
    std::vector<QVMineOrderModel> models;
    if (!array.is_array()) return models;
    // Keeps the array's order but not its positions: from [a, 5, b] come two records, with b at
    // index 1.
    for (const auto& element : array)
        if (element.is_object()) models.push_back(QVMineOrderModel::fromJSON(element));
    return models;
}

std::vector<QVMineServiceModel> QVMineServiceModels(const nlohmann::json& array) {
    std::vector<QVMineServiceModel> models;
    if (!array.is_array()) return models;
    for (const auto& element : array)
        if (element.is_object()) models.push_back(QVMineServiceModel::fromJSON(element));
    return models;
}

std::string QVMineProcessedJumpUrl(const std::string& jumpUrl) {
    // rfind with position 0 can match only at the start, so this is a prefix test. The address is
    // encoded because its own "?" and "&" would otherwise be read as part of the route's query.
    if (jumpUrl.rfind("http", 0) == 0) return kQVMineWebRoutePrefix + urlEncode(jumpUrl);
    return jumpUrl;
}

// ------------------------------------------------------------ header

int64_t QVMineInfoCellModel::verifyStatus() const { return QVUserManager::currentUser()->verifyStatus(); }

std::string QVMineInfoCellModel::name() const {
    auto user = QVUserManager::currentUser();
    if (auto userName = user->userName(); userName && !userName->empty()) return *userName;
    // With neither a user name nor an id the result is an empty text.
    return user->userId().value_or("");
}

std::string QVMineInfoCellModel::avatarUrl() const { return QVUserManager::currentUser()->avatarUrl().value_or(""); }

bool QVMineInfoCellModel::isAuthorized() const { return verifyStatus() == kQVVerifyStatusVerified; }

std::string QVMineInfoCellModel::authorizedDescription() const {
    switch (verifyStatus()) {
        case kQVVerifyStatusVerified: return "已实名";
        case kQVVerifyStatusInReview: return "认证中，查看进度";
        case kQVVerifyStatusFailed: return "实名制认证失败，咨询客服";
        // Any status other than the three above, unknown values included, reads as not verified.
        default: return "未实名，去认证";
    }
}

NSAttributedString QVMineInfoCellModel::authorizedAttributedDescription() const {
    if (isAuthorized()) return NSAttributedString(authorizedDescription());
    NSAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(10);
    return NSAttributedString(authorizedDescription(), attributes);
}

std::string QVMineInfoCellModel::authorizedArrowImageName() const { return isAuthorized() ? "" : "mine_red_arrow_ic"; }

// A status in review takes the default branch with the unverified ones, so both open the
// certification screen. The failed branch encodes customerServiceUrl_ directly, whatever it begins
// with, so injectCustomerServiceUrl must have been called for the route to name a page.
std::string QVMineInfoCellModel::jumpUrl() const {
    switch (verifyStatus()) {
        case kQVVerifyStatusVerified: return "zuderezado://personalinfo";
        case kQVVerifyStatusFailed: return kQVMineWebRoutePrefix + urlEncode(customerServiceUrl_);
        default: return "zuderezado://certification";
    }
}

// ------------------------------------------------------------ orders

QVMineOrderItemCellModel::QVMineOrderItemCellModel(QVMineOrderModel record, bool useImageName)
    : QVMineItemCellModel(useImageName, record.jumpUrl), model(std::move(record)) {
    // Reads the member model, since record has been moved from by now. The base took its copy of
    // jumpUrl before that, as bases are initialised before members.
    special = model.type == kQVMineAllOrdersType;
}

bool QVMineOrderItemCellModel::countIconHidden() const {
    if (!model.count || model.count->empty()) return true;
    // Compares text, not value: "0" hides the badge, while "00" would show it.
    return *model.count == "0";
}

QVMineOrderCellModel::QVMineOrderCellModel(const std::vector<QVMineOrderModel>& records, bool useImageName) {
    for (const auto& record : records) {
        auto item = std::make_shared<QVMineOrderItemCellModel>(record, useImageName);
        (item->special ? specialItemsCount : commonItemsCount) += 1;
        models.push_back(std::move(item));
    }
}

CGFloat QVMineOrderCellModel::itemWidth(size_t index, CGFloat rowWidth) const {
    // Four common entries and one special make 4 * 178 + 216 = 928 shares. On a row of 343 points
    // a common item gets 65 (65.79 rounded down) and the special one 79 (79.84), 339 in all.
    // Rounding down keeps the sum within the row.
    const CGFloat shares = 178.0 * static_cast<CGFloat>(commonItemsCount) + 216.0 * static_cast<CGFloat>(specialItemsCount);
    // Written as !(rowWidth > 0) so that a NaN width also gives 0.
    if (index >= models.size() || shares <= 0 || !(rowWidth > 0)) return 0;
    const CGFloat share = models[index]->special ? 216 : 178;
    return std::floor(share / shares * rowWidth);
}

// ------------------------------------------------------------ services

QVMineServiceCellModel::QVMineServiceCellModel(const std::vector<QVMineServiceModel>& records, bool useImageName) {
    for (const auto& record : records) models.push_back(std::make_shared<QVMineServiceItemCellModel>(record, useImageName));
    // Division rounded up: 5 entries give (5 + 3) / 4 = 2 lines, and no entries give 0.
    const size_t lines = (models.size() + kItemsPerLine - 1) / kItemsPerLine;
    // Two lines make 2 * 46 + 15 = 107 points. The zero case is split off because lines is
    // unsigned and lines - 1 would wrap to a huge number.
    collectionViewHeight =
        lines ? kLineHeight * static_cast<CGFloat>(lines) + kLineSpacing * static_cast<CGFloat>(lines - 1) : 0;
}

// ------------------------------------------------------------ coins

QVMineUserCoinCellModel::QVMineUserCoinCellModel(const QVMineUserCoinModel& model) {
    auto coin = std::make_shared<QVMineUserCoinItemCellModel>();
    coin->imageName = "mine_user_coin_ic";
    coin->title = "小岫运";
    // Always two decimals, so 12.5 shows as "12.50".
    coin->valueText = NSStringFormat("%.2f", model.xxyNum);
    coin->hasRightArrow = true;
    // The host is read when the row model is built, so a change of host reaches the link only with
    // a new model.
    coin->jumpUrl = kQVMineWebRoutePrefix + urlEncode(QVNetConfig::sharedInstance()->getH5Host() + "/qv/coin/detail?appConfig=1_1_2");
    auto energy = std::make_shared<QVMineUserCoinItemCellModel>();
    energy->imageName = "mine_user_energy_ic";
    energy->title = "耐力值";
    // The cast makes the argument match %lld on platforms where int64_t is a plain long.
    energy->valueText = NSStringFormat("%lld", static_cast<long long>(model.energy));
    // This item has nothing to open, so it shows no arrow and its jumpUrl stays empty.
    energy->hasRightArrow = false;
    models = {coin, energy};
}
