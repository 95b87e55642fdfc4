// Header-field maps whose names compare without regard to case, as HTTP
// field names do, and the HTTP date format.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct KVCaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    }
};

// Field name -> value. Lookups (find, count, operator[]) ignore case; the
// name keeps the case it was first stored with.
using HTTPHeaderFields = std::map<std::string, std::string, KVCaseInsensitiveLess>;

inline bool KVEqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Seconds since 1970 of an HTTP date (RFC 7231 IMF-fixdate, the obsolete
// RFC 850 and asctime forms, and the cookie date variants); nullopt when the
// text is not such a date.
std::optional<double> KVParseHTTPDate(const std::string& text);
// "Sun, 06 Nov 1994 08:49:37 GMT" for a time in seconds since 1970.
std::string KVFormatHTTPDate(double secondsSince1970);
