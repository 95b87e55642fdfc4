#include "QVShop/QVShopInfoModel.h"

#include <random>

#include "CoreLocation/CLLocation.h"
#include "QVLBS/QVLBSServices.h"
#include "QVShop/QVShopJSON.h"

namespace {

std::vector<std::shared_ptr<QVItemModel>> itemsOf(const nlohmann::json& object) {
    std::vector<std::shared_ptr<QVItemModel>> items;
    const auto* list = qvshop::member(object, "items");
    if (!list || !list->is_array()) return items;
    for (const auto& element : *list) {
        if (auto item = QVItemModel::modelWithJSON(element)) items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

std::shared_ptr<QVShopInfoModel> QVShopInfoModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto shop = std::make_shared<QVShopInfoModel>();
    shop->shopId = qvshop::textOrNumber(object, "shopId");
    shop->hasInventory = static_cast<int32_t>(qvshop::integer(object, "hasInventory"));
    shop->shopTel = qvshop::textOrNumber(object, "shopTel");
    shop->rankValue = static_cast<int32_t>(qvshop::integer(object, "rankValue"));
    shop->items = itemsOf(object);
    shop->localFeedData(object);
    // The record reader takes text only; a list may send its ids as numbers.
    shop->shopId = qvshop::textOrNumber(object, "shopId");
    shop->distance = qvshop::real(object, "distance");
    shop->supportOpenMap = qvshop::boolean(object, "supportOpenMap");
    return shop;
}

void QVShopInfoModel::localFeedData(const nlohmann::json& record) {
    if (!record.is_object()) return;
    shopId = qvshop::text(record, "shopId");
    name = qvshop::text(record, "name");
    tenantName = qvshop::text(record, "tenantName");
    address = qvshop::text(record, "address");
    fullAddress = qvshop::text(record, "fullAddress");
    province = qvshop::integer(record, "province");
    provinceName = qvshop::text(record, "provinceName");
    city = qvshop::integer(record, "city");
    cityName = qvshop::text(record, "cityName");
    district = qvshop::integer(record, "district");
    districtName = qvshop::text(record, "districtName");
    townName = qvshop::text(record, "townName");
    lat = qvshop::real(record, "lat");
    lng = qvshop::real(record, "lng");
    layaway = qvshop::boolean(record, "layaway");
    openStartTime = qvshop::text(record, "openStartTime");
    openEndTime = qvshop::text(record, "openEndTime");
    const auto* list = qvshop::member(record, "tags");
    tags = list && list->is_array() ? *list : nlohmann::json::array();
}

void QVShopInfoModel::feedData(const nlohmann::json& record) {
    localFeedData(record);
    distance = QVLBSServices::sharedServices()->distanceBetweenCurrentLocationAndSpecificLocation(
        std::make_shared<CLLocation>(lat, lng));
}

void QVShopInfoModel::generateRandomRankValue() {
    static thread_local std::mt19937 engine{std::random_device{}()};
    rankValue = static_cast<int32_t>(engine() % 1000000u);
}

std::shared_ptr<QVItemModel> QVShopInfoModel::itemWithId(const std::string& itemId) const {
    for (const auto& item : items) {
        if (item && item->itemId == itemId) return item;
    }
    return nullptr;
}

nlohmann::json QVShopInfoModel::toJSON() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& item : items) list.push_back(item->toJSON());
    return {{"shopId", shopId},         {"hasInventory", hasInventory},   {"shopTel", shopTel},
            {"rankValue", rankValue},   {"items", list},                  {"address", address},
            {"tenantName", tenantName}, {"city", city},                   {"cityName", cityName},
            {"district", district},     {"districtName", districtName},   {"fullAddress", fullAddress},
            {"lat", lat},               {"layaway", layaway},             {"lng", lng},
            {"name", name},             {"province", province},           {"provinceName", provinceName},
            {"townName", townName},     {"openStartTime", openStartTime}, {"openEndTime", openEndTime},
            {"tags", tags},             {"distance", distance},           {"supportOpenMap", supportOpenMap}};
}
