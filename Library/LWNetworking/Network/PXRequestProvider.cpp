/*
 * Turns a method, a path and JSON parameters into a URL request that carries the provider's
 * default headers and timeout. The constructor fixes the base URL and sets two default headers;
 * later setters change the shared header map, which requestWithMethod copies onto each request it
 * builds. Parameters pass through queryString and percentEncode for queries and form bodies, or
 * are dumped as JSON. The multipart variant starts from the same request without parameters and
 * attaches a form. Builders return nullptr and fill the error when something cannot be written, so
 * callers must check the result.
 */
#include "LWNetworking/Network/PXRequestProvider.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Foundation/NSBundle.h"
#include "Foundation/NSData+Base64.h"
#include "Foundation/NSLocale.h"
#include "Foundation/NSStringTransform.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIScreen.h"

std::shared_ptr<PXRequestProvider> PXRequestProvider::requestProviderWithBaseURL(const std::shared_ptr<NSURL>& url) {
    return std::make_shared<PXRequestProvider>(url);
}

PXRequestProvider::PXRequestProvider(const std::shared_ptr<NSURL>& baseURL) : baseURL_(baseURL) {
    // Relative paths replace whatever follows the last slash of the base. With a base path of
    // "/v1", "users" would resolve to "/users"; with "/v1/" it becomes "/v1/users". A base without
    // a path needs no such slash.
    if (baseURL_ && !baseURL_->path().empty() && baseURL_->path() != "/") {
        const std::string text = baseURL_->absoluteString();
        if (text.back() != '/') baseURL_ = NSURL::URLWithString(text + "/");
    }
    setDefaultHeader("Accept-Language", defaultAcceptLanguage());
    setDefaultHeader("User-Agent", defaultUserAgent());
}

std::string PXRequestProvider::defaultAcceptLanguage() {
    std::string header;
    int index = 0;
    for (const std::string& language : NSLocale::preferredLanguages()) {
        // Each language ranks 0.1 below the one before, so three languages get 1, 0.9 and 0.8. The
        // loop stops after writing 0.5, which is the sixth, and this keeps the qualities well
        // above zero.
        const float quality = 1.0f - 0.1f * static_cast<float>(index++);
        char value[16];
        std::snprintf(value, sizeof value, "%0.1g", static_cast<double>(quality));
        if (!header.empty()) header += ", ";
        header += language + ";q=" + value;
        if (quality <= 0.5f) break;
    }
    return header;
}

std::optional<std::string> PXRequestProvider::defaultUserAgent() {
    auto bundle = NSBundle::mainBundle();
    // A missing or non-text entry becomes an empty string, which lets the name below fall back to
    // the bundle identifier.
    auto infoText = [&](const char* key) -> std::string {
        const nlohmann::json value = bundle->objectForInfoDictionaryKey(key);
        return value.is_string() ? value.get<std::string>() : "";
    };
    std::string name = infoText("CFBundleExecutable");
    if (name.empty()) name = bundle->bundleIdentifier();
    auto screen = UIScreen::mainScreen();
    // Without a screen, or with a scale that is not positive, 1.0 is used, so the text always ends
    // in a usable figure such as "Scale/1.00".
    const double scale = screen && screen->scale() > 0 ? screen->scale() : 1.0;
    auto device = UIDevice::currentDevice();
    const std::string text = name + "/" + infoText("CFBundleVersion") + " (" + device->model() + "; iOS " +
                             device->systemVersion() + "; Scale/" + [&] {
                                 char value[32];
                                 std::snprintf(value, sizeof value, "%0.2f", scale);
                                 return std::string(value);
                             }() + ")";
    // Compared as unsigned bytes: with a signed char, bytes of 0x80 and above would be negative
    // and pass as ASCII.
    const bool ascii = std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
    if (ascii) return text;
    // A header is ASCII: letters of other scripts are written in Latin ones,
    // then their accents dropped.
    if (auto latin = NSStringApplyingTransform(text, NSStringTransformToLatin))
        if (auto plain = NSStringApplyingTransform(*latin, NSStringTransformStripDiacritics)) return plain;
    return text;
}

std::string PXRequestProvider::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    nlohmann::json headers = defaultHeaders_;
    return std::string("<PXRequestProvider: ") + address +
           ", baseURL: " + (baseURL_ ? baseURL_->absoluteString() : "(null)") + ", defaultHeaders: " + headers.dump() +
           ">";
}

void PXRequestProvider::addDefaultHeaders(const std::map<std::string, std::string>& headers) {
    for (const auto& [name, value] : headers) setDefaultHeader(name, value);
}

void PXRequestProvider::setDefaultHeaders(const std::map<std::string, std::string>& headers) {
    // Because an empty map is ignored, this cannot be used to clear the headers; remove them one
    // by one with setDefaultHeader and nullopt.
    if (headers.empty() || headers == defaultHeaders_) return;
    defaultHeaders_ = headers;
}

// User name and password are joined by a colon and written in Base64, so "a" and "b" give "Basic
// YTpi". This shares the "Authorization" entry with the token variant, and whichever is set last
// replaces the other.
void PXRequestProvider::setAuthorizationHeaderWithUsername(const std::string& username, const std::string& password) {
    const std::string credentials = username + ":" + password;
    setDefaultHeader("Authorization", "Basic " + NSDataBase64EncodedString(credentials.data(), credentials.size()));
}

std::optional<std::string> PXRequestProvider::defaultValueForHeader(const std::string& name) const {
    auto found = defaultHeaders_.find(name);
    return found == defaultHeaders_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// No value removes the header, whereas an empty string stays as an entry with an empty value.
// Names are map keys and match exactly, letter case included.
void PXRequestProvider::setDefaultHeader(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        defaultHeaders_[name] = *value;
    else
        defaultHeaders_.erase(name);
}

void PXRequestProvider::setAuthorizationHeaderWithToken(const std::string& token) {
    setDefaultHeader("Authorization", "Token token=\"" + token + "\"");
}

// Works on bytes, not characters: a space becomes "%20" and a two-byte letter becomes two escapes,
// C3 A9 giving "%C3%A9". The unsigned type matters, as a negative value would be invalid for
// isalnum and would index outside the hex table.
std::string PXRequestProvider::percentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string PXRequestProvider::queryString(const nlohmann::json& parameters) {
    if (!parameters.is_object()) return "";
    std::string query;
    for (const auto& [key, value] : parameters.items()) {
        if (!query.empty()) query += '&';
        // Texts are taken as they are, because dump would put quotes around them. Other values use
        // their JSON form: true becomes "true", and the list [1,2] becomes "[1,2]", then
        // "%5B1%2C2%5D".
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        query += percentEncode(key) + "=" + percentEncode(text);
    }
    return query;
}

namespace {

NSErrorPtr encodingError(const std::string& text) {
    return NSError::errorWithDomain(LWNetworkingErrorDomain, -1017, {{NSLocalizedDescriptionKey, text}});
}

std::string encodingName(NSStringEncoding encoding) {
    return NSStringEncodingIANACharSetName(encoding).value_or("encoding " + std::to_string(encoding));
}

}  // namespace

// Each name and value is first converted to the target encoding and then percent-encoded, so the
// escapes carry that encoding's bytes: in GBK the character 中 is D6 D0 and gives "%D6%D0". UTF-8
// takes the shorter overload, since the JSON texts already hold UTF-8.
std::optional<std::string> PXRequestProvider::queryString(const nlohmann::json& parameters, NSStringEncoding encoding,
                                                          NSErrorPtr* error) {
    if (encoding == NSUTF8StringEncoding) return queryString(parameters);
    // '=' and '&' stay single bytes only in an encoding that keeps ASCII.
    if (!NSStringEncodingIsASCIICompatible(encoding)) {
        NSErrorSet(error, encodingError("parameters cannot be written as a form or a query in " +
                                        encodingName(encoding)));
        return std::nullopt;
    }
    // The message names the parameter, never its value (it may be a secret).
    auto encoded = [&](const std::string& text, const std::string& key) -> std::optional<std::string> {
        auto bytes = NSStringDataUsingEncoding(text, encoding);
        if (!bytes) {
            NSErrorSet(error, encodingError("the parameter \"" + key + "\" has characters that " +
                                            encodingName(encoding) + " cannot write"));
            return std::nullopt;
        }
        return percentEncode(std::string(bytes->begin(), bytes->end()));
    };
    if (!parameters.is_object()) return "";
    std::string query;
    for (const auto& [key, value] : parameters.items()) {
        auto name = encoded(key, key);
        // The value is tried only if the name could be written, so the error set for the name is
        // not overwritten. Either failure abandons the whole query rather than dropping one
        // parameter.
        auto text = name ? encoded(value.is_string() ? value.get<std::string>() : value.dump(), key) : std::nullopt;
        if (!text) return std::nullopt;
        if (!query.empty()) query += '&';
        query += *name + "=" + *text;
    }
    return query;
}

// Resolves the path, places the parameters, then creates the request only once nothing can fail
// any more, so a half-built request is never returned.
LWURLRequestPtr PXRequestProvider::requestWithMethod(const std::string& method, const std::string& path,
                                                     const nlohmann::json& parameters, NSErrorPtr* error) const {
    auto url = NSURL::URLWithString(path, baseURL_);
    if (!url) {
        NSErrorSet(error, NSError::errorWithDomain(LWNetworkingErrorDomain, -1000,
                                                   {{NSLocalizedDescriptionKey, "no URL for the path"}}));
        return nullptr;
    }
    // The comparison is exact, so method names must be given in capitals; "get" would be treated
    // as a method with a body.
    const bool inQuery = method == "GET" || method == "HEAD" || method == "DELETE";
    // An unset body differs from an empty one. Null parameters leave it unset and no Content-Type
    // is added, while an empty object in form encoding sets a body of zero bytes together with its
    // Content-Type.
    std::optional<NSData> body;
    std::string contentType;
    try {
        if (inQuery && parameters.is_object() && !parameters.empty()) {
            auto query = queryString(parameters, stringEncoding, error);
            if (!query) return nullptr;
            std::string text = url->absoluteString();
            // A path may bring its own query, which is kept: "list?a=1" with b=2 ends in
            // "?a=1&b=2". The new text is parsed again, and a failure there is caught by the check
            // after the try block.
            text += (url->hasQuery() ? "&" : "?") + *query;
            url = NSURL::URLWithString(text);
        } else if (!inQuery && !parameters.is_null() && parameterEncoding == PXRequestProviderJSONParameterEncoding) {
            // JSON travels in UTF-8; plain ASCII (every other character
            // escaped) is the one other form a peer reads as JSON.
            const bool ascii = stringEncoding == NSASCIIStringEncoding;
            if (!ascii && stringEncoding != NSUTF8StringEncoding) {
                NSErrorSet(error, encodingError("a JSON body is written in utf-8 only, not in " +
                                                encodingName(stringEncoding)));
                return nullptr;
            }
            const std::string text = parameters.dump(-1, ' ', ascii);
            body = NSData(text.begin(), text.end());
            contentType = std::string("application/json; charset=") + (ascii ? "us-ascii" : "utf-8");
        } else if (!inQuery && !parameters.is_null()) {
            auto text = queryString(parameters, stringEncoding, error);
            if (!text) return nullptr;
            body = NSData(text->begin(), text->end());
            contentType = "application/x-www-form-urlencoded; charset=" + encodingName(stringEncoding);
        }
    } catch (const nlohmann::json::exception& e) {
        // Text that is not UTF-8 cannot be written: report it, send nothing.
        NSErrorSet(error, NSError::errorWithDomain(LWNetworkingErrorDomain, -1017,
                                                   {{NSLocalizedDescriptionKey,
                                                     std::string("parameters cannot be serialised: ") + e.what()}}));
        return nullptr;
    }
    if (!url) {
        NSErrorSet(error, NSError::errorWithDomain(LWNetworkingErrorDomain, -1000,
                                                   {{NSLocalizedDescriptionKey, "no URL for the parameters"}}));
        return nullptr;
    }
    auto request = LWURLRequest::create(url);
    request->setHTTPMethod(method);
    // Defaults go on first so that the Content-Type set below, which has to describe the actual
    // body, wins over a default header of that name.
    for (const auto& [name, value] : defaultHeaders_) request->setValue(value, name);
    if (defaultTimeout) request->setTimeoutInterval(*defaultTimeout);
    if (body) {
        request->setHTTPBody(std::move(body));
        request->setValue(contentType, "Content-Type");
    }
    return request;
}

LWURLRequestPtr PXRequestProvider::multipartFormRequestWithMethod(
    const std::string& method, const std::string& path, const nlohmann::json& parameters,
    const std::function<void(KVMultipartFormData&)>& block, NSErrorPtr* error) const {
    // Null parameters keep them out of both query and body here, whatever the method; they become
    // form fields below instead.
    auto request = requestWithMethod(method, path, nullptr, error);
    if (!request) return nullptr;
    KVMultipartFormData form;
    if (parameters.is_object()) {
        for (const auto& [key, value] : parameters.items()) {
            // There is no exception handler in this method, so invalid UTF-8 inside a nested value
            // is replaced by dump instead of throwing. Plain texts skip dump and are checked by
            // the conversion that follows.
            const std::string text = value.is_string() ? value.get<std::string>()
                                                       : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            auto bytes = NSStringDataUsingEncoding(text, stringEncoding);
            if (!bytes) {
                NSErrorSet(error, encodingError("the form field \"" + key + "\" has characters that " +
                                                encodingName(stringEncoding) + " cannot write"));
                return nullptr;
            }
            form.appendPartWithFormData(std::move(*bytes), key);
        }
    }
    // Runs after the parameters, so the caller's parts follow the plain fields in the body. It
    // must also run before the form is attached to the request, or its parts would be missing.
    if (block) block(form);
    // File parts are read from disk while the body goes out, never whole.
    form.applyBodyStream(*request);
    return request;
}

std::shared_ptr<PXRequestProvider> PXRequestProvider::copy() const {
    // Goes through the constructor again; the base URL already ends in a slash if it has a path,
    // so it is not changed a second time.
    auto copy = requestProviderWithBaseURL(baseURL_);
    copy->stringEncoding = stringEncoding;
    copy->parameterEncoding = parameterEncoding;
    copy->defaultTimeout = defaultTimeout;
    copy->setDefaultHeaders(defaultHeaders_);
    copy->defaultParams = defaultParams;
    copy->defaultCredential = defaultCredential;
    return copy;
}

void PXRequestProvider::encodeWithCoder(NSCoder& coder) const {
    if (baseURL_) coder.encodeObject(baseURL_->absoluteString(), "baseURL");
    coder.encodeInteger(static_cast<int64_t>(stringEncoding), "stringEncoding");
    coder.encodeInteger(parameterEncoding, "parameterEncoding");
    coder.encodeObject(nlohmann::json(defaultHeaders_), "defaultHeaders");
    coder.encodeObject(defaultParams, "defaultParams");
    // Written only when set, so that decoding can tell "no timeout" from a stored zero. The base
    // URL is likewise left out when there is none, and providerWithCoder then returns nullptr.
    if (defaultTimeout) coder.encodeDouble(*defaultTimeout, "defaultTimeout");
}

std::shared_ptr<PXRequestProvider> PXRequestProvider::providerWithCoder(const NSCoder& coder) {
    const nlohmann::json base = coder.decodeObjectForKey("baseURL");
    if (!base.is_string()) return nullptr;
    auto url = NSURL::URLWithString(base.get<std::string>());
    if (!url) return nullptr;
    auto provider = requestProviderWithBaseURL(url);
    // An archive without this key leaves the UTF-8 default of a new provider in place.
    if (coder.containsValueForKey("stringEncoding"))
        provider->stringEncoding = static_cast<unsigned long>(coder.decodeIntegerForKey("stringEncoding"));
    provider->parameterEncoding =
        static_cast<PXRequestProviderParameterEncoding>(coder.decodeIntegerForKey("parameterEncoding"));
    std::map<std::string, std::string> headers;
    const nlohmann::json stored = coder.decodeObjectForKey("defaultHeaders");
    // Entries that are not text are skipped, because reading them as strings would throw and lose
    // the whole provider.
    if (stored.is_object())
        for (const auto& [name, value] : stored.items())
            if (value.is_string()) headers[name] = value.get<std::string>();
    // Replaces the language and app headers that the constructor has just set with the archived
    // ones. If none were decoded, the empty map changes nothing and the fresh defaults stay.
    provider->setDefaultHeaders(headers);
    provider->defaultParams = coder.decodeObjectForKey("defaultParams");
    if (coder.containsValueForKey("defaultTimeout")) provider->defaultTimeout = coder.decodeDoubleForKey("defaultTimeout");
    return provider;
}
