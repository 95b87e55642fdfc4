// The local caching proxy that videos play through: an HTTP server bound to
// 127.0.0.1 only (an ephemeral port), serving on its own threads. A player
// asks it for "http://127.0.0.1:<port>/request.mp4?url=<origin>"; it answers
// byte ranges as the player asks for them, from the disk cache when the
// whole video is there, else from the origin (the player's range passed
// on). A video fetched from its start to its end is kept in the cache
// folder; the cache stays under its maximum size by dropping the videos
// used longest ago (a video larger than the whole bound is not kept).
//
// Only http and https origins are fetched, redirects included: any other
// address (file, ftp, data, a bare path) is refused with 400 and never
// opened. An origin that fails answers its own status (or 502 when it
// cannot be reached); one that drops the connection mid-way ends the answer
// early, and nothing of it is cached. The length learnt for an origin is
// forgotten once an answer contradicts it (another part, another length, a
// body that ends short), so the next play asks afresh.
//
// An answer can carry the asked range and length and still not be the
// video (other bytes): what the player then cannot read is removed by
// removeCache, and the next play fetches it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

class QVVideoCacheProxy {
public:
    // The proxy the app plays through (created on first use, never started
    // by itself).
    static QVVideoCacheProxy& shared();
    // A proxy keeping its cache in `cacheDirectory` (tests, benchmarks).
    explicit QVVideoCacheProxy(std::string cacheDirectory);
    ~QVVideoCacheProxy();
    QVVideoCacheProxy(const QVVideoCacheProxy&) = delete;
    QVVideoCacheProxy& operator=(const QVVideoCacheProxy&) = delete;

    // Binds and starts serving; false with the error when it cannot.
    bool start(NSErrorPtr* error = nullptr);
    void stop();
    bool isRunning() const;
    int port() const;

    // The proxy's address for an origin address; nullptr for one that is not
    // http(s) or while the proxy is not running.
    std::shared_ptr<NSURL> proxyURL(const std::shared_ptr<NSURL>& origin) const;

    void setMaxCacheLength(uint64_t bytes);
    uint64_t maxCacheLength() const;
    // Bytes of the videos in the cache.
    uint64_t cachedLength() const;
    // Whether the whole video of that origin is in the cache.
    bool isCached(const std::string& origin) const;
    const std::string& cacheDirectory() const;
    // Removes every cached video and part of one (what logging out asks for).
    void deleteAllCaches();
    // Forgets one origin: its cached video, a download of it being kept now
    // and its learnt length.
    void removeCache(const std::string& origin);

    // Tests' steering: the cache folder the shared proxy uses before it starts.
    static void kvSetSharedCacheDirectory(const std::string& directory);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
