/*
 * Reads HTTP dates through libcurl's parser and writes them in the fixed GMT form, dropping any
 * fraction of a second.
 */
#include "Net/KVHTTPHeaders.h"

#include <curl/curl.h>

#include <ctime>

std::optional<double> KVParseHTTPDate(const std::string& text) {
    if (text.empty()) return std::nullopt;
    time_t t = curl_getdate(text.c_str(), nullptr);
    if (t == static_cast<time_t>(-1)) return std::nullopt;
    return static_cast<double>(t);
}

std::string KVFormatHTTPDate(double secondsSince1970) {
    time_t t = static_cast<time_t>(secondsSince1970);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Fixed English names, because strftime would take them from the current locale while HTTP
    // dates are English everywhere.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}
