/*
 * Holds the state behind the store switch: the region the page named, the city being looked at,
 * the page's store and the list for that city. generateProvinceCityDistrict must run first, since
 * requests and sorting use its codes. The server's list then arrives in model, and
 * generateItemViewModels completes each store from the local database, sorts the stores and wraps
 * them as items. The page's city (cur...) and the city being looked at (selected...) are kept
 * apart, so a switch does not lose the original.
 */
#include "QVShop/QVChangeShopViewModel.h"

#include <algorithm>
#include <cctype>

#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/NSObject+JQTypedValue.h"
#include "QVNetworking/QVSafeBase.h"
#include "QVShop/QVShopAddressView.h"
#include "QVShop/QVShopsDB.h"

OBJC_REGISTER(QVChangeShopQueryShopListRequest);

std::shared_ptr<QVChangeShopListModel> QVChangeShopListModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto list = std::make_shared<QVChangeShopListModel>();
    list->isRanked = jqfield::boolean(object, "isRanked");
    if (const auto* shops = jqfield::array(object, "shops")) {
        for (const auto& element : *shops) {
            // An element that yields no store is skipped, so one bad entry does not cost the whole
            // list.
            if (auto shop = QVShopInfoModel::modelWithJSON(element)) list->shops.push_back(std::move(shop));
        }
    }
    return list;
}

nlohmann::json QVChangeShopQueryShopListRequest::modelToJSONObject() const {
    return {{"province", province}, {"city", city}, {"district", district}, {"jt", jt}, {"itemCode", itemCode}, {"hot", hot}};
}

HTTPHeaderFields QVChangeShopQueryShopListRequest::requestHeader() const {
    return QVSafeBase::requestSecurityHeaders();
}

bool QVChangeShopViewModel::generateProvinceCityDistrict(const nlohmann::json& data) {
    const std::string itemCodeValue = jqfield::text(data, "itemCode");
    const std::string tokenValue = jqfield::text(data, "token");
    bool hot = false;
    if (const auto* v = jqfield::member(data, "isHot"); jq_isValidString(v)) {
        std::string lower = v->get<std::string>();
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // isHot is read as a string in any letter case, so "True" counts as true.
        hot = lower == "true";
    }
    const int32_t stock = static_cast<int32_t>(jqfield::integer(data, "hasInventory"));
    // Comes before the region check, so the page's store can be shown even when this method
    // returns false.
    generateSelectedShop(jqfield::member(data, "shopId"), stock, jqfield::member(data, "shopTel"));

    const auto* provinceName = jqfield::member(data, "provinceName");
    const auto* cityName = jqfield::member(data, "cityName");
    const int64_t provinceCode = jqfield::integer(data, "provinceCode");
    const int64_t cityCode = jqfield::integer(data, "cityCode");
    // Both names must be usable strings and both codes at least 1. The district is optional. On
    // failure the region fields keep their former values.
    if (!jq_isValidString(provinceName) || !jq_isValidString(cityName) || provinceCode < 1 || cityCode < 1) {
        return false;
    }
    curProvinceName = provinceName->get<std::string>();
    curCityName = cityName->get<std::string>();
    curDistrictName = jqfield::text(data, "districtName");
    curProvinceCode = provinceCode;
    curCityCode = cityCode;
    curDistrictCode = jqfield::integer(data, "districtCode");
    itemCode = itemCodeValue;
    token = tokenValue;
    isHotItem = hot;
    // The page's own city is the first one looked at.
    changeCityName(curCityName, curCityCode);
    return true;
}

void QVChangeShopViewModel::generateSelectedShop(const nlohmann::json* shopId, int32_t hasInventory,
                                                 const nlohmann::json* shopTel) {
    selectedItemViewModel.reset();
    if (!jq_isValidString(shopId)) return;
    const std::string id = shopId->get<std::string>();
    const auto* record = QVShopsDB::sharedDB()->shopDataWithId(id);
    // Name and address come from the local database, so an id it does not know gives no selected
    // store.
    if (!record) return;
    auto shop = std::make_shared<QVShopInfoModel>();
    shop->feedData(*record);
    shop->shopTel = shopTel && shopTel->is_string() ? shopTel->get<std::string>() : "";
    shop->hasInventory = hasInventory;
    selectedItemViewModel = std::make_shared<QVChangeShopItemViewModel>(shop, true);
    selectedShopId = id;
}

void QVChangeShopViewModel::generateItemViewModels() {
    if (!model) {
        itemViewModels.clear();
        return;
    }
    auto db = QVShopsDB::sharedDB();
    std::vector<QVShopInfoModelPtr> kept;
    const auto pageShop = selectedItemViewModel ? selectedItemViewModel->model : nullptr;
    for (const auto& shop : model->shops) {
        if (!shop) continue;
        const std::string id = shop->shopId;
        const auto* record = db->shopDataWithId(id);
        // A store missing from the local database is left out of the list.
        if (!record) continue;
        shop->feedData(*record);
        if (!model->isRanked) shop->generateRandomRankValue();
        // For the page's own store, the stock and shopTel given by the page replace the list's, so
        // both sections show the same values.
        if (pageShop && !id.empty() && id == pageShop->shopId) {
            shop->hasInventory = pageShop->hasInventory;
            shop->shopTel = pageShop->shopTel;
        }
        kept.push_back(shop);
    }
    if (model->isRanked) {
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a->rankValue < b->rankValue; });
    } else {
        const int64_t target = isDirectCity() ? curCityCode : curDistrictCode;
        // Stock decides first, then the target district, then rankValue. A store with stock 1 in
        // another district precedes one with stock 0 in the target district. The sort is stable,
        // so full ties keep the server's order.
        std::stable_sort(kept.begin(), kept.end(), [target](const auto& a, const auto& b) {
            if (a->hasInventory != b->hasInventory) return a->hasInventory > b->hasInventory;
            const bool aHere = a->district == target, bHere = b->district == target;
            if (aHere != bHere) return aHere;
            return a->rankValue < b->rankValue;
        });
    }
    std::vector<QVChangeShopItemViewModelPtr> items;
    for (const auto& shop : kept) {
        const bool selected = !shop->shopId.empty() && !selectedShopId.empty() && shop->shopId == selectedShopId;
        items.push_back(std::make_shared<QVChangeShopItemViewModel>(shop, selected));
    }
    itemViewModels = std::move(items);
}

bool QVChangeShopViewModel::isHiddenBubbleView() const {
    // The bubble says that all stores are sold out, so it shows only when there are stores and
    // none has stock above 0.
    if (itemViewModels.empty()) return true;
    for (const auto& item : itemViewModels) {
        if (item->model && item->model->hasInventory > 0) return true;
    }
    return false;
}

void QVChangeShopViewModel::changeCityName(const std::string& name, int64_t code) {
    // An empty name changes neither field, so name and code stay a matching pair.
    if (name.empty()) return;
    selectedCityName = name;
    selectedCityCode = code;
}

bool QVChangeShopViewModel::isDirectCity() const { return QVShopIsDirectCity(curProvinceName); }

std::shared_ptr<QVChangeShopQueryShopListRequest> QVChangeShopViewModel::makeRequest() const {
    auto request = std::make_shared<QVChangeShopQueryShopListRequest>();
    request->province = curProvinceCode;
    request->city = selectedCityCode;
    // The district belongs to the page's city. Once another city is selected, 0 is sent in its
    // place.
    request->district = isSelectedCityEqualtoCurCity() ? curDistrictCode : 0;
    request->jt = token;
    request->itemCode = itemCode;
    request->hot = isHotItem;
    return request;
}
