#include "QVReservation/IndexList/QVReserveListRequest.h"

OBJC_REGISTER(QVReservationListResponse);
OBJC_REGISTER(QVReserveListRequest);
OBJC_REGISTER(QVReserveListMoreRequest);

nlohmann::json QVReserveListMoreRequest::modelToJSONObject() const {
    nlohmann::json params = nlohmann::json::object();
    if (lastReserveId) {
        params["reservationId"] = *lastReserveId;
        params["lastReserveId"] = *lastReserveId;
    }
    return params;
}
