/*
 * Builds image-processing URLs and reads, extends and encodes URL strings, with the two host
 * settings they depend on. A thumbnail call checks the URL's host against the settings, cuts the
 * old query off and appends a newly formatted one; the variants differ only in the query they
 * supply. The settings are one process-wide object behind a mutex, where values set in code come
 * before those read from the bundle's file. The remaining functions work on their arguments alone,
 * except the app-store check, which also asks the settings for its host.
 */
#include "JQFoundation/NSString+JQURL.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>

#include "JQFoundation/JQRegularExpression.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSCharacterSet.h"
#include "Foundation/NSPathUtilities.h"
#include "JQFoundation/NSString+JQEncode.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLComponents.h"
#include "JQFoundation/SafeCollection.h"
#include "UIKit/UIDevice.h"

using nlohmann::json;

// ------------------------------------------------------------------ settings

namespace {

constexpr const char* kDefaultAppStoreHost = "itunes.apple.com";

// The one shared state of this code; the JQURLSettings methods hold the mutex for as long as they
// touch it. The optionals tell "not set in code" from "set to an empty value", which still wins
// over the file.
struct URLSettings {
    std::mutex mutex;
    // The configuration file's values, and the main bundle they came from.
    std::optional<std::string> readFrom;
    std::vector<std::string> configuredHosts;
    std::string configuredAppStoreHost = kDefaultAppStoreHost;
    // Values set in code, which win over the file's.
    std::optional<std::vector<std::string>> hosts;
    std::optional<std::string> appStoreHost;

    // Reads the main bundle's file when the bundle is not the one read last.
    void refresh() {
        // The caller must already hold the mutex, since this rewrites the configured values
        // without locking.
        const auto bundle = NSBundle::mainBundle();
        const std::string path = bundle ? bundle->bundlePath() : std::string();
        // An unset readFrom equals no path, not even the empty one used when there is no bundle,
        // so the first call always goes on to load.
        if (readFrom == path) return;
        // The path is recorded before the file is opened, so a missing or malformed file is not
        // tried again on every call; the defaults stay until the bundle path changes.
        readFrom = path;
        // Both values go back to their defaults first, so nothing from the previous bundle
        // survives when the new file lacks a key.
        configuredHosts.clear();
        configuredAppStoreHost = kDefaultAppStoreHost;
        const auto file = bundle ? bundle->pathForResource("JQURLSettings", "json") : std::nullopt;
        if (!file) return;
        std::ifstream in(*file);
        // With exceptions turned off, malformed JSON yields a discarded value, which is not an
        // object and so leaves the defaults in place.
        const json config = json::parse(in, nullptr, false);
        if (!config.is_object()) return;
        if (const auto it = config.find("imageCDNHosts"); it != config.end() && it->is_array()) {
            // Entries that are not strings or are empty are skipped one by one; the rest of the
            // list still counts. An empty entry would otherwise equal the empty host of a URL
            // without one.
            for (const auto& host : *it)
                if (host.is_string() && !host.get_ref<const std::string&>().empty())
                    configuredHosts.push_back(host.get<std::string>());
        }
        if (const auto it = config.find("appStoreHost");
            it != config.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            configuredAppStoreHost = it->get<std::string>();
    }
};

URLSettings& settings() {
    // A function-local static is built on first use, and the language makes that first
    // construction thread-safe.
    static URLSettings instance;
    return instance;
}

}  // namespace

std::vector<std::string> JQURLSettings::imageCDNHosts() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    // The list is copied out while the lock is held, so callers can search it without locking.
    // With a list set in code the file is not looked at here.
    if (s.hosts) return *s.hosts;
    s.refresh();
    return s.configuredHosts;
}

void JQURLSettings::setImageCDNHosts(std::vector<std::string> hosts) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    s.hosts = std::move(hosts);
}

std::string JQURLSettings::appStoreHost() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    if (s.appStoreHost) return *s.appStoreHost;
    s.refresh();
    return s.configuredAppStoreHost;
}

void JQURLSettings::setAppStoreHost(std::string host) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    s.appStoreHost = std::move(host);
}

void JQURLSettings::useConfiguration() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    // Only the values set in code are dropped. The file's values and readFrom stay, so the next
    // getter reads the file again only if the bundle has changed.
    s.hosts.reset();
    s.appStoreHost.reset();
}

// ------------------------------------------------------------------ thumbnails

namespace {

constexpr int kDefaultQuality = 75;
constexpr const char* kWebP = "&type=webp";
constexpr const char* kPng = "&type=png";
// Base64 of "#f4f4f4", the pad of a missing or short colour.
constexpr const char* kDefaultPad = "I2Y0ZjRmNA==";

// Callers give points and the processing query wants device pixels: 50 points at scale 2 become
// 100.
double pixels(double points) { return points * KVDeviceProfile::current().scale; }

// The URL without its query followed by the processing query, or the URL
// unchanged when it is not to be processed.
template <class Make>
std::string processed(const std::string& url, Make&& makeQuery) {
    // The query is built only when the URL qualifies, so a refused URL costs no formatting.
    // basicUrl has to cut the old query first, because the new one brings its own "?".
    if (!isClippableImageUrl(url)) return url;
    return basicUrl(url) + makeQuery();
}

// The zero after the "x" leaves the height open. Width 50 at scale 2 with quality 75 and WebP
// gives "?imageView&thumbnail=100x0&quality=75&type=webp"; an empty type leaves the format out.
std::string widthQuery(double width, int quality, const char* type) {
    return NSStringFormat("?imageView&thumbnail=%.fx0&quality=%d%s", pixels(width), quality, type);
}

// Two given sides are joined with "y" instead of "x": 50 by 30 points at scale 2 gives
// "thumbnail=100y60".
std::string sizeQuery(double width, double height, int quality, const char* type) {
    return NSStringFormat("?imageView&thumbnail=%.fy%.f&quality=%d%s", pixels(width), pixels(height), quality, type);
}

}  // namespace

bool isClippableImageUrl(const std::string& url) {
    // The queries built here all begin with this marker, so passing a result back in returns it
    // unchanged instead of stacking a second query.
    if (url.find("?imageView&") != std::string::npos) return false;
    auto parsed = NSURL::URLWithString(url);
    if (!parsed) return false;
    const std::string host = parsed->host();
    const auto hosts = JQURLSettings::imageCDNHosts();
    return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

std::string thumbnailUrlWithWidth(const std::string& url, double width) {
    return thumbnailUrlWithWidthWithQuality(url, width, kDefaultQuality);
}

std::string thumbnailUrlWithWidthWithQuality(const std::string& url, double width, int quality) {
    return processed(url, [&] { return widthQuery(width, quality, kWebP); });
}

std::string thumbnailNowebpUrlWithWidth(const std::string& url, double width, int quality) {
    return processed(url, [&] { return widthQuery(width, quality, ""); });
}

std::string thumbnailUrlWithWidthWithHexColor(const std::string& url, double width,
                                              const std::optional<std::string>& hexColor) {
    return processed(url, [&] {
        std::string pad = kDefaultPad;
        // More than five units means "f4f4f4" and "#f4f4f4" are taken, while a short form such as
        // "#fff" keeps the default pad.
        if (hexColor && NSStringLength(*hexColor) > 5) {
            const std::string colour = NSStringHasPrefix(*hexColor, "#") ? *hexColor : "#" + *hexColor;
            pad = jq_toBase64EncodedString(colour).value_or("");
        }
        return NSStringFormat("?imageView&thumbnail=%.fx0&quality=%d&pad=0_0_%s%s", pixels(width), kDefaultQuality,
                              pad.c_str(), kWebP);
    });
}

std::string thumbnailUrlWithHeight(const std::string& url, double height) {
    return thumbnailUrlWithHeightWithQuality(url, height, kDefaultQuality);
}

std::string thumbnailUrlWithHeightWithQuality(const std::string& url, double height, int quality) {
    return processed(url, [&] {
        // The counterpart of widthQuery: a zero width leaves that side open and only the height is
        // fixed.
        return NSStringFormat("?imageView&thumbnail=0x%.f&quality=%d%s", pixels(height), quality, kWebP);
    });
}

std::string thumbnailUrlWithSize(const std::string& url, double width, double height) {
    return thumbnailUrlWithSizeWithQuality(url, width, height, kDefaultQuality);
}

std::string thumbnailUrlWithSizeWithQuality(const std::string& url, double width, double height, int quality) {
    return processed(url, [&] { return sizeQuery(width, height, quality, kWebP); });
}

std::string thumbnailNowebpUrlWithSize(const std::string& url, double width, double height, int quality) {
    return processed(url, [&] { return sizeQuery(width, height, quality, ""); });
}

std::string thumbnailUrlWithSizeAllowEnlarge(const std::string& url, double width, double height, bool allowEnlarge) {
    return processed(url, [&] {
        return NSStringFormat("?imageView&thumbnail=%.fy%.f&quality=%d&enlarge=%s%s", pixels(width), pixels(height),
                              kDefaultQuality, allowEnlarge ? "1" : "0", kWebP);
    });
}

std::string thumbnailUrlWithSizeAxisXAxisYWithQualityAllowEnlarge(const std::string& url, double width,
                                                                  double height, int axisX, int axisY, int quality,
                                                                  bool allowEnlarge) {
    // The axis values go into the query as given, while width and height are multiplied by the
    // screen scale.
    return processed(url, [&] {
        return NSStringFormat("?imageView&thumbnail=%.fy%.f&quality=%d&axis=%d_%d&enlarge=%s%s", pixels(width),
                              pixels(height), quality, axisX, axisY, allowEnlarge ? "1" : "0", kWebP);
    });
}

std::string thumbnailUrlWithSizeAxisXAxisYWithQuality(const std::string& url, double width, double height, int axisX,
                                                      int axisY, int quality) {
    // Enlarging is refused explicitly: the query carries "enlarge=0" rather than leaving the
    // parameter out.
    return thumbnailUrlWithSizeAxisXAxisYWithQualityAllowEnlarge(url, width, height, axisX, axisY, quality, false);
}

std::string thumbnailUrlWithWebP(const std::string& url) {
    // Only a format is asked for, without size or quality. The text still contains "?imageView&",
    // so isClippableImageUrl treats the result as processed.
    return processed(url, [] { return std::string("?imageView&&type=webp"); });
}

std::string thumbnailUrlWithPng(const std::string& url) {
    return processed(url, [] { return std::string("?imageView&&type=png"); });
}

std::string getThumbnailUrlStr(const std::string& url) { return thumbnailUrlWithSize(url, 101, 101); }

std::string thumbnailPngUrlWithWidth(const std::string& url, double width) {
    return processed(url, [&] { return widthQuery(width, kDefaultQuality, kPng); });
}

std::string thumbnailPngUrlWithSize(const std::string& url, double width, double height) {
    return processed(url, [&] { return sizeQuery(width, height, kDefaultQuality, kPng); });
}

std::string thumbnailUrlWithHomepageSize(const std::string& url, double width, double height) {
    return thumbnailUrlWithSize(url, width, height);
}

// ------------------------------------------------------------------ URL strings

std::string basicUrl(const std::string& url) {
    const auto pieces = NSStringComponentsSeparatedByString(url, "?");
    // The checked lookup gives a null pointer when there is no first piece, and the URL itself is
    // then returned.
    const std::string* first = at(pieces, 0);
    return first ? *first : url;
}

json queryDictionary(const std::string& url) {
    json result = json::object();
    auto parsed = NSURL::URLWithString(url);
    if (!parsed || !parsed->hasQuery()) return result;
    const std::string query = parsed->query();
    size_t pos = 0;
    while (pos < query.size()) {
        size_t end = query.find('&', pos);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(pos, end - pos);
        // The whole run of "&" is stepped over, so "a=1&&b=2" yields two pairs and no empty piece
        // between them.
        pos = end;
        while (pos < query.size() && query[pos] == '&') ++pos;

        const auto parts = NSStringComponentsSeparatedByString(piece, "=");
        // Splitting must give exactly a name and a value: "a" gives one part and "a=b=c" three, so
        // both are skipped, while "a=" is kept with an empty value.
        if (piece.empty() || parts.size() != 2) continue;
        auto name = stringByRemovingPercentEncoding(parts[0]);
        auto value = stringByRemovingPercentEncoding(parts[1]);
        // A pair is dropped when either side cannot be percent-decoded; the other pairs are not
        // affected.
        if (name && value) result[*name] = *value;
    }
    return result;
}

std::string urlEncode(const std::string& text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char would give a wrong index into kHex for anything
    // beyond ASCII. The two bytes C3 A9 of "é" become "%C3%A9".
    for (unsigned char c : text) {
        if (c == 0) break;
        if (c == ' ') {
            out += '+';
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> urlDecode(const std::string& text) {
    std::string plus = text;
    // The plus signs must go before the decoding; the other way round, a "+" that came from "%2B"
    // would be turned into a blank too.
    std::replace(plus.begin(), plus.end(), '+', ' ');
    return stringByRemovingPercentEncoding(plus);
}

std::optional<std::string> hostUrlString(const std::string& url) {
    auto parsed = NSURL::URLWithString(url);
    if (!parsed) return std::nullopt;
    const std::string theScheme = parsed->scheme();
    const std::string host = parsed->host();
    if (theScheme.empty() || host.empty()) return std::nullopt;
    return theScheme + "://" + host;
}

std::optional<std::string> scheme(const std::string& url) {
    auto parsed = NSURL::URLWithString(url);
    if (!parsed || parsed->scheme().empty()) return std::nullopt;
    return parsed->scheme();
}

std::string stringByAddQueryString(const std::string& url, const std::string& query) {
    const size_t hash = url.find('#');
    const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
    const std::string base = url.substr(0, url.size() - fragment.size());
    const size_t mark = url.find('?');
    if (mark == std::string::npos) return base + "?" + query + fragment;
    // The first "?" lies behind the "#", so it belongs to the fragment and there is no query to
    // extend.
    if (mark >= base.size()) return url;
    const std::string head = base.substr(0, mark);
    const std::string tail = base.substr(mark);
    // The tail starts at the "?". Adding "b=2" to "/p?a=1#f" splits it into "/p", "?a=1" and "#f"
    // and gives "/p?a=1&b=2#f"; with "?a=1&" or a bare "?" no further "&" is put in.
    if (JQRegexMatchesWhole("^\\S*[&?]$", tail)) return head + tail + query + fragment;
    return head + tail + "&" + query + fragment;
}

namespace {

// The printed form of a value in a "%@" format.
std::string described(const json& value) {
    // Strings are returned directly because dump would put quotes round them.
    if (value.is_string()) return value.get_ref<const std::string&>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_null()) return "<null>";
    // Invalid UTF-8 inside a nested value is replaced in the output; the default error handler
    // would throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string appendQueryParameters(const std::string& url, const json& parameters) {
    if (url.empty() || !parameters.is_object() || parameters.empty()) return url;
    auto components = NSURLComponents::componentsWithString(url);
    if (!components) return url;
    std::string pairs;
    // A plain nlohmann::json object iterates in key order, so {"b":2,"a":true} becomes "a=1&b=2"
    // whatever the order of insertion.
    for (const auto& [name, value] : parameters.items()) {
        if (!pairs.empty()) pairs += "&";
        pairs += name + "=" + described(value);
    }
    // The existing query keeps its escapes; only the new pairs are encoded.
    std::string encoded = stringByAddingPercentEncodingWithAllowedCharacters(
        pairs, NSCharacterSet::URLQueryAllowedCharacterSet());
    const auto existing = components->percentEncodedQuery();
    // The setter for already encoded text is needed here; one that encodes would turn the "%" of
    // existing escapes into "%25".
    components->setPercentEncodedQuery(existing ? *existing + "&" + encoded : encoded);
    auto result = components->URL();
    return result ? result->absoluteString() : url;
}

bool isGifImageUrl(const std::string& url) { return NSStringLowercase(NSStringPathExtension(url)) == "gif"; }

bool isAppStoreUrl(const std::string& url) {
    // The host is escaped so that its dots match only dots, and the slashes on both sides keep it
    // from matching as part of a longer host name.
    return JQRegexFind("//" + JQRegexEscapedPattern(JQURLSettings::appStoreHost()) + "/", url);
}
