// GET of the home feed's CDN copy: one page per local day (local midnight in
// milliseconds as the last path segment), below the CDN base path. A failed
// call may be answered from the URL cache.
#pragma once

#include <string>

#include "Foundation/NSTimeZone.h"
#include "QVNetworking/QVBaseRequest.h"

class QVHomePageCDNRequest : public QVBaseRequest {
    OBJC_CLASS(QVHomePageCDNRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    // The CDN host of QVNetConfig; "" when there is none.
    std::string baseURLString() const override;
    std::optional<std::string> classRequestPath() const override;
    QVDataClass responseDataMapping() const override;
    bool useCachedData() const override { return true; }

    // Local midnight of today (the clock's wall time, the machine's zone),
    // milliseconds since 1970.
    static double getTimeInterval();
    // Midnight of the day holding `now` (seconds since 1970) in `zone`, ms.
    static double getTimeInterval(double now, const NSTimeZone& zone);
};
