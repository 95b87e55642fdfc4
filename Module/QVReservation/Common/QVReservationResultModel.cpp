/*
 * Maps one reservation from JSON and back, so that QVReservationCacheManager can store its list as
 * text and rebuild it.
 */
#include "QVReservation/Common/QVReservationResultModel.h"

#include "JQFoundation/JQJSONField.h"
#include "QVReservation/Common/QVReservationJSON.h"

OBJC_REGISTER(QVReservationResultModel);

using namespace qvreservation;

std::shared_ptr<QVReservationResultModel> QVReservationResultModel::modelWithJSON(const nlohmann::json& o) {
    // The cache manager skips list entries for which this answers null.
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReservationResultModel>();
    m->itemId = jqfield::optTextOrNumber(o, "itemId");
    m->reservationId = jqfield::integer(o, "reservationId");
    m->sessionId = jqfield::integer(o, "sessionId");
    m->shopId = jqfield::optTextOrNumber(o, "shopId");
    return m;
}

nlohmann::json QVReservationResultModel::toJSON() const {
    nlohmann::json o = nlohmann::json::object();
    // A missing text is left out of the object, while the two numbers are written even when 0.
    put(o, "itemId", itemId);
    o["reservationId"] = reservationId;
    o["sessionId"] = sessionId;
    put(o, "shopId", shopId);
    return o;
}
