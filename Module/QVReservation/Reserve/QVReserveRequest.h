// POST "/xhr/front/mall/reservation/add": reserves one item of a session at
// a shop, with the captcha result of an earlier 4025 answer (`qmToken`,
// `qmLogId`). It is a protected request: the header "QV-Info" carries the key
// image's digest, and the body carries, beside the plain fields, their JSON
// text encrypted under the request key as "encryptParams". Its data maps to
// QVReserveModel. Unset texts are left out of the body.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QVNetworking/QVBaseRequest.h"
#include "QVReservation/Detail/QVReservationDetailModel.h"
#include "QVReservation/Common/QVReservationResultModel.h"

inline const std::string kQVReservePath = "/xhr/front/mall/reservation/add";
inline const std::string kQVReservationIdQueryPath = "/xhr/front/mall/reservation/record/cache";
inline const std::string kQVReservationSuccessNotification = "QVReservationSuccessNotification";

struct QVReserveItemModel {
    std::string itemId;
    int64_t count = 0;
};

// The data of a successful reserve.
class QVReserveModel : public NSObject {
    OBJC_CLASS(QVReserveModel, NSObject)
public:
    std::vector<std::shared_ptr<QVReservationResultModel>> reservationList;
    std::shared_ptr<QVReservationDetailModel> reservationDetail;
    std::optional<std::string> successDesc;

    static std::shared_ptr<QVReserveModel> modelWithJSON(const nlohmann::json& object);
};

class QVReserveRequest : public QVBaseRequest {
    OBJC_CLASS(QVReserveRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVReservePath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVReserveModel>(); }
    nlohmann::json modelToJSONObject() const override;
    nlohmann::json requestParams() const override;
    HTTPHeaderFields requestHeader() const override;

    int64_t sessionId = 0;
    std::optional<std::string> shopId;
    std::optional<std::vector<QVReserveItemModel>> itemInfoList;
    std::optional<std::string> qmToken;
    std::optional<std::string> qmLogId;
};

// GET the member's reservation of a session, shop and item (after 4022).
class QVReservationIdQueryRequest : public QVBaseRequest {
    OBJC_CLASS(QVReservationIdQueryRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kQVReservationIdQueryPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVReservationResultModel>(); }
    nlohmann::json modelToJSONObject() const override;

    int64_t sessionId = 0;
    std::optional<std::string> shopId;
    std::optional<std::string> itemId;
};
