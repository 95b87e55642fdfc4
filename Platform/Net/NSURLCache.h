// The URL cache: a private HTTP cache of responses kept in memory and on
// disk, keyed by the request's URL (a request for a byte range by the URL and
// the range: a partial answer never answers a plain GET or another range).
// A request's cache policy and the answer's fields decide whether a load is
// answered from it (the session applies Net/KVHTTPCachePolicy.h); an entry
// keeps the request fields its Vary names, and answers only requests that
// carry the same values. The credential fields (credentialHeaderFields())
// count the same way whatever the Vary: an entry answers only a request with
// the same credentials as the one that fetched it, so one member's answer
// never serves another member, nor a request without credentials, and an
// answer fetched without credentials serves no request that has some.
//
// What may be kept follows HTTP's rules for a cache, strictly: answers to
// GET with a status cacheable by default (200, 203, 204, 206, 300, 301, 308,
// 404, 405, 410, 414, 501; other than 2xx only with a lifetime or a
// validator, which is all a later request could use) or any status with an
// explicit lifetime; never an answer with Vary "*", one that sets cookies or
// says "no-store" (nor one to a request that says "no-store"); an answer that
// belongs to one user (marked "private", or fetched with credentials: a
// request header named by credentialHeaderFields() with a value) only when
// its request opts in (NSURLRequest::cachesCredentialedResponse), and then in
// memory only, so no member's data is ever left on disk in clear. The fields
// of one connection (Connection and those it names, Keep-Alive,
// Transfer-Encoding, TE, Trailer, Upgrade, Proxy-*) are dropped before an
// answer is kept.
//
// Disk writes run on a serial queue of their own, never on the caller's
// thread: the caller (the URL-loading thread) only decides and records the
// entry in memory. Until an entry's write has landed, reads answer it from
// memory, and removals hide the disk copy they are about to delete. An answer
// equal to the one the disk already holds for its URL (status, headers and
// body) is not written again unless it may be fresh (its stored time then
// counts), and of several writes of one URL still queued only the last one
// runs. Files are 0600 in a 0700 folder. The queue's blocks hold the state
// they work on, never the cache object: the cache may go while work is still
// queued (its destructor waits for that work, except when it runs on the
// queue itself, where waiting would wait for itself).
//
// Reads touch the disk only for an answer it holds: the cache keeps the
// names of the entries in its folder (listed once, at the first read that
// reaches the folder, then kept up to date by its own writes and removals),
// so a URL the disk does not hold is a miss without a file being opened.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSData.h"
#include "Net/NSCachedURLResponse.h"
#include "Net/NSURLRequest.h"
#include "Net/NSURLResponse.h"
#include "Runtime/Runtime.h"

class NSURLCache : public NSObject {
    OBJC_CLASS(NSURLCache, NSObject)
public:
    // 4 MB in memory, 20 MB on disk in "<container>/Library/Caches/KVURLCache".
    static std::shared_ptr<NSURLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<NSURLCache> cache);

    // diskPath: a folder; a relative path lies in the app container's
    // Library/Caches folder (looked up at each use, so it follows a container
    // that changes). "" keeps nothing on disk.
    NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath);
    ~NSURLCache() override;

    // The stored answer to the request's URL (fragment ignored) and range,
    // from memory or disk, when the request's fields match its Vary; nullptr
    // when none. Says nothing of freshness: see NSCachedURLResponse::currentAge.
    std::shared_ptr<const NSCachedURLResponse> cachedResponseForRequest(const NSURLRequest& request);
    // Keeps the answer as far as both its storage policy and the rules above
    // allow.
    void storeCachedResponse(const NSCachedURLResponse& cachedResponse, const NSURLRequest& request);
    // What a session calls for every answer it loaded: decides from the
    // headers alone, and copies the body only when the answer may be kept.
    // requestDate: the wall time the request went out (NAN: now); the
    // answer's age counts from it.
    void storeLoadedResponse(const std::shared_ptr<NSURLResponse>& response, const NSData& data,
                             const NSURLRequest& request, double requestDate = NAN);
    // How the rules above let the answer to request be kept.
    static NSURLCacheStoragePolicy storagePolicyFor(const NSURLRequest& request, const NSURLResponse& response);
    // Request headers that carry a user's credentials: "Authorization",
    // "Proxy-Authorization", "Cookie", and any the app adds (its session
    // token's header). Names compare without case; process-wide.
    static void addCredentialHeaderField(const std::string& name);
    static std::vector<std::string> credentialHeaderFields();
    static bool isCredentialHeaderField(std::string_view name);
    void removeCachedResponseForRequest(const NSURLRequest& request);
    void removeAllCachedResponses();

    uint64_t memoryCapacity() const;
    uint64_t diskCapacity() const;
    void setMemoryCapacity(uint64_t bytes);
    void setDiskCapacity(uint64_t bytes);
    uint64_t currentMemoryUsage() const;
    uint64_t currentDiskUsage() const;
    // The folder of the disk store ("" when there is none).
    std::string diskDirectory() const;
    // The serial queue the disk writes run on, and a wait until every write
    // and removal asked for so far has reached the disk.
    dispatch_queue_t diskQueue() const;
    void waitForPendingWrites() const;

private:
    // The same, handing back (when it gets that far) the request fields the
    // answer's Vary names, which the entry keeps.
    static NSURLCacheStoragePolicy storagePolicyFor(const NSURLRequest& request, const NSURLResponse& response,
                                                    std::optional<NSCachedURLResponse::VaryFields>& vary);
    struct Core;
    std::shared_ptr<Core> core_;
};
