// The URL cache: responses kept in memory and on disk, keyed by the request's
// URL. Sessions store 2xx answers to GET requests here; a request's cache
// policy decides whether a load is answered from it.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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
    void storeCachedResponse(const NSCachedURLResponse& cachedResponse, const NSURLRequest& request);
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

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const NSCachedURLResponse> cached;
        uint64_t size;
    };
    mutable std::mutex mutex_;
    uint64_t memoryCapacity_, diskCapacity_;
    std::string diskPath_;
    std::list<Entry> lru_;  // most recently used first
    std::map<std::string, std::list<Entry>::iterator> index_;
    uint64_t memoryUsage_ = 0;
    // Bytes on disk, counted once per folder and then kept up to date.
    std::string diskUsageDirectory_;
    uint64_t diskUsage_ = 0;

    std::string diskDirectoryLocked() const;
    void trimMemoryLocked();
    uint64_t& diskUsageLocked(const std::string& dir);
    void removeDiskLocked(const std::string& dir, const std::string& key);
    void trimDiskLocked(const std::string& dir);
    void removeMemoryLocked(const std::string& key);
};
