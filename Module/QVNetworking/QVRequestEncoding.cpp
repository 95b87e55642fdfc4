/*
 * Builds URL requests out of a method, a URL and JSON parameters. resolvedURL prepares the
 * address, and encode then places the parameters in multipart parts, the query, a form body or a
 * JSON body. Query, form body and multipart fields all start from the same flattening into pairs,
 * so nested parameters get the same field names in each. Failures come back as an empty result
 * with the error filled in.
 */
#include "QVNetworking/QVRequestEncoding.h"

#include "Foundation/NSCharacterSet.h"
#include "Foundation/NSURLComponents.h"
#include "Net/NSURLError.h"

namespace {

// Escapes a query field or value: everything but unreserved characters and
// "/" and "?" is percent-encoded.
std::string percentEscaped(const std::string& text) {
    static const NSCharacterSet allowed = [] {
        NSCharacterSet set = NSCharacterSet::URLQueryAllowedCharacterSet();
        set.removeCharactersInString(":#[]@!$&'()*+,;=");
        return set;
    }();
    return stringByAddingPercentEncodingWithAllowedCharacters(text, allowed);
}

// Strings and booleans are handled before the JSON fallback, which would put quotes around a
// string and write true instead of 1.
std::string scalarText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    return QVRequestEncoding::jsonText(value);
}

// Walks the value depth first, carrying the field name built so far; an empty key marks the top
// level, whose names get no brackets. For example, {"a":{"b":1},"c":[true,null]} gives a[b] with
// 1, c[] with 1 and c[] without a value. An empty object or array adds no pair, so its field is
// not sent.
void appendFormPairs(const std::string& key, const nlohmann::json& value, QVRequestEncoding::FormPairs& out) {
    if (value.is_object()) {
        for (const auto& [inner, nested] : value.items()) {  // nlohmann keeps object keys sorted
            appendFormPairs(key.empty() ? inner : key + "[" + inner + "]", nested, out);
        }
    } else if (value.is_array()) {
        for (const auto& nested : value) appendFormPairs(key + "[]", nested, out);
    } else if (value.is_null()) {
        out.emplace_back(key, std::nullopt);
    } else {
        out.emplace_back(key, scalarText(value));
    }
}

}  // namespace

std::string QVRequestEncoding::jsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

QVRequestEncoding::FormPairs QVRequestEncoding::formPairs(const nlohmann::json& params) {
    FormPairs pairs;
    if (params.is_object()) appendFormPairs("", params, pairs);
    return pairs;
}

// Brackets in field names are escaped too, and a field without a value gets no equals sign: the
// pairs a[b] with 1 and c[] without a value become a%5Bb%5D=1&c%5B%5D.
std::string QVRequestEncoding::formEncoded(const nlohmann::json& params) {
    std::string query;
    for (const auto& [field, value] : formPairs(params)) {
        if (!query.empty()) query += '&';
        query += percentEscaped(field);
        if (value) query += "=" + percentEscaped(*value);
    }
    return query;
}

std::shared_ptr<NSURL> QVRequestEncoding::resolvedURL(const std::string& base, const std::string& path) {
    std::shared_ptr<NSURL> baseURL = base.empty() ? nullptr : NSURL::URLWithString(base);
    // Relative resolution replaces whatever follows the last slash. With a base path of /api,
    // user/info would resolve to /user/info; with the slash added it becomes /api/user/info. A
    // path that itself starts with a slash still replaces the whole base path.
    if (baseURL && !baseURL->percentEncodedPath().empty() && baseURL->percentEncodedPath().back() != '/') {
        NSURLComponents components = NSURLComponents::componentsWithURL(*baseURL);
        components.setPercentEncodedPath(components.percentEncodedPath() + "/");
        baseURL = components.URL();
    }
    if (!baseURL) return nullptr;  // a request needs an absolute URL
    auto url = NSURL::URLWithString(path, baseURL);
    return url ? url->absoluteURL() : nullptr;
}

std::optional<QVRequestEncoding::Output> QVRequestEncoding::encode(const Input& input, NSErrorPtr& error) {
    if (!input.url) {
        error = KVURLError(NSURLErrorBadURL, nullptr);
        return std::nullopt;
    }
    Output output{NSMutableURLRequest(input.url), std::nullopt};
    NSMutableURLRequest& request = output.request;
    request.setHTTPMethod(input.method);
    if (input.timeout) request.setTimeoutInterval(*input.timeout);
    request.setCachePolicy(input.cachePolicy);

    // The comparison is exact, so the method must be in upper case to put its parameters in the
    // query.
    const bool inQuery = input.method == "GET" || input.method == "HEAD" || input.method == "DELETE";
    // Tested before the query case, so a multipart request keeps its parts whatever its method.
    if (input.body == Body::Multipart) {
        KVMultipartFormData form;
        for (const auto& [field, value] : formPairs(input.params)) {
            // A part needs content, so a null parameter is sent as an empty one.
            const std::string text = value.value_or("");
            form.appendPartWithFormData(NSData(text.begin(), text.end()), field);
        }
        if (input.constructingBody) input.constructingBody(form);
        form.applyContentType(request);
        output.uploadBody = form.body();
    } else if (inQuery) {
        const std::string query = formEncoded(input.params);
        if (!query.empty()) {
            // A query already in the URL is kept and extended with an ampersand. Without
            // parameters the URL stays as given.
            auto url = NSURL::URLWithString(input.url->absoluteString() + (input.url->hasQuery() ? "&" : "?") + query);
            if (!url) {
                error = KVURLError(NSURLErrorBadURL, input.url);
                return std::nullopt;
            }
            request.setURL(url);
        }
    } else if (input.body == Body::Form) {
        const std::string body = formEncoded(input.params);
        request.setValue("application/x-www-form-urlencoded", "Content-Type");
        request.setHTTPBody(NSData(body.begin(), body.end()));
    } else {
        std::string body;
        // Unlike jsonText, this dump is strict: a string that is not valid UTF-8 throws, and the
        // request fails here instead of being sent with altered text.
        try {
            body = input.params.dump();
        } catch (const nlohmann::json::exception& e) {
            error = NSError::errorWithDomain(QVURLRequestSerializationErrorDomain, NSURLErrorCannotDecodeContentData,
                                             {{NSLocalizedDescriptionKey, std::string(e.what())}});
            return std::nullopt;
        }
        request.setValue("application/json", "Content-Type");
        request.setHTTPBody(NSData(body.begin(), body.end()));
    }
    // The merged headers go last: they replace the client's own.
    for (const auto& [name, value] : input.headers) request.setValue(value, name);
    return output;
}
