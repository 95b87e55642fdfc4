// Internal to QVOrderConfirm's records: the fields the apply-pay and checkout
// records share (goods lines and stores), read the same tolerant way.
#pragma once

#include <nlohmann/json.hpp>

#include "QVOrderConfirm/QVOrderConfirmSupport.h"

namespace qvordermodel {

// storeId, unitName, showActualPrice, skuId, spuId, spuName, skuPicUrl, specValueList, count.
template <class Line>
void fillCartLine(Line& m, const nlohmann::json& d) {
    m.storeId = QVOrderText(d, "storeId");
    m.unitName = QVOrderText(d, "unitName");
    m.showActualPrice = QVOrderText(d, "showActualPrice");
    m.skuId = QVOrderText(d, "skuId");
    m.spuId = QVOrderText(d, "spuId");
    m.spuName = QVOrderText(d, "spuName");
    m.skuPicUrl = QVOrderText(d, "skuPicUrl");
    m.specValueList = QVOrderArray(d, "specValueList").value_or(nlohmann::json());
    m.count = QVOrderInteger(d, "count");
}

// lat, lng and the store's texts.
template <class Store>
void fillStore(Store& m, const nlohmann::json& d) {
    m.lat = QVOrderDouble(d, "lat");
    m.lng = QVOrderDouble(d, "lng");
    m.deliveryTag = QVOrderText(d, "deliveryTag");
    m.phone = QVOrderText(d, "phone");
    m.storeAddress = QVOrderText(d, "storeAddress");
    m.tenantName = QVOrderText(d, "tenantName");
    m.storeId = QVOrderText(d, "storeId");
    m.storeName = QVOrderText(d, "storeName");
    m.storeOpenTimeDesc = QVOrderText(d, "storeOpenTimeDesc");
}

}  // namespace qvordermodel
