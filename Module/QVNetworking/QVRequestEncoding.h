// The first stage of a call: from what the request describes (base URL and
// path, method, parameters, headers) to the URL request that is sent.
//
// GET, HEAD and DELETE carry their parameters form-encoded in the query;
// other methods carry them as a JSON body, a form-encoded body (the direct
// http_ORG helper) or multipart form fields. The merged headers are set last,
// so they replace the client's own (Content-Type included).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/KVMultipartFormData.h"
#include "Net/NSURLRequest.h"

// The domain of request bodies that cannot be written as JSON.
inline const std::string QVURLRequestSerializationErrorDomain = "QVURLRequestSerializationErrorDomain";

class QVRequestEncoding {
public:
    QVRequestEncoding() = delete;

    // How a body-carrying method sends its parameters.
    enum class Body { JSON, Form, Multipart };

    // What one URL request is made of.
    struct Input {
        std::shared_ptr<NSURL> url;  // nullptr: no usable URL (the request fails with NSURLErrorBadURL)
        std::string method;
        nlohmann::json params = nlohmann::json::object();
        HTTPHeaderFields headers;
        Body body = Body::JSON;
        std::optional<double> timeout;  // nullopt: the client's default
        NSURLRequestCachePolicy cachePolicy = NSURLRequestUseProtocolCachePolicy;
        std::function<void(KVMultipartFormData&)> constructingBody;  // appends the parts after the fields
    };

    // The URL request, and for a multipart body the bytes an upload task sends.
    struct Output {
        NSMutableURLRequest request;
        std::optional<NSData> uploadBody;
    };

    // The URL request of the input; nullopt, and the reason in error, when it
    // cannot be made.
    static std::optional<Output> encode(const Input& input, NSErrorPtr& error);

    // The path resolved against the base URL (RFC 3986); a base with a path
    // first gets a trailing "/", so relative paths stay beneath it. nullptr
    // when the base is no absolute URL.
    static std::shared_ptr<NSURL> resolvedURL(const std::string& base, const std::string& path);

    // Field/value pairs of form encoding: keys ascending, a dictionary as
    // "key[inner]" fields, an array as repeated "key[]" fields, true and false
    // as "1" and "0". A null value is a field without a value. Anything but
    // an object gives no pairs.
    using FormPairs = std::vector<std::pair<std::string, std::optional<std::string>>>;
    static FormPairs formPairs(const nlohmann::json& params);
    // The pairs as "field=value&…", both percent-escaped (everything but
    // unreserved characters, "/" and "?").
    static std::string formEncoded(const nlohmann::json& params);

    // Compact JSON text; bytes that are not UTF-8 are replaced, never thrown on.
    static std::string jsonText(const nlohmann::json& value);
};
