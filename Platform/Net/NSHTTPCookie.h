// Cookies (RFC 6265).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Net/KVHTTPHeaders.h"
#include "Foundation/NSError.h"  // UserInfo
#include "Foundation/NSURL.h"
#include "Runtime/Runtime.h"

// Keys of cookieWithProperties. Values are std::string (const char* also
// accepted), except: NSHTTPCookieExpires a double (seconds since 1970) or an
// HTTP date string; NSHTTPCookieOriginURL a std::shared_ptr<NSURL> or a
// string; NSHTTPCookieSecure and NSHTTPCookieDiscard a bool or "TRUE".
inline const std::string NSHTTPCookieName = "Name";
inline const std::string NSHTTPCookieValue = "Value";
inline const std::string NSHTTPCookieDomain = "Domain";
inline const std::string NSHTTPCookiePath = "Path";
inline const std::string NSHTTPCookieExpires = "Expires";
inline const std::string NSHTTPCookieMaximumAge = "Max-Age";
inline const std::string NSHTTPCookieSecure = "Secure";
inline const std::string NSHTTPCookieDiscard = "Discard";
inline const std::string NSHTTPCookieOriginURL = "OriginURL";

// A cookie. Immutable value; cookies are equal when name, domain and path are.
class NSHTTPCookie {
public:
    // nullopt without a name, a value, or a domain (given or from the origin URL).
    static std::optional<NSHTTPCookie> cookieWithProperties(const UserInfo& properties);

    // The cookies of the Set-Cookie field(s) of a response from url. Repeated
    // Set-Cookie fields joined with ", " are split again. Cookies whose Domain
    // does not cover the URL's host are dropped.
    static std::vector<NSHTTPCookie> cookiesWithResponseHeaderFields(const HTTPHeaderFields& fields, const NSURL& url);
    // One cookie from one Set-Cookie value received from url; nullopt when
    // the line is malformed or its Domain does not cover the host.
    static std::optional<NSHTTPCookie> cookieWithSetCookieHeader(const std::string& line, const NSURL& url);
    // {"Cookie": "a=1; b=2"}; empty for no cookies.
    static HTTPHeaderFields requestHeaderFieldsWithCookies(const std::vector<NSHTTPCookie>& cookies);

    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }
    // "example.com" for a host-only cookie, ".example.com" for a cookie that
    // also covers subdomains (as the platform shows them).
    const std::string& domain() const { return domain_; }
    const std::string& path() const { return path_; }
    // Seconds since 1970; nullopt for a session cookie.
    std::optional<double> expiresDate() const { return expires_; }
    bool isSessionOnly() const { return !expires_.has_value(); }
    bool isSecure() const { return secure_; }
    bool isHTTPOnly() const { return httpOnly_; }

    // Whether the cookie goes with a request to url at wall time `now`.
    bool matchesURL(const NSURL& url, double now) const;
    bool isExpired(double now) const { return expires_ && *expires_ <= now; }

    bool operator==(const NSHTTPCookie& other) const;

private:
    NSHTTPCookie() = default;
    std::string name_, value_, domain_, path_ = "/";
    std::optional<double> expires_;
    bool secure_ = false;
    bool httpOnly_ = false;
    uint64_t sequence_ = 0;  // storage order, kept when the cookie is replaced
    // Whether the cookie's domain covers url's host (the storage's check).
    bool coversHost(const NSURL& url) const;
    friend class NSHTTPCookieStorage;
};
