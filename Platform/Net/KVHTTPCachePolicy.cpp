/*
 * Works out, from header text alone, how long an HTTP response stays fresh, how old it already was
 * on arrival, whether a stored one fits a new request, and which header lines are stored or
 * refreshed. The functions keep no state between calls; beyond their arguments they read only the
 * clock, to place two-digit years. Header values pass through small parsers that give nullopt for
 * malformed text, and the caller decides what that means: a bad max-age counts as expired, a bad
 * Age as absent. freshnessLifetime and correctedInitialAge both give seconds, so the two can be
 * compared. varyFields and varyMatches form a pair and must go on normalising values in the same
 * way.
 */
#include "Net/KVHTTPCachePolicy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

#include "Dispatch/KVClock.h"
#include "Foundation/NSString.h"

namespace kvhttpcache {

namespace {

bool isOWS(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimOWS(std::string_view s) {
    while (!s.empty() && isOWS(s.front())) s.remove_prefix(1);
    while (!s.empty() && isOWS(s.back())) s.remove_suffix(1);
    return s;
}

// Every value of the field in the lines, in order.
std::vector<std::string> values(const NSHTTPURLResponse::HeaderLines& lines, std::string_view name) {
    std::vector<std::string> out;
    for (const auto& [n, v] : lines) {
        if (KVEqualsIgnoringCase(n, name)) out.push_back(v);
    }
    return out;
}

// The comma-separated tokens of list fields (Connection, Vary), lower-cased.
std::vector<std::string> listTokens(const std::vector<std::string>& fieldValues) {
    // Empty items are dropped, so "a, ,B" gives "a" and "b". Callers compare the result with ==,
    // which relies on the lower-casing here.
    std::vector<std::string> out;
    for (const std::string& v : fieldValues) {
        size_t pos = 0;
        // The <= is safe for an empty value: find gives npos, comma becomes size(), and pos then
        // moves past the end, so the loop finishes after one round.
        while (pos <= v.size()) {
            size_t comma = v.find(',', pos);
            if (comma == std::string::npos) comma = v.size();
            std::string_view item = trimOWS(std::string_view(v).substr(pos, comma - pos));
            if (!item.empty()) out.push_back(NSStringLowercase(item));
            pos = comma + 1;
        }
    }
    return out;
}

// An empty slot takes v as it is; after that only a smaller v replaces it.
void keepSmallest(std::optional<int64_t>& slot, int64_t v) {
    slot = slot ? std::min(*slot, v) : v;
}

}  // namespace

// Splits by hand rather than at each comma, because a quoted value may hold commas: private="a,
// b", max-age=60 gives two directives, not three. A name without "=" leaves value unset, while
// "max-age=" sets it to an empty string; parseCacheControl tells the two apart for max-stale. A
// quote that is never closed takes the rest of the text as its value.
std::vector<Directive> splitDirectives(std::string_view s) {
    std::vector<Directive> out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        while (i < n && (isOWS(s[i]) || s[i] == ',')) ++i;
        if (i >= n) break;
        size_t nameStart = i;
        while (i < n && s[i] != '=' && s[i] != ',') ++i;
        Directive d;
        d.name = NSStringLowercase(trimOWS(s.substr(nameStart, i - nameStart)));
        if (i < n && s[i] == '=') {
            ++i;
            while (i < n && isOWS(s[i])) ++i;
            std::string value;
            if (i < n && s[i] == '"') {
                ++i;
                while (i < n && s[i] != '"') {
                    // A backslash makes the next character literal, so \" does not end the string.
                    // A backslash that is the last character of the text stays in the value.
                    if (s[i] == '\\' && i + 1 < n) ++i;
                    value += s[i++];
                }
                if (i < n) ++i;  // the closing quote
                // Anything after the quoted string up to the comma is junk:
                // skipped with it.
                while (i < n && s[i] != ',') ++i;
            } else {
                size_t valueStart = i;
                while (i < n && s[i] != ',') ++i;
                value = std::string(trimOWS(s.substr(valueStart, i - valueStart)));
            }
            d.value = std::move(value);
        }
        // Text such as "=5" has no name and is dropped.
        if (!d.name.empty()) out.push_back(std::move(d));
    }
    return out;
}

// Accepts digits only: a sign, a space, a fraction or empty text gives nullopt. Numbers too large
// to matter are capped at kDeltaSecondsInfinity, not refused.
std::optional<int64_t> parseDeltaSeconds(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Once v reaches the cap it stops growing, which keeps a long run of digits from
        // overflowing int64_t. The loop still goes on, so that a bad character later in the text
        // is noticed.
        if (v < kDeltaSecondsInfinity) v = v * 10 + (c - '0');
    }
    return std::min(v, kDeltaSecondsInfinity);
}

// Combines all lines of the field into one result. Where a directive is repeated the stricter
// value wins: "max-age=600, max-age=60" gives 60, and min-fresh keeps the largest. Unknown
// directives are skipped, and arguments to no-cache or private are ignored, so the plain and the
// qualified form set the same flag.
CacheControl parseCacheControl(const std::vector<std::string>& fieldValues) {
    CacheControl cc;
    for (const std::string& line : fieldValues) {
        for (const Directive& d : splitDirectives(line)) {
            auto seconds = d.value ? parseDeltaSeconds(*d.value) : std::nullopt;
            if (d.name == "max-age") {
                keepSmallest(cc.maxAge, seconds.value_or(0));  // invalid: already expired
            } else if (d.name == "min-fresh") {
                if (seconds) cc.minFresh = std::max(cc.minFresh.value_or(0), *seconds);
            } else if (d.name == "max-stale") {
                // Without a value, max-stale accepts any staleness. One with a malformed value
                // must not be read that way, so it is ignored.
                if (!d.value) {
                    cc.maxStaleAny = true;
                } else if (seconds) {
                    keepSmallest(cc.maxStale, *seconds);
                }
            } else if (d.name == "no-cache") {
                cc.noCache = true;
            } else if (d.name == "no-store") {
                cc.noStore = true;
            } else if (d.name == "must-revalidate") {
                cc.mustRevalidate = true;
            } else if (d.name == "only-if-cached") {
                cc.onlyIfCached = true;
            } else if (d.name == "private") {
                cc.isPrivate = true;
            } else if (d.name == "public") {
                cc.isPublic = true;
            }
        }
    }
    // A bounded max-stale beside an unbounded one: the bound holds.
    if (cc.maxStale) cc.maxStaleAny = false;
    return cc;
}

CacheControl requestDirectives(const HTTPHeaderFields& fields) {
    if (auto it = fields.find("Cache-Control"); it != fields.end()) return parseCacheControl({it->second});
    CacheControl cc;
    if (auto it = fields.find("Pragma"); it != fields.end()) {
        for (const Directive& d : splitDirectives(it->second)) {
            if (d.name == "no-cache") cc.noCache = true;
        }
    }
    return cc;
}

namespace {

// The match is case-sensitive. The -1 for an unknown name is passed on to toSeconds, which refuses
// it.
int monthIndex(std::string_view m) {
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t i = 0; i < kMonths.size(); ++i) {
        if (m == kMonths[i]) return static_cast<int>(i);
    }
    return -1;
}

// Needs exactly count digits. out may hold a partial number after a failure, so callers use it
// only when this returns true.
bool digits(std::string_view s, size_t count, int& out) {
    if (s.size() != count) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// Second 60 is let through for leap seconds; toSeconds then brings it down to 59.
bool parseTime(std::string_view s, int& h, int& m, int& sec) {
    return s.size() == 8 && s[2] == ':' && s[5] == ':' && digits(s.substr(0, 2), 2, h) &&
           digits(s.substr(3, 2), 2, m) && digits(s.substr(6, 2), 2, sec) && h < 24 && m < 60 && sec < 61;
}

// The parts between single spaces, as the date forms write them: two
// spaces in a row leave an empty part, which no form has (but asctime's
// padded day, "Nov  6").
std::vector<std::string_view> parts(std::string_view s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // Running up to and including s.size() closes the last part. Empty text therefore gives one
    // empty part, which parseHTTPDate refuses.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == ' ') {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// month counts from 0, so 1 is February. The caller must have ruled out -1 before the table is
// read.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : kDays[month];
}

std::optional<double> toSeconds(int year, int month, int day, int h, int m, int s) {
    // The month is tested first because daysInMonth indexes a table with it. The day must be
    // checked here since timegm would not fail on 31 February but roll it over into March.
    if (month < 0 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = std::min(s, 59);
    // timegm reads the fields as UTC; mktime would shift the result by the machine's time zone.
    return static_cast<double>(timegm(&tm));
}

}  // namespace

// Tells the three date forms apart by the number of parts and then parses each strictly; anything
// else gives nullopt. The weekday is checked for its shape at most, not against the date.
std::optional<double> parseHTTPDate(std::string_view text) {
    text = trimOWS(text);
    auto w = parts(text);
    // asctime pads a one-digit day with a space: "Nov  6" is the day " 6".
    const bool padded = w.size() == 6 && w[2].empty() && w[3].size() == 1;
    // "Sun Nov  6 08:49:37 1994" splits into six parts, the third one empty. Removing it leaves
    // the five parts of the asctime branch and lets the check for empty parts below pass.
    if (padded) w.erase(w.begin() + 2);
    if (std::any_of(w.begin(), w.end(), [](std::string_view p) { return p.empty(); })) return std::nullopt;
    int day = 0, year = 0, h = 0, m = 0, s = 0;
    if (w.size() == 6 && w[0].size() == 4 && w[0][3] == ',' && w[5] == "GMT") {
        // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
        if (!digits(w[1], 2, day) || !digits(w[3], 4, year) || !parseTime(w[4], h, m, s)) return std::nullopt;
        return toSeconds(year, monthIndex(w[2]), day, h, m, s);
    }
    if (w.size() == 4 && !w[0].empty() && w[0].back() == ',' && w[3] == "GMT") {
        // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT; a two-digit year more
        // than 50 years ahead is in the past century.
        std::string_view d = w[1];
        if (d.size() != 9 || d[2] != '-' || d[6] != '-' || !digits(d.substr(0, 2), 2, day) ||
            !digits(d.substr(7, 2), 2, year) || !parseTime(w[2], h, m, s)) {
            return std::nullopt;
        }
        // The year now, from the platform's clock like every other time.
        std::time_t now = static_cast<std::time_t>(KVClock::wallNow());
        std::tm nowTm{};
        gmtime_r(&now, &nowTm);
        const int thisYear = nowTm.tm_year + 1900;
        // Starts in the current century. With 2025 as this year, 94 becomes 2094, which is past
        // 2075 and so turns into 1994; 75 becomes 2075 and stays.
        year += thisYear / 100 * 100;
        if (year > thisYear + 50) year -= 100;
        return toSeconds(year, monthIndex(d.substr(3, 3)), day, h, m, s);
    }
    if (w.size() == 5 && w[0].size() == 3) {
        // asctime: Sun Nov  6 08:49:37 1994 (a two-digit day after one space)
        if (!digits(w[2], padded ? 1 : 2, day) || !parseTime(w[3], h, m, s) || !digits(w[4], 4, year)) {
            return std::nullopt;
        }
        return toSeconds(year, monthIndex(w[1]), day, h, m, s);
    }
    return std::nullopt;
}

// Statuses for which freshnessLifetime may estimate a lifetime from Last-Modified. Any other
// status needs max-age or Expires to be fresh at all.
bool isHeuristicallyCacheable(long status) {
    switch (status) {
        case 200:
        case 203:
        case 204:
        case 206:
        case 300:
        case 301:
        case 308:
        case 404:
        case 405:
        case 410:
        case 414:
        case 501:
            return true;
        default:
            return false;
    }
}

namespace {

// Gives the first matching line only; fields that may be spread over several lines go through
// values instead.
std::optional<std::string> field(const NSHTTPURLResponse& r, std::string_view name) {
    for (const auto& [n, v] : r.headerLines()) {
        if (KVEqualsIgnoringCase(n, name)) return v;
    }
    return std::nullopt;
}

}  // namespace

// The presence of Expires is enough, even when its date cannot be parsed: freshnessLifetime then
// gives 0 and makes no estimate.
bool hasExplicitLifetime(const NSHTTPURLResponse& response, const CacheControl& cacheControl) {
    return cacheControl.maxAge.has_value() || field(response, "Expires").has_value();
}

// Takes the first source present: max-age, then Expires, then an estimate. Directives such as
// no-cache do not change the result, so a caller has to look at them separately.
double freshnessLifetime(const NSHTTPURLResponse& response, double responseTime) {
    const CacheControl cc = parseCacheControl(values(response.headerLines(), "Cache-Control"));
    if (cc.maxAge) return static_cast<double>(*cc.maxAge);
    const auto dateText = field(response, "Date");
    // Expires is measured against the server's own Date, so a wrong server clock cancels out. The
    // time of arrival stands in when Date is missing or malformed.
    const double date = dateText ? parseHTTPDate(*dateText).value_or(responseTime) : responseTime;
    if (auto expires = field(response, "Expires")) {
        auto when = parseHTTPDate(*expires);
        return when ? std::max(0.0, *when - date) : 0.0;  // an invalid Expires is in the past
    }
    if (!isHeuristicallyCacheable(response.statusCode())) return 0;
    if (auto modifiedText = field(response, "Last-Modified")) {
        // The estimate is a tenth of the time since the last change: a document modified 10 days
        // before Date stays fresh for one day. A modification time at or after Date gives no
        // estimate.
        if (auto modified = parseHTTPDate(*modifiedText); modified && *modified < date) return (date - *modified) / 10;
    }
    return 0;
}

// Takes the larger of two estimates, in seconds. With Date at 100, the request sent at 103, the
// response received at 105 and Age 10, the apparent age is 5 and the reported one 10 + 2, so the
// result is 12. Clocks that disagree cannot make either part negative.
double correctedInitialAge(const NSHTTPURLResponse& response, double requestTime, double responseTime) {
    double apparent = 0;
    if (auto dateText = field(response, "Date")) {
        if (auto date = parseHTTPDate(*dateText)) apparent = std::max(0.0, responseTime - *date);
    }
    double ageValue = 0;
    if (auto age = field(response, "Age")) {
        // Several Age values or an invalid one: an invalid one is ignored.
        std::string_view first = trimOWS(std::string_view(*age).substr(0, age->find(',')));
        if (auto seconds = parseDeltaSeconds(first)) ageValue = static_cast<double>(*seconds);
    }
    const double delay = std::max(0.0, responseTime - requestTime);
    return std::max(apparent, ageValue + delay);
}

// Brings values that differ only in spacing to one form: "gzip ,  br" becomes "gzip,br", and a run
// of blanks inside an item becomes one space. Letter case and the order of items still count.
std::string normaliseFieldValue(std::string_view value) {
    std::string out;
    bool pendingSpace = false;
    for (char c : trimOWS(value)) {
        if (isOWS(c)) {
            pendingSpace = true;
            continue;
        }
        if (c == ',') {
            out += ',';
            pendingSpace = false;
            continue;
        }
        // A blank is written only once the next character is known, so that none ends up before or
        // after a comma.
        if (pendingSpace && !out.empty() && out.back() != ',') out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

// Records the request values a stored response depends on. nullopt as a whole means "Vary: *",
// which no later request can match; an empty list means that there is no Vary and every request
// matches.
std::optional<NSCachedURLResponse::VaryFields> varyFields(const NSHTTPURLResponse& response,
                                                          const HTTPHeaderFields& requestFields) {
    NSCachedURLResponse::VaryFields out;
    for (const std::string& name : listTokens(values(response.headerLines(), "Vary"))) {
        if (name == "*") return std::nullopt;
        if (std::any_of(out.begin(), out.end(), [&](const auto& f) { return f.first == name; })) continue;
        auto it = requestFields.find(name);
        // An absent field is stored as nullopt, distinct from a field present with an empty value;
        // varyMatches treats the two as different.
        out.emplace_back(name, it == requestFields.end() ? std::nullopt
                                                         : std::optional<std::string>(normaliseFieldValue(it->second)));
    }
    return out;
}

bool varyMatches(const NSCachedURLResponse::VaryFields& stored, const HTTPHeaderFields& requestFields) {
    for (const auto& [name, value] : stored) {
        if (name == "*") return false;
        auto it = requestFields.find(name);
        if (it == requestFields.end()) {
            if (value) return false;
        } else if (!value || normaliseFieldValue(it->second) != *value) {
            return false;
        }
    }
    return true;
}

// namedByConnection must be lower-cased already, as listTokens leaves it; only name is converted
// here.
bool isHopByHop(std::string_view name, const std::vector<std::string>& namedByConnection) {
    static constexpr std::array<std::string_view, 7> kFixed = {"connection", "keep-alive", "transfer-encoding", "te",
                                                               "trailer",    "upgrade",    "proxy-connection"};
    const std::string n = NSStringLowercase(name);
    if (std::find(kFixed.begin(), kFixed.end(), n) != kFixed.end()) return true;
    if (n.starts_with("proxy-")) return true;
    return std::find(namedByConnection.begin(), namedByConnection.end(), n) != namedByConnection.end();
}

// Also drops the fields that Connection names: with "Connection: close, X-Trace", both the
// Connection and the X-Trace lines go. The order of the rest is kept.
NSHTTPURLResponse::HeaderLines storableHeaderLines(const NSHTTPURLResponse::HeaderLines& lines) {
    const auto named = listTokens(values(lines, "Connection"));
    NSHTTPURLResponse::HeaderLines out;
    out.reserve(lines.size());
    for (const auto& line : lines) {
        if (!isHopByHop(line.first, named)) out.push_back(line);
    }
    return out;
}

NSHTTPURLResponse::HeaderLines mergeNotModified(const NSHTTPURLResponse::HeaderLines& stored,
                                                const NSHTTPURLResponse::HeaderLines& notModified) {
    // These describe the body that came with the stored response. That body is kept, so its own
    // values must stay rather than those of the 304.
    static constexpr std::array<std::string_view, 4> kFraming = {"content-length", "content-encoding", "content-range",
                                                                 "transfer-encoding"};
    const auto named = listTokens(values(notModified, "Connection"));
    NSHTTPURLResponse::HeaderLines updates;
    for (const auto& line : notModified) {
        const std::string n = NSStringLowercase(line.first);
        if (isHopByHop(n, named) || std::find(kFraming.begin(), kFraming.end(), n) != kFraming.end()) continue;
        updates.push_back(line);
    }
    // Replacement is by name, not line by line: one new line for a field removes every stored line
    // of that field, and several new lines are all added. Untouched stored lines come first, then
    // the updates.
    NSHTTPURLResponse::HeaderLines out;
    for (const auto& line : stored) {
        bool replaced = std::any_of(updates.begin(), updates.end(),
                                    [&](const auto& u) { return KVEqualsIgnoringCase(u.first, line.first); });
        if (!replaced) out.push_back(line);
    }
    out.insert(out.end(), updates.begin(), updates.end());
    return out;
}

}  // namespace kvhttpcache
