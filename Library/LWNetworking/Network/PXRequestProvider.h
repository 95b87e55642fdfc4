// Builds the URL requests of one object manager: base URL (given a trailing
// "/" when it has a path, so relative paths resolve below it), default
// headers, timeout, parameter encoding, default parameters, credential and
// security policy. Parameters of GET, HEAD and DELETE go into the query;
// others into a form or JSON body. Names and values are percent-encoded
// (RFC 3986 unreserved characters kept), so a parameter can never add fields
// of its own to the query.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LWNetworking/Network/LWHTTPSessionManager.h"
#include "LWNetworking/Network/PXHTTPRequestOperationProtocol.h"

enum PXRequestProviderParameterEncoding : int32_t {
    PXRequestProviderFormURLParameterEncoding = 0,
    PXRequestProviderJSONParameterEncoding = 1,
    PXRequestProviderPropertyListParameterEncoding = 2,
};

class PXRequestProvider {
public:
    static std::shared_ptr<PXRequestProvider> requestProviderWithBaseURL(const std::shared_ptr<NSURL>& url);
    explicit PXRequestProvider(const std::shared_ptr<NSURL>& baseURL);

    const std::shared_ptr<NSURL>& baseURL() const { return baseURL_; }
    PXRequestProviderParameterEncoding parameterEncoding = PXRequestProviderFormURLParameterEncoding;
    std::optional<double> defaultTimeout;
    std::shared_ptr<const LWSecurityPolicy> securityPolicy;
    std::optional<LWURLCredential> defaultCredential;
    nlohmann::json defaultParams;  // an object, or null

    std::optional<std::string> defaultValueForHeader(const std::string& name) const;
    void setDefaultHeader(const std::string& name, const std::optional<std::string>& value);
    const std::map<std::string, std::string>& defaultHeaders() const { return defaultHeaders_; }
    void setAuthorizationHeaderWithToken(const std::string& token);
    void clearAuthorizationHeader() { setDefaultHeader("Authorization", std::nullopt); }

    // The path resolved against the base URL; parameters in the query for
    // GET/HEAD/DELETE, else (when bodyParameters) as the body. nullptr with an
    // error for a path that makes no URL or parameters that cannot be written.
    LWURLRequestPtr requestWithMethod(const std::string& method, const std::string& path,
                                      const nlohmann::json& parameters, NSErrorPtr* error = nullptr) const;

    // "a=1&b=x%20y" with keys in order; nested values as JSON text.
    static std::string queryString(const nlohmann::json& parameters);
    static std::string percentEncode(const std::string& text);

private:
    std::shared_ptr<NSURL> baseURL_;
    std::map<std::string, std::string> defaultHeaders_;
};
