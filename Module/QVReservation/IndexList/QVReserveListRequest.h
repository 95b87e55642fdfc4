// The two records queries on the API host, both answering a
// QVReservationListVO: the first page, and the page after a record
// ("reservationId" and "lastReserveId" carry the last shown record's id;
// neither is sent when there is none).
#pragma once

#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"
#include "QVReservation/Records/QVReservationListVO.h"

inline const std::string kQVReserveListPath = "/xhr/front/mall/reservation/list/pageOne/query";
inline const std::string kQVReserveListMorePath = "/xhr/front/mall/reservation/list/more/query";

// The envelope both queries answer with: the base envelope, named for them.
class QVReservationListResponse : public QVNetBaseModel {
    OBJC_CLASS(QVReservationListResponse, QVNetBaseModel)
};

class QVReserveListRequest : public QVBaseRequest {
    OBJC_CLASS(QVReserveListRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kQVReserveListPath; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVReservationListResponse>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVReservationListVO>(); }
};

class QVReserveListMoreRequest : public QVBaseRequest {
    OBJC_CLASS(QVReserveListMoreRequest, QVBaseRequest)
public:
    explicit QVReserveListMoreRequest(std::optional<std::string> lastReserveId = std::nullopt)
        : lastReserveId(std::move(lastReserveId)) {}
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kQVReserveListMorePath; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVReservationListResponse>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVReservationListVO>(); }
    nlohmann::json modelToJSONObject() const override;

    std::optional<std::string> lastReserveId;
};
