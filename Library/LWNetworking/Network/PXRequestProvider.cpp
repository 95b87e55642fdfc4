#include "LWNetworking/Network/PXRequestProvider.h"

#include <cctype>

std::shared_ptr<PXRequestProvider> PXRequestProvider::requestProviderWithBaseURL(const std::shared_ptr<NSURL>& url) {
    return std::make_shared<PXRequestProvider>(url);
}

PXRequestProvider::PXRequestProvider(const std::shared_ptr<NSURL>& baseURL) : baseURL_(baseURL) {
    if (baseURL_ && !baseURL_->path().empty() && baseURL_->path() != "/") {
        const std::string text = baseURL_->absoluteString();
        if (text.back() != '/') baseURL_ = NSURL::URLWithString(text + "/");
    }
}

std::optional<std::string> PXRequestProvider::defaultValueForHeader(const std::string& name) const {
    auto found = defaultHeaders_.find(name);
    return found == defaultHeaders_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void PXRequestProvider::setDefaultHeader(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        defaultHeaders_[name] = *value;
    else
        defaultHeaders_.erase(name);
}

void PXRequestProvider::setAuthorizationHeaderWithToken(const std::string& token) {
    setDefaultHeader("Authorization", "Token token=\"" + token + "\"");
}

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
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        query += percentEncode(key) + "=" + percentEncode(text);
    }
    return query;
}

LWURLRequestPtr PXRequestProvider::requestWithMethod(const std::string& method, const std::string& path,
                                                     const nlohmann::json& parameters, NSErrorPtr* error) const {
    auto url = NSURL::URLWithString(path, baseURL_);
    if (!url) {
        NSErrorSet(error, NSError::errorWithDomain(LWNetworkingErrorDomain, -1000,
                                                   {{NSLocalizedDescriptionKey, "no URL for the path"}}));
        return nullptr;
    }
    const bool inQuery = method == "GET" || method == "HEAD" || method == "DELETE";
    std::optional<NSData> body;
    std::string contentType;
    try {
        if (inQuery && parameters.is_object() && !parameters.empty()) {
            std::string text = url->absoluteString();
            text += (url->hasQuery() ? "&" : "?") + queryString(parameters);
            url = NSURL::URLWithString(text);
        } else if (!inQuery && !parameters.is_null()) {
            const std::string text = parameterEncoding == PXRequestProviderJSONParameterEncoding
                                         ? parameters.dump()
                                         : queryString(parameters);
            body = NSData(text.begin(), text.end());
            contentType = parameterEncoding == PXRequestProviderJSONParameterEncoding
                              ? "application/json; charset=utf-8"
                              : "application/x-www-form-urlencoded; charset=utf-8";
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
    for (const auto& [name, value] : defaultHeaders_) request->setValue(value, name);
    if (defaultTimeout) request->setTimeoutInterval(*defaultTimeout);
    if (body) {
        request->setHTTPBody(std::move(body));
        request->setValue(contentType, "Content-Type");
    }
    return request;
}
