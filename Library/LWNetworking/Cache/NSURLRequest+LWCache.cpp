/*
 * Derives a request's cache key, words requests for log lines, and reads the caching headers of a
 * response. Method, URL and body text go into one labelled string whose MD5 becomes the key, which
 * then stays on the request. The header readers turn a missing header into an empty or zero
 * answer, and an unreadable max-age also ends as 0, so doubt makes a response stale rather than
 * fresh.
 */
#include "LWNetworking/Cache/NSURLRequest+LWCache.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Foundation/KVJSONReading.h"
#include "JQFoundation/NSData+JQEncode.h"
#include "LWCommonUtility/LWCommonUtility.h"
#include "Net/KVHTTPCachePolicy.h"

namespace {

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool isValidUTF8(const NSData& bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const uint8_t b0 = bytes[i];
        // The number of continuation bytes after b0. lo and hi bound the first of them, which is
        // where overlong forms, surrogates and too large values show: E0 80 80 fails because 80 is
        // below A0, and ED A0 80 (U+D800) fails because A0 is above 9F.
        size_t need = 0;
        uint8_t lo = 0x80, hi = 0xBF;
        if (b0 < 0x80) need = 0;
        else if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
        else if (b0 == 0xE0) { need = 2; lo = 0xA0; }
        else if (b0 >= 0xE1 && b0 <= 0xEC) need = 2;
        else if (b0 == 0xED) { need = 2; hi = 0x9F; }
        else if (b0 >= 0xEE && b0 <= 0xEF) need = 2;
        else if (b0 == 0xF0) { need = 3; lo = 0x90; }
        else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
        else if (b0 == 0xF4) { need = 3; hi = 0x8F; }
        else return false;
        // The last byte of the sequence sits at i + need and must lie inside the data: E2 82 alone
        // has n = 2 and need = 2, so it is refused before the loop reads past the end.
        if (i + need >= n && need > 0) return false;
        for (size_t k = 1; k <= need; ++k) {
            const uint8_t b = bytes[i + k];
            if (b < lo || b > hi) return false;
            // The narrowed range holds for the first continuation byte only; later ones may be
            // anything from 80 to BF.
            lo = 0x80;
            hi = 0xBF;
        }
        i += need + 1;
    }
    return true;
}

// Only the address matters: it identifies the flag among a response's associated objects.
const char kIsFromCacheKey = 0;

std::string lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char above 0x7F may have, hence
    // the cast to unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string LWURLRequest::lw_cacheKeyWithMethod(const std::optional<std::string>& method,
                                                const std::optional<std::string>& baseUrl,
                                                const std::optional<std::string>& requestUrl,
                                                const std::optional<std::string>& parameters,
                                                const std::optional<std::string>& sensitiveData) {
    // An absent part and an empty one give the same key. The labels and spaces are hashed too, so
    // changing any of them changes every key and entries stored under the old ones are no longer
    // found.
    const std::string text = "Method:" + method.value_or("") + " baseUrl:" + baseUrl.value_or("") +
                             " requestUrl:" + requestUrl.value_or("") + " Parameters:" + parameters.value_or("") +
                             " Sensitive:" + sensitiveData.value_or("");
    return LWCommonUtility::md5StringFromString(text).value_or("");
}

std::string LWURLRequest::lw_parametersText(const nlohmann::json& parameters) {
    if (parameters.is_null()) return "";
    // A string is used as it stands; dump() would wrap it in quotes and escape it, giving a
    // different key.
    if (parameters.is_string()) return parameters.get<std::string>();
    return parameters.dump();  // objects keep their keys sorted
}

std::string LWURLRequest::lw_defaultCacheKey() const {
    std::string bodyText;
    if (const auto& body = HTTPBody(); body && !body->empty()) {
        if (isValidUTF8(*body))
            bodyText.assign(body->begin(), body->end());
        else
            bodyText = "md5:" + jq_dataToMd5(*body);
    } else if (HTTPBodyStream()) {
        // A streamed body is not read for a key: its Content-Type (a
        // multipart form's own boundary) keeps one upload's key from another's.
        bodyText = "stream:" + valueForHTTPHeaderField("Content-Type").value_or("");
    }
    // The absolute URL fills the requestUrl slot, so the base URL stays empty.
    return lw_cacheKeyWithMethod(HTTPMethod(), "", URL() ? URL()->absoluteString() : "", bodyText, "");
}

const std::string& LWURLRequest::lw_cacheKey() {
    // An empty key means none is attached. Once computed, the key no longer follows changes to the
    // method, URL or body; setting it to an empty string makes the next read compute it again.
    if (cacheKey_.empty()) cacheKey_ = lw_defaultCacheKey();
    return cacheKey_;
}

std::string lw_logDescription(const std::shared_ptr<NSURL>& url) {
    if (!url) return "(no URL)";
    std::string text = url->scheme() + "://" + url->host();
    if (url->port()) text += ":" + std::to_string(*url->port());
    text += url->path();
    if (url->hasQuery()) text += "?…";
    return text;
}

std::string lw_logDescription(const NSURLRequest& request) {
    return request.HTTPMethod() + " " + lw_logDescription(request.URL());
}

bool lw_isFromCache(const NSURLResponse& response) {
    const std::any value = response.associatedObject(&kIsFromCacheKey);
    // A response that was never marked reads as false. The cast throws on any type but bool, so
    // the setter below must keep storing exactly a bool.
    return value.has_value() && std::any_cast<bool>(value);
}

void lw_setIsFromCache(NSURLResponse& response, bool fromCache) {
    response.setAssociatedObject(&kIsFromCacheKey, fromCache);
}

std::optional<std::string> cacheControlStr(const NSHTTPURLResponse& response) {
    return response.valueForHTTPHeaderField("Cache-Control");
}

bool hasNoStoreCacheDirective(const NSHTTPURLResponse& response) {
    const auto value = cacheControlStr(response);
    return value && !value->empty() && lower(*value).find("no-store") != std::string::npos;
}

bool hasNoCacheCacheDirective(const NSHTTPURLResponse& response) {
    const auto value = cacheControlStr(response);
    return value && !value->empty() && lower(*value).find("no-cache") != std::string::npos;
}

std::string etagStr(const NSHTTPURLResponse& response) {
    return response.valueForHTTPHeaderField("ETag").value_or("");
}

std::string lastModified(const NSHTTPURLResponse& response) {
    return response.valueForHTTPHeaderField("Last-Modified").value_or("");
}

namespace {

bool isOWS(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<double> lw_deltaSeconds(std::string_view text) {
    // The URL cache's reading: digits only, saturating at 2^31.
    const auto seconds = kvhttpcache::parseDeltaSeconds(text);
    return seconds ? std::optional<double>(static_cast<double>(*seconds)) : std::nullopt;
}

double lw_cacheControlMaxAge(std::string_view header) {
    // found and seen are separate so that an unreadable max-age still counts as the first one:
    // "max-age=x, max-age=60" gives 0, not 60.
    std::optional<double> found;
    bool seen = false;
    size_t at = 0;
    const size_t n = header.size();
    while (at < n) {
        // One directive: a name, optionally "=" and a token or a quoted string.
        while (at < n && (isOWS(header[at]) || header[at] == ',')) ++at;
        const size_t nameStart = at;
        while (at < n && header[at] != '=' && header[at] != ',' && !isOWS(header[at])) ++at;
        std::string name = lower(std::string(header.substr(nameStart, at - nameStart)));
        while (at < n && isOWS(header[at])) ++at;
        std::optional<std::string> value;
        bool malformed = false;
        if (at < n && header[at] == '=') {
            ++at;
            while (at < n && isOWS(header[at])) ++at;
            std::string text;
            if (at < n && header[at] == '"') {
                ++at;
                bool closed = false;
                while (at < n) {
                    const char c = header[at++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    // A backslash takes the next character literally, so an escaped quote does not
                    // end the string.
                    if (c == '\\' && at < n) {
                        text += header[at++];
                        continue;
                    }
                    text += c;
                }
                malformed = !closed;
            } else {
                while (at < n && header[at] != ',' && !isOWS(header[at])) text += header[at++];
            }
            value = std::move(text);
        }
        // Anything after the value up to the next comma makes the directive unreadable.
        while (at < n && isOWS(header[at])) ++at;
        if (at < n && header[at] != ',') {
            // In "max-age=60 5" the stray 5 spoils the directive, and the result is 0. The skip
            // tracks quotes so that a comma inside them does not start a new directive.
            malformed = true;
            bool quoted = false;
            while (at < n && (quoted || header[at] != ',')) {
                if (header[at] == '"') quoted = !quoted;
                else if (quoted && header[at] == '\\') ++at;
                ++at;
            }
        }
        // The name is tested only after the whole directive is consumed, which leaves the position
        // on a comma or at the end. In private="max-age=5", max-age=60 the quoted text is thus
        // passed over as the value of private, and the answer is 60.
        if (name != "max-age") continue;
        if (seen) return 0;  // a second max-age: which one holds is unknown, so the answer is stale
        seen = true;
        if (!malformed && value) found = lw_deltaSeconds(*value);
    }
    return found.value_or(0);
}

double maxAge(const NSHTTPURLResponse& response) {
    const auto value = cacheControlStr(response);
    return value ? lw_cacheControlMaxAge(*value) : 0;
}

int64_t LWURLRequest::tracingInteger(const char* key) const {
    auto found = tracingValues.find(key);
    if (found == tracingValues.end()) return 0;
    if (found->second.is_number()) return KVJSONInteger<int64_t>(found->second).value_or(0);
    // Parsing stops at the first character that is not a digit: "12ab" gives 12 and "ab" gives 0.
    // Text beyond the 64-bit range is held at its limit.
    if (found->second.is_string()) return std::strtoll(found->second.get<std::string>().c_str(), nullptr, 10);
    return 0;
}
