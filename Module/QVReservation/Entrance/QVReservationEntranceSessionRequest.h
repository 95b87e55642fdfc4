// The day's session document: QVReservationEntranceSessionCDNRequest reads
// the day's page on the CDN host (the device's midnight in milliseconds in the
// path, so each day has its own cached page), QVReservationEntranceSessionRequest
// the same document on the API host. Both fall back to the URL cache.
#pragma once

#include <string>

#include "QVNetworking/QVBaseRequest.h"
#include "QVReservation/Entrance/QVReservationEntranceResourceModel.h"

inline const std::string kQVSessionCDNPathFormat = "xhr/front/mall/index/session/get/%0.f";
inline const std::string kQVSessionAPIPath = "/xhr/front/mall/index/session/get";

class QVReservationEntranceSessionCDNRequest : public QVBaseRequest {
    OBJC_CLASS(QVReservationEntranceSessionCDNRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::string baseURLString() const override;
    std::optional<std::string> classRequestPath() const override;
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVReservationEntranceResourceModel>(); }
    bool useCachedData() const override { return true; }

    // Midnight starting today on the device: its own clock, calendar and
    // time zone (not the corrected server time), in ms. The day page changes
    // at the device's midnight.
    static double getTimeInterval();
};

class QVReservationEntranceSessionRequest : public QVBaseRequest {
    OBJC_CLASS(QVReservationEntranceSessionRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kQVSessionAPIPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVReservationEntranceResourceModel>(); }
    bool useCachedData() const override { return true; }
};
