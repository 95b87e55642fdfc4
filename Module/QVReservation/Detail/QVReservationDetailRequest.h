// GET "/xhr/front/mall/reservation/detail/query" with "reservationId":
// one reservation record as QVReservationDetailModel.
#pragma once

#include <cstdint>
#include <string>

#include "QVNetworking/QVBaseRequest.h"
#include "QVReservation/Detail/QVReservationDetailModel.h"

inline const std::string kQVReservationDetailPath = "/xhr/front/mall/reservation/detail/query";

// Describes the call through overrides that the base class asks for: method, path, parameters and
// the model type the answer is mapped to.
class QVReservationDetailRequest : public QVBaseRequest {
    OBJC_CLASS(QVReservationDetailRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kQVReservationDetailPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVReservationDetailModel>(); }
    // The nested braces build an object, not an array: id 42 gives {"reservationId": 42}.
    nlohmann::json modelToJSONObject() const override { return {{"reservationId", reservationId}}; }

    // Set this before sending; left alone, the request asks for record 0.
    int64_t reservationId = 0;
};
