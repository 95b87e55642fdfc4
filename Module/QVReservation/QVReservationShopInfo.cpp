#include "QVReservation/QVReservationShopInfo.h"

#include "QVReservation/QVReservationJSON.h"

using namespace qvreservation;

std::shared_ptr<QVReservationShopInfo> QVReservationShopInfo::fromJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReservationShopInfo>();
    m->shopId = str(o, "shopId");
    m->shopName = str(o, "shopName");
    m->tenantName = str(o, "tenantName");
    m->address = str(o, "address");
    m->supportOpenMap = boolean(o, "supportOpenMap");
    m->raw = o;
    return m;
}

nlohmann::json QVReservationShopInfo::toJSON() const {
    nlohmann::json o = raw.is_object() ? raw : nlohmann::json::object();
    put(o, "shopId", shopId);
    put(o, "shopName", shopName);
    put(o, "tenantName", tenantName);
    put(o, "address", address);
    o["supportOpenMap"] = supportOpenMap;
    return o;
}
