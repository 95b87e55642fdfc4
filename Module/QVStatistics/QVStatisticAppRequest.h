// The upload of one statistics batch: POST to the tracking host at
// "upload/qv-mall/event-tracking/app/v1" with the batch as the JSON body.
// Its "username" header carries the member's mobile number (empty when
// nobody is logged in).
#pragma once

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"

class QVStatisticAppRequest : public QVBaseRequest {
    OBJC_CLASS(QVStatisticAppRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::string baseURLString() const override;
    std::optional<std::string> classRequestPath() const override { return "upload/qv-mall/event-tracking/app/v1"; }
    bool needSecurityPolicy() const override { return true; }
    bool needYYModelParams() const override { return false; }
    nlohmann::json requestParams() const override { return eventData; }
    HTTPHeaderFields requestHeader() const override;

    nlohmann::json eventData = nlohmann::json::object();
};

// The envelope type of the upload's answer.
struct QVTrackingModel {
    int32_t code = 0;
    std::string message;
};
