// Builds the URL requests of one object manager: base URL (given a trailing
// "/" when it has a path, so relative paths resolve below it), default
// headers, timeout, parameter encoding, default parameters, credential and
// security policy. Parameters of GET, HEAD and DELETE go into the query;
// others into a form or JSON body. Names and values are percent-encoded
// (RFC 3986 unreserved characters kept), so a parameter can never add fields
// of its own to the query.
//
// A new provider names the user's languages ("Accept-Language", at most six,
// qualities 1 down to 0.5) and the app ("User-Agent": executable, version,
// device model, system version and screen scale, in Latin letters).
//
// A copy has the same base URL, encodings, timeout, headers, default
// parameters and credential, and fresh defaults for the security policy. An
// archive keeps base URL, encodings, headers, parameters and timeout, but
// never the credential: a password is not written to disk.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LWNetworking/Network/LWHTTPSessionManager.h"
#include "LWNetworking/Network/PXHTTPRequestOperationProtocol.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSStringEncoding.h"
#include "Net/KVMultipartFormData.h"

enum PXRequestProviderParameterEncoding : int32_t {
    PXRequestProviderFormURLParameterEncoding = 0,
    PXRequestProviderJSONParameterEncoding = 1,
    PXRequestProviderPropertyListParameterEncoding = 2,
};

class PXRequestProvider : public NSCoding {
public:
    static std::shared_ptr<PXRequestProvider> requestProviderWithBaseURL(const std::shared_ptr<NSURL>& url);
    explicit PXRequestProvider(const std::shared_ptr<NSURL>& baseURL);

    const std::shared_ptr<NSURL>& baseURL() const { return baseURL_; }
    // The encoding parameters are written in: form bodies and queries carry
    // the percent-encoded bytes of each text in it, and a body's
    // Content-Type names it ("charset=gbk"). Only encodings that keep ASCII
    // as it is can write a form or a query; a JSON body is UTF-8 (or plain
    // ASCII) only. A request the encoding cannot write fails to build, with
    // the reason, and nothing is sent.
    NSStringEncoding stringEncoding = NSUTF8StringEncoding;
    PXRequestProviderParameterEncoding parameterEncoding = PXRequestProviderFormURLParameterEncoding;
    std::optional<double> defaultTimeout;
    std::shared_ptr<const LWSecurityPolicy> securityPolicy;
    std::optional<LWURLCredential> defaultCredential;
    nlohmann::json defaultParams;  // an object, or null

    std::optional<std::string> defaultValueForHeader(const std::string& name) const;
    void setDefaultHeader(const std::string& name, const std::optional<std::string>& value);
    const std::map<std::string, std::string>& defaultHeaders() const { return defaultHeaders_; }
    void addDefaultHeaders(const std::map<std::string, std::string>& headers);
    // An empty map, or one equal to the current headers, changes nothing;
    // otherwise the headers are replaced by the given ones.
    void setDefaultHeaders(const std::map<std::string, std::string>& headers);
    void setAuthorizationHeaderWithUsername(const std::string& username, const std::string& password);
    void setAuthorizationHeaderWithToken(const std::string& token);
    void clearAuthorizationHeader() { setDefaultHeader("Authorization", std::nullopt); }

    // The path resolved against the base URL; parameters in the query for
    // GET/HEAD/DELETE, else (when bodyParameters) as the body. nullptr with an
    // error for a path that makes no URL or parameters that cannot be written.
    LWURLRequestPtr requestWithMethod(const std::string& method, const std::string& path,
                                      const nlohmann::json& parameters, NSErrorPtr* error = nullptr) const;
    // The same URL, a multipart/form-data body: each parameter as a form
    // field (texts as they are, other values as JSON), then the parts the
    // block appends.
    LWURLRequestPtr multipartFormRequestWithMethod(const std::string& method, const std::string& path,
                                                   const nlohmann::json& parameters,
                                                   const std::function<void(KVMultipartFormData&)>& block,
                                                   NSErrorPtr* error = nullptr) const;

    // "a=1&b=x%20y" with keys in order; nested values as JSON text.
    static std::string queryString(const nlohmann::json& parameters);
    // The same with each text's bytes in the encoding; nullopt (and the
    // reason) when a text has no form in it or the encoding cannot write a
    // query.
    static std::optional<std::string> queryString(const nlohmann::json& parameters, NSStringEncoding encoding,
                                                  NSErrorPtr* error);
    static std::string percentEncode(const std::string& text);

    // The defaults a new provider sends: the user's languages with their
    // qualities, and the app's name, version, device and screen.
    static std::string defaultAcceptLanguage();
    static std::optional<std::string> defaultUserAgent();
    // "<PXRequestProvider: 0x..., baseURL: ..., defaultHeaders: {...}>"
    std::string description() const;

    std::shared_ptr<PXRequestProvider> copy() const;
    std::string codingClassName() const override { return "PXRequestProvider"; }
    void encodeWithCoder(NSCoder& coder) const override;
    // nullptr when the coder holds no base URL.
    static std::shared_ptr<PXRequestProvider> providerWithCoder(const NSCoder& coder);

private:
    std::shared_ptr<NSURL> baseURL_;
    std::map<std::string, std::string> defaultHeaders_;
};
