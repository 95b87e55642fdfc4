/*
 * Builds cookies from property maps or Set-Cookie text, tests them against request URLs and writes
 * the Cookie field. Both builders leave the domain in one of two forms that the later checks rely
 * on: without a leading dot the host must be equal, with one its subdomains match too. A response
 * field is first cut into single cookies, and each piece goes through the same parser as one line.
 * Expiry is kept as wall time in seconds, and having none marks a session cookie.
 */
#include "Net/NSHTTPCookie.h"

#include <arpa/inet.h>

#include <algorithm>
#include <any>
#include <cstdlib>

#include "Dispatch/Dispatch.h"  // KVClock

namespace {

std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// inet_pton returns 1 only for a well-formed address; 16 bytes hold the larger of the two forms,
// IPv6.
bool isIPAddress(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// RFC 6265 5.1.3: host equals domain, or ends with "." + domain and is a name.
bool domainMatches(const std::string& host, const std::string& domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.' &&
           !isIPAddress(host);
}

// RFC 6265 5.1.4: the directory of the request path.
std::string defaultPath(const NSURL& url) {
    std::string path = url.percentEncodedPath();
    if (path.empty() || path[0] != '/') return "/";
    // The last segment is dropped with its slash: "/a/b" gives "/a", "/a/" gives "/a", and "/a"
    // gives "/".
    size_t last = path.rfind('/');
    return last == 0 ? "/" : path.substr(0, last);
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (requestPath == cookiePath) return true;
    // A prefix counts only at a segment border: "/docs" covers "/docs/x" but not "/docsearch". As
    // equal paths returned above, the request path is longer here and the index is valid.
    return requestPath.starts_with(cookiePath) && (cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/');
}

// Reads a property held as std::string or const char*. A missing key, a null pointer or another
// type gives nullopt, so callers treat these alike.
std::optional<std::string> stringValue(const UserInfo& properties, const std::string& key) {
    auto it = properties.find(key);
    if (it == properties.end()) return std::nullopt;
    if (auto* s = std::any_cast<std::string>(&it->second)) return *s;
    if (auto* c = std::any_cast<const char*>(&it->second); c && *c) return std::string(*c);
    return std::nullopt;
}

// Accepts a bool, or the text "true" in whatever case; other values count as false.
bool flagValue(const UserInfo& properties, const std::string& key) {
    auto it = properties.find(key);
    if (it == properties.end()) return false;
    if (auto* b = std::any_cast<bool>(&it->second)) return *b;
    if (auto s = stringValue(properties, key)) return lower(*s) == "true";
    return false;
}

}  // namespace

std::optional<NSHTTPCookie> NSHTTPCookie::cookieWithProperties(const UserInfo& properties) {
    auto name = stringValue(properties, NSHTTPCookieName);
    auto value = stringValue(properties, NSHTTPCookieValue);
    if (!name || name->empty() || !value) return std::nullopt;
    NSHTTPCookie cookie;
    cookie.name_ = *name;
    cookie.value_ = *value;
    // A given domain is kept in the form it has, so "example.com" stays host-only and
    // ".example.com" covers subdomains. The origin URL is consulted only when the domain is
    // missing or empty.
    if (auto domain = stringValue(properties, NSHTTPCookieDomain); domain && !domain->empty()) {
        cookie.domain_ = lower(*domain);
    } else {
        std::shared_ptr<NSURL> origin;
        if (auto it = properties.find(NSHTTPCookieOriginURL); it != properties.end()) {
            if (auto* u = std::any_cast<std::shared_ptr<NSURL>>(&it->second)) origin = *u;
        }
        if (!origin) {
            if (auto s = stringValue(properties, NSHTTPCookieOriginURL)) origin = NSURL::URLWithString(*s);
        }
        if (!origin || origin->host().empty()) return std::nullopt;
        cookie.domain_ = lower(origin->host());
    }
    if (auto path = stringValue(properties, NSHTTPCookiePath); path && !path->empty()) cookie.path_ = *path;
    // Discard skips both expiry properties, which leaves a session cookie. Otherwise Max-Age wins
    // over Expires: "60" at wall time 1000 expires at 1060.
    if (!flagValue(properties, NSHTTPCookieDiscard)) {
        if (auto maxAge = stringValue(properties, NSHTTPCookieMaximumAge)) {
            cookie.expires_ = KVClock::wallNow() + std::atof(maxAge->c_str());
        } else if (auto it = properties.find(NSHTTPCookieExpires); it != properties.end()) {
            if (auto* d = std::any_cast<double>(&it->second)) {
                cookie.expires_ = *d;
            } else if (auto s = stringValue(properties, NSHTTPCookieExpires)) {
                // A date that can't be parsed yields no expiry, so the cookie lasts for the
                // session.
                cookie.expires_ = KVParseHTTPDate(*s);
            }
        }
    }
    cookie.secure_ = flagValue(properties, NSHTTPCookieSecure);
    return cookie;
}

std::optional<NSHTTPCookie> NSHTTPCookie::cookieWithSetCookieHeader(const std::string& line, const NSURL& url) {
    std::string host = lower(url.host());
    if (host.empty()) return std::nullopt;
    size_t semi = line.find(';');
    std::string pair = line.substr(0, semi);
    // Only the first "=" separates name from value, so "a=b=c" is the cookie a with the value
    // "b=c".
    size_t eq = pair.find('=');
    if (eq == std::string::npos) return std::nullopt;
    NSHTTPCookie cookie;
    cookie.name_ = trim(pair.substr(0, eq));
    cookie.value_ = trim(pair.substr(eq + 1));
    if (cookie.name_.empty()) return std::nullopt;
    // Defaults for a line without Domain or Path: host-only, and the directory of the request
    // path. The attributes below may replace them.
    cookie.domain_ = host;
    cookie.path_ = defaultPath(url);

    std::optional<double> expires, maxAge;
    while (semi != std::string::npos) {
        size_t start = semi + 1;
        // Moved on before the attribute is read, so a "continue" below still goes to the next
        // attribute. With no further ";" the current one is the last.
        semi = line.find(';', start);
        std::string attr = line.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        size_t aeq = attr.find('=');
        std::string key = lower(trim(attr.substr(0, aeq)));
        std::string val = aeq == std::string::npos ? "" : trim(attr.substr(aeq + 1));
        if (key == "expires") {
            if (auto t = KVParseHTTPDate(val)) expires = *t;
        } else if (key == "max-age") {
            char* end = nullptr;
            long long secs = std::strtoll(val.c_str(), &end, 10);
            // The whole value must be a number: "60x" and an empty value are ignored, leaving an
            // earlier lifetime in force. Zero or less becomes time 0, long past, which makes the
            // cookie jar remove its stored twin.
            if (!val.empty() && end && *end == '\0')
                maxAge = secs <= 0 ? 0.0 : KVClock::wallNow() + static_cast<double>(secs);
        } else if (key == "domain") {
            std::string domain = lower(val);
            // A leading dot makes no difference: "example.com" and ".example.com" both end as
            // ".example.com", the form that includes subdomains.
            if (domain.starts_with('.')) domain.erase(0, 1);
            if (domain.empty()) continue;
            if (!domainMatches(host, domain)) return std::nullopt;  // a site may not set cookies for others
            cookie.domain_ = "." + domain;
        } else if (key == "path") {
            // A path that doesn't start with "/" is ignored, and the path set so far stays.
            if (val.starts_with('/')) cookie.path_ = val;
        } else if (key == "secure") {
            cookie.secure_ = true;
        } else if (key == "httponly") {
            cookie.httpOnly_ = true;
        }
    }
    // Decided after the loop so that Max-Age beats Expires whichever comes first in the line.
    cookie.expires_ = maxAge ? maxAge : expires;
    return cookie;
}

std::vector<NSHTTPCookie> NSHTTPCookie::cookiesWithResponseHeaderFields(const HTTPHeaderFields& fields,
                                                                        const NSURL& url) {
    std::vector<NSHTTPCookie> cookies;
    auto it = fields.find("Set-Cookie");
    if (it == fields.end()) return cookies;
    // Set-Cookie fields joined with ", " are split where a comma is followed
    // by "name=" (the comma inside an Expires date is followed by a day).
    const std::string& joined = it->second;
    size_t begin = 0;
    // Runs one step past the last character, where the end of the text closes the final cookie.
    for (size_t i = 0; i <= joined.size(); ++i) {
        bool split = i == joined.size();
        if (!split && joined[i] == ',') {
            size_t j = i + 1;
            while (j < joined.size() && joined[j] == ' ') ++j;
            size_t k = j;
            while (k < joined.size() && joined[k] != '=' && joined[k] != ';' && joined[k] != ',' && joined[k] != ' ')
                ++k;
            // In "a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT, b=2" the first comma is followed by
            // "21" and a space, so it stays; the second is followed by "b=" and splits.
            split = k > j && k < joined.size() && joined[k] == '=';
        }
        if (!split) continue;
        // A piece that is malformed or refused is skipped without losing the cookies after it.
        if (auto cookie = cookieWithSetCookieHeader(trim(std::string_view(joined).substr(begin, i - begin)), url)) {
            cookies.push_back(*cookie);
        }
        begin = i + 1;
    }
    return cookies;
}

// Keeps the order given, so the caller decides it; cookiesForURL already sorts for this.
HTTPHeaderFields NSHTTPCookie::requestHeaderFieldsWithCookies(const std::vector<NSHTTPCookie>& cookies) {
    if (cookies.empty()) return {};
    std::string value;
    for (const auto& c : cookies) {
        if (!value.empty()) value += "; ";
        value += c.name() + "=" + c.value();
    }
    return {{"Cookie", value}};
}

bool NSHTTPCookie::matchesURL(const NSURL& url, double now) const {
    if (isExpired(now)) return false;
    std::string host = lower(url.host());
    if (domain_.starts_with('.')) {
        if (!domainMatches(host, domain_.substr(1))) return false;
    } else if (host != domain_) {
        return false;
    }
    std::string path = url.percentEncodedPath();
    // A URL without a path asks for "/", which must still match a cookie whose path is "/".
    if (path.empty()) path = "/";
    if (!pathMatches(path, path_)) return false;
    return !secure_ || lower(url.scheme()) == "https";
}

// Identity, not full equality: value, expiry and flags are left out, which lets the cookie jar
// find the cookie a new one replaces. Host-only "example.com" and ".example.com" are different
// cookies.
bool NSHTTPCookie::operator==(const NSHTTPCookie& other) const {
    return name_ == other.name_ && KVEqualsIgnoringCase(domain_, other.domain_) && path_ == other.path_;
}

// The domain half of matchesURL alone: a cookie may be stored from a URL whose path or scheme it
// would not be sent to.
bool NSHTTPCookie::coversHost(const NSURL& url) const {
    std::string host = lower(url.host());
    return domain_.starts_with('.') ? domainMatches(host, domain_.substr(1)) : host == domain_;
}
