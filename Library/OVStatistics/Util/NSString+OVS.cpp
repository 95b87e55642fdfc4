/*
 * Holds the text functions behind scheme handling, log output and view-path matching. Path
 * patterns and paths are cut at "&" by the same splitter, and the first two pieces are compared
 * pairwise by OVSXPathPattern. The JSON functions turn values into readable text and text into
 * values, and the remaining ones pull an address or a host out of a scheme. Most report failure
 * through an empty, null or false result that the caller has to check.
 */
#include "OVStatistics/Util/NSString+OVS.h"

#include <vector>

#include "Foundation/KVJSONReading.h"
#include "Foundation/NSCharacterSet.h"
#include "Foundation/NSRegularExpression.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"

namespace {

// Keeps empty pieces and returns at least one: "a&" gives "a" and "", and an empty text gives a
// single empty piece.
std::vector<std::string> ovsSplitAmp(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find('&', start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

}  // namespace

bool ovs_isValidString(const std::optional<std::string>& value) { return value && !value->empty(); }
bool ovs_isValidString(const nlohmann::json& value) { return value.is_string() && !value.get_ref<const std::string&>().empty(); }

std::optional<std::string> ovs_stringMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string jsonStringWithString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    return out;
}

std::string obj2UTF8JsonString(const nlohmann::json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return jsonStringWithString(value.get_ref<const std::string&>());
    // The replace handler substitutes invalid UTF-8, where the default handler would throw.
    if (value.is_object()) return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (value.is_array()) {
        std::string out = "[";
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ",";
            first = false;
            // Elements go through this same function, so strings inside arrays stay unquoted and a
            // null leaves a gap: ["a",null,1] becomes [a,,1]. The result is for reading, not for
            // parsing back.
            out += obj2UTF8JsonString(element);
        }
        return out + "]";
    }
    return value.dump();
}

nlohmann::json ovs_json2Dic(std::string_view text) {
    if (text.empty()) return nlohmann::json::object();
    nlohmann::json parsed = KVJSONParse(text);
    // A discarded value marks a failed parse and is turned into null, so callers can tell bad text
    // from the empty object given for empty text.
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

std::string ovs_clipEndAW(std::string_view text) {
    if (!text.empty() && (text.back() == '&' || text.back() == '?')) text.remove_suffix(1);
    return std::string(text);
}

std::string ovs_getHTTPUrl(std::string_view text) {
    // Tested before the "http" prefix, so an address carried inside another one wins. For
    // "page?url=abc?#top" the five characters of "?url=" are skipped, the cut at "#" leaves
    // "abc?", and clipping gives "abc".
    if (size_t at = text.find("?url="); at != std::string_view::npos) {
        std::string_view rest = text.substr(at + 5);
        return ovs_clipEndAW(rest.substr(0, rest.find('#')));
    }
    if (NSStringHasPrefix(text, "http")) return ovs_clipEndAW(text.substr(0, text.find('#')));
    return {};
}

bool ovs_matchedWithXpathPattern(std::string_view text, std::string_view pattern) {
    return OVSXPathPattern(pattern).matches(text);
}

OVSXPathPattern::OVSXPathPattern(std::string_view pattern) {
    const auto parts = ovsSplitAmp(pattern);
    // With fewer than two parts both expressions stay null, which makes matches answer false.
    // Parts after the second are ignored.
    if (parts.size() < 2) return;
    first_ = NSRegularExpression::regularExpressionWithPattern(parts[0]);
    second_ = NSRegularExpression::regularExpressionWithPattern(parts[1]);
}

bool OVSXPathPattern::matches(std::string_view text) const {
    if (!first_ || !second_) return false;
    const auto parts = ovsSplitAmp(text);
    // Each half must match in full: the pattern "A_B&0_1" accepts "A_B&0_1" but not "A_B_C&0_1".
    return parts.size() >= 2 && first_->kvMatchesWholeString(parts[0]) && second_->kvMatchesWholeString(parts[1]);
}

std::string ovs_schemeHost(std::string_view scheme) {
    static const NSCharacterSet allowed = [] {
        NSCharacterSet set = NSCharacterSet::URLQueryAllowedCharacterSet();
        // "#" stays unescaped so that it still starts the fragment, and "%" so that escapes
        // already present are not escaped twice, as "%20" would become "%2520".
        set.addCharactersInString("#%");
        return set;
    }();
    auto url = NSURL::URLWithString(stringByAddingPercentEncodingWithAllowedCharacters(scheme, allowed));
    return url ? url->host() : std::string();
}
