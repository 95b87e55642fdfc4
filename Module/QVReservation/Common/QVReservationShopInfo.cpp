/*
 * Reads a shop from JSON into typed fields while keeping the source object, and writes it back as
 * that object with the fields laid over it.
 */
#include "QVReservation/Common/QVReservationShopInfo.h"

#include "JQFoundation/JQJSONField.h"
#include "QVReservation/Common/QVReservationJSON.h"

using namespace qvreservation;

std::shared_ptr<QVReservationShopInfo> QVReservationShopInfo::fromJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReservationShopInfo>();
    m->shopId = jqfield::optTextOrNumber(o, "shopId");
    m->shopName = jqfield::optTextOrNumber(o, "shopName");
    // The shop screens hand over their shop record, which names the shop "name".
    if (!m->shopName) m->shopName = jqfield::optTextOrNumber(o, "name");
    m->tenantName = jqfield::optTextOrNumber(o, "tenantName");
    m->address = jqfield::optTextOrNumber(o, "address");
    m->fullAddress = jqfield::optTextOrNumber(o, "fullAddress");
    m->lat = jqfield::real(o, "lat");
    m->lng = jqfield::real(o, "lng");
    m->supportOpenMap = jqfield::boolean(o, "supportOpenMap");
    m->raw = o;
    return m;
}

nlohmann::json QVReservationShopInfo::toJSON() const {
    // Starting from raw keeps the keys that have no field here. A set text overwrites its key, an
    // unset one leaves raw's value, and the map fields are written in every case: {"name": "A"}
    // comes back with "name" and "shopName" both "A".
    nlohmann::json o = raw.is_object() ? raw : nlohmann::json::object();
    put(o, "shopId", shopId);
    put(o, "shopName", shopName);
    put(o, "tenantName", tenantName);
    put(o, "address", address);
    put(o, "fullAddress", fullAddress);
    o["lat"] = lat;
    o["lng"] = lng;
    o["supportOpenMap"] = supportOpenMap;
    return o;
}
