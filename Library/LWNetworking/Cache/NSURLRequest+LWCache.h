// The request framework's per-request settings. A platform URL request is a
// value here, so the framework passes requests as LWURLRequest: the mutable
// URL request together with its attachments (cache policy id, cache key,
// response version, expiry, validators, mock answer, request type). Slicing
// it to a plain NSMutableURLRequest drops the attachments, as a mutable copy
// does on the platform.
//
// The default cache key is the MD5 of "Method:%@ baseUrl:%@ requestUrl:%@
// Parameters:%@ Sensitive:%@". A body that is not UTF-8 text enters the key
// by its own digest, so two different binary bodies to one URL never share an
// entry.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Net/KVHTTPCachePolicy.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLResponse.h"

class LWURLRequest : public NSMutableURLRequest {
public:
    using NSMutableURLRequest::NSMutableURLRequest;
    using MockBlock = std::function<void(LWURLRequest&)>;

    static std::shared_ptr<LWURLRequest> create(std::shared_ptr<NSURL> url) {
        return std::make_shared<LWURLRequest>(std::move(url));
    }

    const std::map<std::string, std::string>& lw_httpCahceHeader() const { return httpCacheHeader_; }
    void setLw_httpCahceHeader(std::map<std::string, std::string> headers) { httpCacheHeader_ = std::move(headers); }
    uint64_t lw_cachePolicy() const { return cachePolicy_; }
    void setLw_cachePolicy(uint64_t policy) { cachePolicy_ = policy; }
    bool lw_isCached() const { return isCached_; }
    void setLw_isCached(bool cached) { isCached_ = cached; }
    double lw_cacheExpireTimeInterval() const { return expireTimeInterval_; }
    void setLw_cacheExpireTimeInterval(double seconds) { expireTimeInterval_ = seconds; }
    int64_t lw_responseVersion() const { return responseVersion_; }
    void setLw_responseVersion(int64_t version) { responseVersion_ = version; }

    // The attached key, or the default key (attached on first read).
    const std::string& lw_cacheKey();
    void setLw_cacheKey(std::string key) { cacheKey_ = std::move(key); }
    std::string lw_defaultCacheKey() const;

    // Mock answer (see LWMockHTTPRequestOperation).
    std::optional<nlohmann::json> lw_mockResponseObject;
    std::optional<NSData> lw_mockResponseData;
    std::optional<std::string> lw_mockResponseString;
    NSErrorPtr lw_mockError;
    std::shared_ptr<NSHTTPURLResponse> lw_mockResponse;
    MockBlock lw_mockBlock;
    std::optional<std::string> lw_mockJsonFilePath;
    std::optional<std::string> px_requestTypeName;

    // Tracing values read by the transport ("tb_traceID", "tb_spanID", "tb_flags").
    std::map<std::string, nlohmann::json> tracingValues;
    // A tracing value as a whole number (a number range-checked, a text by
    // its leading digits); 0 when it is missing or neither.
    int64_t tracingInteger(const char* key) const;

    // The cache-key function: lower-case hex MD5 of the formatted text.
    static std::string lw_cacheKeyWithMethod(const std::optional<std::string>& method,
                                             const std::optional<std::string>& baseUrl,
                                             const std::optional<std::string>& requestUrl,
                                             const std::optional<std::string>& parameters,
                                             const std::optional<std::string>& sensitiveData);
    // Deterministic text of parameters for the key: JSON with sorted keys.
    static std::string lw_parametersText(const nlohmann::json& parameters);

private:
    std::map<std::string, std::string> httpCacheHeader_;
    uint64_t cachePolicy_ = 0;
    bool isCached_ = false;
    double expireTimeInterval_ = 0;
    std::string cacheKey_;
    int64_t responseVersion_ = 0;
};

using LWURLRequestPtr = std::shared_ptr<LWURLRequest>;

// What a log line may say of a request: method, scheme, host, port and path;
// never the query (it may hold tokens), headers or body.
std::string lw_logDescription(const NSURLRequest& request);
std::string lw_logDescription(const std::shared_ptr<NSURL>& url);

// The served-from-cache flag of a response.
bool lw_isFromCache(const NSURLResponse& response);
void lw_setIsFromCache(NSURLResponse& response, bool fromCache);

// HTTP caching headers of a response.
std::optional<std::string> cacheControlStr(const NSHTTPURLResponse& response);
bool hasNoStoreCacheDirective(const NSHTTPURLResponse& response);
bool hasNoCacheCacheDirective(const NSHTTPURLResponse& response);
std::string etagStr(const NSHTTPURLResponse& response);
std::string lastModified(const NSHTTPURLResponse& response);

// Lifetimes from cache headers are delta-seconds: digits only, nothing else
// ("+5", "-5", "1e3", "0x10", "nan", "inf" and "5.5" are not numbers here).
// A value past what the cache counts in is the longest lifetime there is,
// 2^31 seconds (some 68 years, the URL cache's own infinity), so no lifetime
// is ever NaN, infinite or negative and every one converts to whole seconds
// safely.
inline constexpr double kLWDeltaSecondsMax = static_cast<double>(kvhttpcache::kDeltaSecondsInfinity);
std::optional<double> lw_deltaSeconds(std::string_view text);
// The max-age of a Cache-Control value, in seconds; 0 (stale) when there is
// none, when its value is not delta-seconds (token or quoted string), and
// when the directive appears more than once. Directive names are matched
// whole and without regard to case, white space around "=" is allowed, and
// text inside another directive's quoted value is never read as a directive.
double lw_cacheControlMaxAge(std::string_view header);
double maxAge(const NSHTTPURLResponse& response);
