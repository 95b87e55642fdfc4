// Internal to QVOrderConfirm's records: the fields the apply-pay and checkout
// records share (goods lines and stores), read the same tolerant way.
#pragma once

#include <nlohmann/json.hpp>

#include "JQFoundation/JQJSONField.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"

namespace qvordermodel {

// storeId, unitName, showActualPrice, skuId, spuId, spuName, skuPicUrl, specValueList, count.
template <class Line>
void fillCartLine(Line& m, const nlohmann::json& d) {
    m.storeId = jqfield::text(d, "storeId");
    m.unitName = jqfield::text(d, "unitName");
    m.showActualPrice = jqfield::text(d, "showActualPrice");
    m.skuId = jqfield::text(d, "skuId");
    m.spuId = jqfield::text(d, "spuId");
    m.spuName = jqfield::text(d, "spuName");
    m.skuPicUrl = jqfield::text(d, "skuPicUrl");
    if (const auto* array = jqfield::array(d, "specValueList")) m.specValueList = *array;
    m.count = jqfield::integer(d, "count");
}

// lat, lng and the store's texts.
template <class Store>
void fillStore(Store& m, const nlohmann::json& d) {
    m.lat = jqfield::real(d, "lat");
    m.lng = jqfield::real(d, "lng");
    m.deliveryTag = jqfield::text(d, "deliveryTag");
    m.phone = jqfield::text(d, "phone");
    m.storeAddress = jqfield::text(d, "storeAddress");
    m.tenantName = jqfield::text(d, "tenantName");
    m.storeId = jqfield::text(d, "storeId");
    m.storeName = jqfield::text(d, "storeName");
    m.storeOpenTimeDesc = jqfield::text(d, "storeOpenTimeDesc");
}

}  // namespace qvordermodel
