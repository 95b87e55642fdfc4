// GET of the special session times of the current local day from the CDN.
#pragma once

#include <string>

#include "QVNetworking/QVBaseRequest.h"

class QVSpecialSessionTimeCDNRequest : public QVBaseRequest {
    OBJC_CLASS(QVSpecialSessionTimeCDNRequest, QVBaseRequest)
public:
    // The start of the current local day, milliseconds since 1970.
    static double getTimeInterval();
    std::optional<std::string> requestType() const override { return "GET"; }
    std::string baseURLString() const override;
    std::optional<std::string> classRequestPath() const override;
};
