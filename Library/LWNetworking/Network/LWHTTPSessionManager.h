// The transport's session manager: one URL session (made on first use, from
// the configuration and the security policy as they then stand), the queue
// its completions run on, and the response checks of a plain-bytes response
// serializer (acceptable status codes and content types). Bodies come back
// as unparsed bytes, JSON included.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Net/NSURLResponse.h"
#include "Net/NSURLSession.h"
#include "Net/NSURLSessionConfiguration.h"

// Server trust: nullopt, the system's trust store; a list, those DER
// certificates as the only anchors (pinning).
struct LWSecurityPolicy {
    std::optional<std::vector<NSData>> pinnedCertificates;
};

class LWHTTPSessionManager {
public:
    static std::shared_ptr<LWHTTPSessionManager> sharedManager();
    explicit LWHTTPSessionManager(std::shared_ptr<NSURL> baseURL = nullptr,
                                  std::shared_ptr<NSURLSessionConfiguration> configuration = nullptr);
    ~LWHTTPSessionManager();

    const std::shared_ptr<NSURL>& baseURL() const { return baseURL_; }
    std::shared_ptr<NSURLSession> session();
    void invalidateSessionCancelingTasks();

    // Where task completions run: nullptr, the main queue; a completion group
    // holds each completion until it has run.
    dispatch_queue_t completionQueue;
    dispatch_group_t completionGroup;
    std::shared_ptr<const LWSecurityPolicy> securityPolicy;
    // 200-299 and 304 (a revalidated cache entry is a success of the transfer).
    std::set<long> acceptableStatusCodes;
    // nullopt: any content type.
    std::optional<std::set<std::string>> acceptableContentTypes;

    // The serializer's check of one response: an error for a status or content
    // type outside the acceptable sets, else none.
    NSErrorPtr validateResponse(const std::shared_ptr<NSURLResponse>& response) const;

private:
    std::shared_ptr<NSURL> baseURL_;
    std::shared_ptr<NSURLSessionConfiguration> configuration_;
    std::mutex mutex_;
    std::shared_ptr<NSURLSession> session_;
};

inline const std::string LWNetworkingErrorDomain = "LWNetworkingErrorDomain";
inline constexpr long LWNetworkingErrorUnacceptableStatus = -1011;
inline constexpr long LWNetworkingErrorUnacceptableContentType = -1016;
