/*
 * Prints one network call to the log with its secret values masked. log sends the URL through
 * maskedURL, the parameters through maskedJSON and the headers through maskedHeaders, and all
 * three leave the decision to isSecretName, so a further secret name has to be added only there.
 * Each masking method builds a new value and leaves the call's own data unchanged. The result text
 * is printed as given, so a response body has to pass through bodyText before it reaches log.
 */
#include "QVNetworking/QVRequestLogger.h"

#include <algorithm>
#include <cctype>

#include "QVLog/QVLogger.h"
#include "QVNetworking/QVRequestEncoding.h"

namespace {

constexpr const char* kLogPrefix = "QVNetworking";

// The characters are taken as unsigned char because std::tolower is undefined for negative values,
// which bytes above 127 can be in a plain char.
bool containsIgnoringCase(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](unsigned char a, unsigned char b) {
               return std::tolower(a) == std::tolower(b);
           }) != text.end();
}

// One query field ("name=value", "name=" or "name") with a secret value masked.
std::string maskedField(std::string_view field) {
    const auto equals = field.find('=');
    // A field without "=" or with nothing after it has no value to hide and stays whole. The first
    // "=" splits the field, so "token=a=b" is masked from "a" onwards.
    if (equals == std::string_view::npos || equals + 1 == field.size()) return std::string(field);
    const std::string_view name = field.substr(0, equals);
    if (!QVRequestLogger::isSecretName(name)) return std::string(field);
    return std::string(name) + "=" + QVRequestLogger::kMask;
}

}  // namespace

bool QVRequestLogger::isSecretName(std::string_view name) {
    if (containsIgnoringCase(name, "token") || containsIgnoringCase(name, "password") ||
        containsIgnoringCase(name, "cookie")) {
        return true;
    }
    // The member's position: the location headers every call carries and the
    // coordinates a request sends.
    for (std::string_view coordinate : {"qv-lat", "qv-lng", "lat", "lng", "latitude", "longitude"}) {
        // Coordinates must match the whole name: a search for "lat" inside it would also mask
        // "platform". Only the name is lowered, so entries in the list have to be lower-case.
        if (name.size() == coordinate.size() &&
            std::equal(name.begin(), name.end(), coordinate.begin(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == b; })) {
            return true;
        }
    }
    return false;
}

nlohmann::json QVRequestLogger::maskedHeaders(const HTTPHeaderFields& headers) {
    nlohmann::json shown = nlohmann::json::object();
    for (const auto& [name, value] : headers) shown[name] = isSecretName(name) && !value.empty() ? kMask : value;
    return shown;
}

nlohmann::json QVRequestLogger::maskedJSON(const nlohmann::json& value) {
    if (value.is_array()) {
        nlohmann::json copy = nlohmann::json::array();
        for (const auto& item : value) copy.push_back(maskedJSON(item));
        return copy;
    }
    if (!value.is_object()) return value;
    nlohmann::json copy = nlohmann::json::object();
    for (const auto& [key, member] : value.items()) {
        // A secret key hides its whole member, even an object or array, without descending into
        // it: {"token":["a"]} becomes {"token":"******"}. Other members are walked recursively.
        copy[key] = isSecretName(key) && !member.is_null() ? nlohmann::json(kMask) : maskedJSON(member);
    }
    return copy;
}

std::string QVRequestLogger::maskedURL(const std::string& url) {
    // Without a "#", find gives npos and min turns it into the URL's length, so the last substr
    // appends an empty string.
    const auto fragment = std::min(url.find('#'), url.size());
    const auto question = url.find('?');
    // A "?" behind the "#" belongs to the fragment and starts no query.
    if (question == std::string::npos || question > fragment) return url;
    std::string shown = url.substr(0, question + 1);
    std::string_view query(url.data() + question + 1, fragment - question - 1);
    while (true) {
        const auto amp = query.find('&');
        // With no "&" left, substr(0, npos) takes the rest as the last field. "/p?a=1&token=x#f"
        // comes out as "/p?a=1&token=******#f".
        shown += maskedField(query.substr(0, amp));
        if (amp == std::string_view::npos) break;
        shown += '&';
        query.remove_prefix(amp + 1);
    }
    return shown + url.substr(fragment);
}

std::string QVRequestLogger::bodyText(const nlohmann::json& body) {
    return QVRequestEncoding::jsonText(maskedJSON(body));
}

void QVRequestLogger::log(long level, const Call& call, const char* label, const std::string& result) {
    QVLog(level, kLogPrefix, "%s", call.className.c_str());
    QVLog(level, kLogPrefix, "url = %s", maskedURL(call.url).c_str());
    QVLog(level, kLogPrefix, "params = %s", QVRequestEncoding::jsonText(maskedJSON(call.params)).c_str());
    QVLog(level, kLogPrefix, "headers = %s", QVRequestEncoding::jsonText(maskedHeaders(call.headers)).c_str());
    QVLog(level, kLogPrefix, "%s = %s", label, result.c_str());
}
