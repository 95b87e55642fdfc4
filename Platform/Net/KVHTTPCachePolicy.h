// The rules of a private HTTP cache, as free functions over header fields:
// the Cache-Control and date grammars, freshness and age, Vary, the fields a
// cache never keeps and the merge of a 304 into a stored answer. The URL
// cache and the session decide with these; nothing here keeps state.
//
// Parsing is strict where a lax reading would serve something stale:
// - Cache-Control elements are split at commas outside quoted strings, so
//   `ext="max-age=3600", max-age=1` has one max-age, 1. Names ignore case.
// - delta-seconds are digits only (a quoted "5" counts as 5); a value of
//   2^31 or more is 2^31 ("infinity"); any other value (-1, 1.5, "", abc) is
//   invalid, and an invalid lifetime counts as already expired.
// - A directive given twice counts at its most restrictive: the smallest
//   max-age / max-stale, the largest min-fresh.
// - Dates are the three forms HTTP allows (IMF-fixdate, RFC 850, asctime),
//   GMT only, one space between parts (asctime's padded day aside); anything
//   else is no date (an invalid Expires is in the past).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Net/KVHTTPHeaders.h"
#include "Net/NSCachedURLResponse.h"
#include "Net/NSHTTPURLResponse.h"

namespace kvhttpcache {

inline constexpr int64_t kDeltaSecondsInfinity = int64_t{1} << 31;

// One Cache-Control element: name lower-cased, value unquoted (nullopt when
// the element has no "=").
struct Directive {
    std::string name;
    std::optional<std::string> value;
};
std::vector<Directive> splitDirectives(std::string_view fieldValue);

// digits only, saturating at kDeltaSecondsInfinity; nullopt when invalid.
std::optional<int64_t> parseDeltaSeconds(std::string_view text);

struct CacheControl {
    std::optional<int64_t> maxAge;  // invalid values read as 0
    std::optional<int64_t> minFresh;
    std::optional<int64_t> maxStale;  // with a value
    bool maxStaleAny = false;         // without one
    bool noCache = false;             // also the qualified form no-cache="field"
    bool noStore = false;
    bool mustRevalidate = false;  // proxy-revalidate is for shared caches: ignored
    bool onlyIfCached = false;
    bool isPrivate = false;
    bool isPublic = false;
};
// Every Cache-Control line of a message, in order.
CacheControl parseCacheControl(const std::vector<std::string>& fieldValues);
// A request's directives: Cache-Control, or Pragma: no-cache when the
// request has no Cache-Control field.
CacheControl requestDirectives(const HTTPHeaderFields& requestFields);

// Seconds since 1970 of an HTTP date in one of its three forms.
std::optional<double> parseHTTPDate(std::string_view text);

// Statuses a cache may keep and give a heuristic lifetime without being told.
bool isHeuristicallyCacheable(long status);

// The answer's freshness lifetime in seconds (§4.2.1: max-age, else Expires
// minus Date; s-maxage is for shared caches and ignored), else the heuristic
// one (a tenth of Date minus Last-Modified) for a status cacheable by default;
// 0 when neither applies.
double freshnessLifetime(const NSHTTPURLResponse& response, double responseTime);
// Whether the answer says how long it lives (max-age or Expires, valid or
// not); cacheControl: its Cache-Control, as parseCacheControl reads it.
bool hasExplicitLifetime(const NSHTTPURLResponse& response, const CacheControl& cacheControl);

// The age the answer already had when it arrived (§4.2.3: the larger of
// its apparent age by Date and its Age field plus the response delay).
double correctedInitialAge(const NSHTTPURLResponse& response, double requestTime, double responseTime);

// The request field values an answer's Vary names, each normalised (field
// lines joined, whitespace around commas and at the ends dropped, names
// lower-cased); nullopt for a value the request does not carry. The whole
// result is nullopt for `Vary: *`, which no request matches.
std::optional<NSCachedURLResponse::VaryFields> varyFields(const NSHTTPURLResponse& response,
                                                          const HTTPHeaderFields& requestFields);
bool varyMatches(const NSCachedURLResponse::VaryFields& stored, const HTTPHeaderFields& requestFields);
std::string normaliseFieldValue(std::string_view value);

// Connection and the fields it names, Keep-Alive, Transfer-Encoding, TE,
// Trailer, Upgrade and the Proxy-* fields: they describe one connection and
// are never stored or replayed.
bool isHopByHop(std::string_view name, const std::vector<std::string>& namedByConnection);
NSHTTPURLResponse::HeaderLines storableHeaderLines(const NSHTTPURLResponse::HeaderLines& lines);

// The stored fields updated by a 304 (§4.3.4): every field the 304 carries
// replaces the stored field of that name, except those that frame the
// stored body (Content-Length, Content-Encoding, Content-Range,
// Transfer-Encoding) and the hop-by-hop ones.
NSHTTPURLResponse::HeaderLines mergeNotModified(const NSHTTPURLResponse::HeaderLines& stored,
                                                const NSHTTPURLResponse::HeaderLines& notModified);

}  // namespace kvhttpcache
