/*
 * Fills a shop from JSON and writes it back as JSON. modelWithJSON reads a full list entry and
 * takes the distance from it, while feedData reads a plain record and measures the distance from
 * the current location. Both go through localFeedData for the name, address, coordinates, opening
 * times and tags. Items, stock flag, phone and rank come only from modelWithJSON, apart from
 * generateRandomRankValue, which draws a new rank.
 */
#include "QVShop/QVShopInfoModel.h"

#include <random>

#include "CoreLocation/CLLocation.h"
#include "JQFoundation/JQJSONField.h"
#include "QVLBS/QVLBSServices.h"

namespace {

std::vector<std::shared_ptr<QVItemModel>> itemsOf(const nlohmann::json& object) {
    std::vector<std::shared_ptr<QVItemModel>> items;
    const auto* list = jqfield::array(object, "items");
    if (!list) return items;
    for (const auto& element : *list) {
        // Elements that give no item are left out, so the list holds no null pointers and can be
        // shorter than the JSON array.
        if (auto item = QVItemModel::modelWithJSON(element)) items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

std::shared_ptr<QVShopInfoModel> QVShopInfoModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto shop = std::make_shared<QVShopInfoModel>();
    shop->shopId = jqfield::textOrNumber(object, "shopId");
    shop->hasInventory = static_cast<int32_t>(jqfield::integer(object, "hasInventory"));
    shop->shopTel = jqfield::textOrNumber(object, "shopTel");
    shop->rankValue = static_cast<int32_t>(jqfield::integer(object, "rankValue"));
    shop->items = itemsOf(object);
    // Rewrites shopId along with the shared fields, which is why the id is read again afterwards.
    shop->localFeedData(object);
    // The record reader takes text only; a list may send its ids as numbers.
    shop->shopId = jqfield::textOrNumber(object, "shopId");
    shop->distance = jqfield::real(object, "distance");
    shop->supportOpenMap = jqfield::boolean(object, "supportOpenMap");
    return shop;
}

void QVShopInfoModel::localFeedData(const nlohmann::json& record) {
    // Anything but an object leaves the shop as it was. An object overwrites all the fields below,
    // including those whose keys it lacks; items, hasInventory, shopTel, rankValue, distance and
    // supportOpenMap are not touched.
    if (!record.is_object()) return;
    shopId = jqfield::text(record, "shopId");
    name = jqfield::text(record, "name");
    tenantName = jqfield::text(record, "tenantName");
    address = jqfield::text(record, "address");
    fullAddress = jqfield::text(record, "fullAddress");
    province = jqfield::integer(record, "province");
    provinceName = jqfield::text(record, "provinceName");
    city = jqfield::integer(record, "city");
    cityName = jqfield::text(record, "cityName");
    district = jqfield::integer(record, "district");
    districtName = jqfield::text(record, "districtName");
    townName = jqfield::text(record, "townName");
    lat = jqfield::real(record, "lat");
    lng = jqfield::real(record, "lng");
    layaway = jqfield::boolean(record, "layaway");
    openStartTime = jqfield::text(record, "openStartTime");
    openEndTime = jqfield::text(record, "openEndTime");
    const auto* list = jqfield::array(record, "tags");
    // A missing list resets tags to an empty array, so tags from an earlier record do not stay
    // behind.
    tags = list ? *list : nlohmann::json::array();
}

void QVShopInfoModel::feedData(const nlohmann::json& record) {
    localFeedData(record);
    // Has to follow localFeedData, which sets the lat and lng measured here. The result is a
    // snapshot and does not follow later movement of the member.
    distance = QVLBSServices::sharedServices()->distanceBetweenCurrentLocationAndSpecificLocation(
        std::make_shared<CLLocation>(lat, lng));
}

void QVShopInfoModel::generateRandomRankValue() {
    // One engine per thread, seeded on that thread's first call, so no lock is needed.
    static thread_local std::mt19937 engine{std::random_device{}()};
    // The remainder lies between 0 and 999999 and fits an int32_t; a draw of 4294967295 gives
    // 967295. Two shops can get the same value.
    rankValue = static_cast<int32_t>(engine() % 1000000u);
}

std::shared_ptr<QVItemModel> QVShopInfoModel::itemWithId(const std::string& itemId) const {
    for (const auto& item : items) {
        // The first match wins if an id occurs twice; null is returned when no item has it.
        if (item && item->itemId == itemId) return item;
    }
    return nullptr;
}

nlohmann::json QVShopInfoModel::toJSON() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& item : items) list.push_back(item->toJSON());
    // Uses the key names modelWithJSON reads, so a field has to be added in both places to survive
    // being written and read again.
    return {{"shopId", shopId},         {"hasInventory", hasInventory},   {"shopTel", shopTel},
            {"rankValue", rankValue},   {"items", list},                  {"address", address},
            {"tenantName", tenantName}, {"city", city},                   {"cityName", cityName},
            {"district", district},     {"districtName", districtName},   {"fullAddress", fullAddress},
            {"lat", lat},               {"layaway", layaway},             {"lng", lng},
            {"name", name},             {"province", province},           {"provinceName", provinceName},
            {"townName", townName},     {"openStartTime", openStartTime}, {"openEndTime", openEndTime},
            {"tags", tags},             {"distance", distance},           {"supportOpenMap", supportOpenMap}};
}
