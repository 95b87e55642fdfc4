// The URL cache: responses kept in memory and on disk, keyed by the request's
// URL. A request's cache policy decides whether a load is answered from it.
//
// What may be kept follows HTTP's rules for a cache, strictly: only 2xx
// answers to GET; never an answer that sets cookies or says "no-store"
// (nor one to a request that says "no-store"); an answer that belongs to one
// user (marked "private", or fetched with credentials: a request header named
// by credentialHeaderFields() with a value) only when its request opts in
// (NSURLRequest::cachesCredentialedResponse), and then in memory only, so no
// member's data is ever left on disk in clear.
//
// Disk writes run on a serial queue of their own, never on the caller's
// thread: the caller (the URL-loading thread) only decides and records the
// entry in memory. Until an entry's write has landed, reads answer it from
// memory, and removals hide the disk copy they are about to delete. An answer
// equal to the one the disk already holds for its URL (status, headers and
// body) is not written again unless it carries a lifetime (max-age, Expires),
// and of several writes of one URL still queued only the last one runs.
// Files are 0600 in a 0700 folder.
//
// Reads touch the disk only for an answer it holds: the cache keeps the
// names of the entries in its folder (listed once, at the first read that
// reaches the folder, then kept up to date by its own writes and removals),
// so a URL the disk does not hold is a miss without a file being opened.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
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

    // The stored answer to the request's URL (fragment ignored), from memory
    // or disk; nullptr when none.
    std::shared_ptr<const NSCachedURLResponse> cachedResponseForRequest(const NSURLRequest& request);
    // Keeps the answer as far as both its storage policy and the rules above
    // allow.
    void storeCachedResponse(const NSCachedURLResponse& cachedResponse, const NSURLRequest& request);
    // What a session calls for every answer it loaded: decides from the
    // headers alone, and copies the body only when the answer may be kept.
    void storeLoadedResponse(const std::shared_ptr<NSURLResponse>& response, const NSData& data,
                             const NSURLRequest& request);
    // How the rules above let the answer to request be kept.
    static NSURLCacheStoragePolicy storagePolicyFor(const NSURLRequest& request, const NSURLResponse& response);
    // Request headers that carry a user's credentials: "Authorization",
    // "Proxy-Authorization", "Cookie", and any the app adds (its session
    // token's header). Names compare without case; process-wide.
    static void addCredentialHeaderField(const std::string& name);
    static std::vector<std::string> credentialHeaderFields();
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
    dispatch_queue_t diskQueue() const { return diskQueue_; }
    void waitForPendingWrites() const;

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const NSCachedURLResponse> cached;
        uint64_t size;
        // The disk folder that holds (or is about to hold) this very answer;
        // "" when the disk has no copy of it. Lets an unchanged answer skip
        // its rewrite.
        std::string onDiskIn;
    };
    mutable std::mutex mutex_;
    uint64_t memoryCapacity_, diskCapacity_;
    std::string diskPath_;
    std::list<Entry> lru_;  // most recently used first
    std::map<std::string, std::list<Entry>::iterator> index_;
    uint64_t memoryUsage_ = 0;
    // Disk work asked for and not done yet, by key: the entry being written,
    // or nullptr for a removal. What is here answers reads instead of the disk.
    struct Pending {
        std::shared_ptr<const NSCachedURLResponse> cached;
        uint64_t sequence;
    };
    std::map<std::string, Pending> pending_;
    uint64_t sequence_ = 0;
    unsigned pendingClears_ = 0;  // while > 0 the disk's entries are on their way out
    dispatch_queue_t diskQueue_;
    // Bytes on disk, counted once per folder and then kept up to date; only
    // the disk queue changes them (under mutex_).
    std::string diskUsageDirectory_;
    uint64_t diskUsage_ = 0;
    // The file stems of the entries in the folder indexedDirectory_ ("":
    // not listed yet). Under mutex_.
    std::string indexedDirectory_;
    std::set<std::string> stemsOnDisk_;

    // Keeps an entry whose policy has been decided (not NotAllowed).
    void store(std::string key, std::shared_ptr<NSCachedURLResponse> cached, NSURLCacheStoragePolicy policy);
    std::string diskDirectoryLocked() const;
    void trimMemoryLocked();
    bool onDiskLocked(const std::string& dir, const std::string& stem);
    void noteDiskEntry(const std::string& dir, const std::string& stem, bool present);
    void forgetDiskCopyLocked(const std::string& key);
    void removeMemoryLocked(const std::string& key);
    void scheduleDiskWork(const std::string& key, std::shared_ptr<const NSCachedURLResponse> cached);
    void settle(const std::string& key, uint64_t sequence);
    bool isLatest(const std::string& key, uint64_t sequence) const;
    // Disk queue only.
    void writeToDisk(const std::string& dir, const std::string& key, const NSCachedURLResponse& cached);
    uint64_t& diskUsageOnQueue(const std::string& dir);
    void removeFromDisk(const std::string& dir, const std::string& key);
    void trimDisk(const std::string& dir);
};
