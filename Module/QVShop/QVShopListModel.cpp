/*
 * Turns a shop list answer into typed shops and items, then joins each shop with its record from
 * the local shops database. modelWithJSON builds the list from the server's fields, and
 * synchShopsData adds the record data and drops shops without one. The grouping methods read city
 * and distance, so they belong after that step. The shop ids and the city map are cached at their
 * first call and do not follow later changes to the shops.
 */
#include "QVShop/QVShopListModel.h"

#include <algorithm>

#include "JQFoundation/JQJSONField.h"
#include "QVShop/QVShopsDB.h"

std::shared_ptr<QVShopListModel> QVShopListModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto list = std::make_shared<QVShopListModel>();
    list->province = jqfield::integer(object, "province");
    list->provinceName = jqfield::text(object, "provinceName");
    list->isRanked = jqfield::boolean(object, "isRanked");
    list->validTime = jqfield::integer(object, "validTime");
    if (const auto* shops = jqfield::array(object, "shops")) {
        for (const auto& element : *shops) {
            // An element that gives no model is left out, so one malformed entry costs only itself
            // and not the whole list.
            if (auto shop = QVShopInfoModel::modelWithJSON(element)) list->shops.push_back(std::move(shop));
        }
    }
    if (const auto* items = jqfield::array(object, "items")) {
        for (const auto& element : *items) {
            if (auto item = QVItemModel::modelWithJSON(element)) list->items.push_back(std::move(item));
        }
    }
    return list;
}

void QVShopListModel::synchShopsData() {
    auto db = QVShopsDB::sharedDB();
    std::vector<QVShopInfoModelPtr> kept;
    kept.reserve(shops.size());
    for (auto& shop : shops) {
        if (!shop) continue;
        // The record is a pointer into the database's tree; the local db reference keeps it valid
        // for the whole loop.
        if (const auto* record = db->shopDataWithId(shop->shopId)) {
            shop->feedData(*record);
            kept.push_back(shop);
        }
    }
    shops = std::move(kept);
}

std::vector<QVShopInfoModelPtr> QVShopListModel::shopsGroupedByCityName(const std::string& cityName) const {
    std::vector<QVShopInfoModelPtr> result;
    if (cityName.empty()) return result;
    for (const auto& shop : shops) {
        if (shop && shop->cityName == cityName) result.push_back(shop);
    }
    return result;
}

std::shared_ptr<QVItemModel> QVShopListModel::itemWithId(const std::string& itemId) const {
    for (const auto& item : items) {
        if (item && item->itemId == itemId) return item;
    }
    return nullptr;
}

const std::vector<std::string>& QVShopListModel::shopIds() {
    if (!shopIds_) {
        shopIds_.emplace();
        // A null shop adds an empty id, so position i here still matches position i in shops.
        for (const auto& shop : shops) shopIds_->push_back(shop ? shop->shopId : std::string());
    }
    return *shopIds_;
}

const std::map<int64_t, QVShopCityGroup>& QVShopListModel::shopsGroupedByCityMap() {
    if (!groups_) {
        groups_.emplace();
        for (const auto& shop : shops) {
            if (!shop) continue;
            // Only the first shop of a city code creates the group and gives it its name; later
            // shops with that code just join it.
            auto [it, made] = groups_->try_emplace(shop->city);
            if (made) it->second.city = std::make_shared<QVCityModel>(QVCityModel{shop->cityName, shop->city});
            it->second.shops.push_back(shop);
        }
        for (auto& [code, group] : *groups_) {
            // A stable sort keeps list order at equal distances: without a location fix every
            // distance is 0, and the server's order remains.
            std::stable_sort(group.shops.begin(), group.shops.end(),
                             [](const QVShopInfoModelPtr& a, const QVShopInfoModelPtr& b) { return a->distance < b->distance; });
        }
    }
    return *groups_;
}
