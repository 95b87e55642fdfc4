// The endpoints of the request framework's cache tests and runs (API host).
// Each answers JSON {"path", "version", "served"} (served: how many full
// answers that path has given) and counts its requests.
//
//   GET /lw/cache/item       ETag "\"v<version>\"", Last-Modified, and
//                            Cache-Control "max-age=<maxAge>" (60 unless
//                            set); a request whose If-None-Match names the
//                            current ETag gets 304 with no body.
//   GET /lw/cache/nostore    Cache-Control "no-store".
//   GET /lw/cache/conflict   Cache-Control "no-store, max-age=600" (conflicting
//                            headers: no-store wins).
//   GET /lw/cache/partial    status 203 with max-age=60.
//   POST /lw/cache/echo      answers the body it received: {"echo": body}.
//   POST /lw/cache/upload    reads a multipart/form-data body back:
//                            {"contentType", "parts": [{"name", "filename",
//                            "contentType", "size", "digest"}]} (digest:
//                            FNV-1a 64 of the part's bytes, 16 hex digits);
//                            400 {"error"} when the body is not multipart.
//   GET /lw/cache/stats      {"requests": {path: count}, "conditional": count}
//
// State lives under "lwcache"; setVersion changes the item (a new ETag).
#pragma once

#include <string>

#include "LocalServer/KVLocalServer.h"

namespace KVRequestCache {

inline constexpr const char* kItemPath = "/lw/cache/item";
inline constexpr const char* kNoStorePath = "/lw/cache/nostore";
inline constexpr const char* kConflictPath = "/lw/cache/conflict";
inline constexpr const char* kPartialPath = "/lw/cache/partial";
inline constexpr const char* kEchoPath = "/lw/cache/echo";
inline constexpr const char* kStatsPath = "/lw/cache/stats";
inline constexpr const char* kUploadPath = "/lw/cache/upload";

// The digest the upload endpoint reports for a part's bytes.
std::string partDigest(const std::string& bytes);

void install(KVLocalServer& server);

// Steering: the item's version (its ETag and body) and its max-age.
void setVersion(KVLocalServer& server, int version);
void setMaxAge(KVLocalServer& server, int seconds);

// Requests a path has received, and how many of them were conditional.
int requestCount(const KVLocalServer& server, const std::string& path);
int conditionalCount(const KVLocalServer& server);

}  // namespace KVRequestCache
