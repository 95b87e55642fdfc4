/*
 * Builds the rows of a store list from the local shops database and formats their texts. The
 * province-only entry point looks for the closest store and passes its city on to the
 * province-and-city one, which filters the records, sorts them when a location is known and
 * replaces itemViewModels in one step. Both read through storesWhere, which parses the records
 * into new models on each call.
 */
#include "QVShop/QVNearbyShopViewModel.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "QVShop/QVShopsDB.h"

std::string QVNearbyShopItemViewModel::tagText() const {
    // A first tag that is not a string gives an empty text; the fallback is for a missing model or
    // a tags value that is not an array or is empty.
    if (model && model->tags.is_array() && !model->tags.empty()) {
        const auto& first = model->tags.front();
        return first.is_string() ? first.get<std::string>() : std::string();
    }
    return "到店自提";
}

std::string QVNearbyShopItemViewModel::timeText() const {
    const std::string start = model && !model->openStartTime.empty() ? model->openStartTime : "未知";
    const std::string end = model && !model->openEndTime.empty() ? model->openEndTime : "未知";
    return "营业时间：" + start + "-" + end;
}

std::string QVNearbyShopItemViewModel::distanceText() const {
    // The distance is held in metres: 1500 reads "距离1.5km", and a missing model reads as 0.0.
    return NSStringFormat("距离%.1fkm", (model ? model->distance : 0) / 1000.0);
}

namespace {

// The records of one province as stores measured from the member. Stores
// are only listed within a province, so the province index stands in for a
// walk over every record of the file.
template <class Keep>
std::vector<QVShopInfoModelPtr> storesWhere(const std::string& province, Keep keep) {
    std::vector<QVShopInfoModelPtr> stores;
    for (const nlohmann::json* record : QVShopsDB::sharedDB()->recordsOfProvince(province)) {
        auto shop = std::make_shared<QVShopInfoModel>();
        shop->feedData(*record);
        if (keep(*shop)) stores.push_back(std::move(shop));
    }
    return stores;
}

}  // namespace

void QVNearbyShopViewModel::generateItemViewModelsWithProvinceName(const std::string& province) {
    if (province.empty()) {
        itemViewModels.clear();
        return;
    }
    QVShopInfoModelPtr nearest;
    // The strict comparison keeps the earlier record when two stores are equally far.
    for (const auto& shop : storesWhere(province, [&](const QVShopInfoModel& s) { return s.provinceName == province; })) {
        if (!nearest || shop->distance < nearest->distance) nearest = shop;
    }
    // A nearest store without a city name makes the callee clear the list.
    if (nearest) generateItemViewModelsWithProvinceNameCityNameIsLocationSuccess(province, nearest->cityName, true);
}

void QVNearbyShopViewModel::generateItemViewModelsWithProvinceNameCityNameIsLocationSuccess(
    const std::string& province, const std::string& city, bool isLocationSuccess) {
    if (province.empty() || city.empty()) {
        itemViewModels.clear();
        return;
    }
    provinceName = province;
    cityName = city;
    auto stores = storesWhere(province, [&](const QVShopInfoModel& s) {
        return !s.provinceName.empty() && !s.cityName.empty() && s.provinceName == province && s.cityName == city;
    });
    if (isLocationSuccess) {
        // Stable, so stores at equal distances stay in record order.
        std::stable_sort(stores.begin(), stores.end(), [](const auto& a, const auto& b) { return a->distance < b->distance; });
    }
    std::vector<QVNearbyShopItemViewModelPtr> items;
    for (size_t i = 0; i < stores.size(); ++i) {
        items.push_back(std::make_shared<QVNearbyShopItemViewModel>(stores[i], i == 0, isLocationSuccess));
    }
    itemViewModels = std::move(items);
}
