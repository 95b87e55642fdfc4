// The endpoints of the request framework's cache tests and runs (API host).
// Each answers JSON {"path", "version", "served"} (served: how many full
// answers that path has given) and counts its requests.
//
//   GET /lw/cache/item       ETag "\"v<version>\"", Last-Modified, and
//                            Cache-Control "max-age=<maxAge>" (60 unless
//                            set); a request whose If-None-Match names the
//                            current ETag gets 304 with no body, with the
//                            ETag and the same Cache-Control (none after
//                            setNotModifiedLifetime(server, false)).
//   GET /lw/cache/private    (API and H5 hosts) 401 with
//                            "WWW-Authenticate: Basic realm=\"lw\"" to a
//                            request without Authorization; with one,
//                            {"path", "authorization"} (the field as sent).
//   GET /lw/cache/redirect   302 to the URL in its "to" query field.
//   GET /lw/cache/nostore    Cache-Control "no-store".
//   GET /lw/cache/conflict   Cache-Control "no-store, max-age=600" (conflicting
//                            headers: no-store wins).
//   GET /lw/cache/partial    status 203 with max-age=60.
//   POST /lw/cache/echo      answers the body it received: {"echo": body}.
//   POST /lw/cache/upload    reads a multipart/form-data body back:
//                            {"contentType", "parts": [{"name", "filename",
//                            "contentType", "size", "digest"}]} (digest:
//                            FNV-1a 64 of the part's bytes, 16 hex digits;
//                            parts in the order sent); 400 {"error"} when the
//                            body is not multipart or is cut short. The body
//                            is read as it arrives and never kept (up to the
//                            connections' maxStreamedBodyBytes).
//   GET /lw/cache/page/<n>   page n (from 1) of a list of kPageTotal items,
//                            "per" (query, default 3) to a page:
//                            {"meta": {"page", "per", "pages", "total"},
//                            "items": [{"path": "/item/<i>", "version": i}]};
//                            404 past the last page.
//   GET /lw/cache/stats      {"requests": {path: count}, "conditional": count}
//   GET /lw/cache/held       (only while a HeldAnswer is installed) a chunked
//                            octet stream: its head at once, the rest when
//                            the test releases it.
//
// State lives under "lwcache"; setVersion changes the item (a new ETag).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
inline constexpr const char* kHeldPath = "/lw/cache/held";
inline constexpr const char* kPrivatePath = "/lw/cache/private";
inline constexpr const char* kRedirectPath = "/lw/cache/redirect";
inline constexpr const char* kPagePrefix = "/lw/cache/page/";
inline constexpr int kPageTotal = 7;

// The digest the upload endpoint reports for a part's bytes, taken piece by piece.
class PartDigest {
public:
    void add(const char* data, size_t length);
    std::string hex() const;

private:
    uint64_t hash_ = 1469598103934665603ULL;
};
std::string partDigest(const std::string& bytes);

void install(KVLocalServer& server);

// An answer that stops part-way until the test lets it go on, to catch a
// transfer between its first bytes and the rest: GET kHeldPath sends `head`
// (64 KiB), then waits for release() and sends `rest` (32 KiB, little
// enough to fit the sockets' buffers while the client reads nothing), and
// restWritten() tells when it has all been written to the connection.
// Destroying it releases a held answer too.
class HeldAnswer {
public:
    explicit HeldAnswer(KVLocalServer& server);
    ~HeldAnswer();
    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;

    void release();
    bool restWritten() const { return gate_->restWritten; }
    const std::string& head() const { return gate_->head; }
    const std::string& rest() const { return gate_->rest; }

    struct Gate {
        std::string head, rest;
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        std::atomic<bool> restWritten{false};
    };

private:
    std::shared_ptr<Gate> gate_;
};

// Steering: the item's version (its ETag and body) and its max-age.
void setVersion(KVLocalServer& server, int version);
void setMaxAge(KVLocalServer& server, int seconds);
// Whether the item's 304 carries its Cache-Control (a lifetime); true unless set.
void setNotModifiedLifetime(KVLocalServer& server, bool lifetime);

// Requests a path has received, and how many of them were conditional.
int requestCount(const KVLocalServer& server, const std::string& path);
int conditionalCount(const KVLocalServer& server);

}  // namespace KVRequestCache
