// The request framework's response cache: records in memory (count-bounded,
// least recently used out first) in front of the SQLite database, filed under
// each request's cache key, with lifetimes bounded by maxCacheAge and the
// database trimmed before a write once its file reaches diskCacheCapacity.
// Every statement runs on one serial IO queue; reads that miss memory wait for
// it, writes do not. Completions arrive on the main queue.
//
// Rules beyond the plain design, because the plain one loses or misserves data:
// - the expired purge removes only rows that have an expiry (a row without one
//   never expires), and purges drop the memory entries they cover, so a purged
//   answer is not served from memory afterwards;
// - a disk capacity of 0 means no bound (it never wipes the cache on a write);
// - setCacheExpireTime:forRequest: gives the stored entry that lifetime from
//   its creation (bounded by maxCacheAge);
// - lifetimes are held within kLWDeltaSecondsMax (2^31 s) and NaN counts as
//   none, so an expiry is always a finite date that converts to whole seconds;
//   a negative lifetime (an expiry at or before the creation) stores nothing;
// - a failed write is logged; the memory entry stays valid for this run;
// - a row that cannot be read back is deleted and counts as a miss.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LWNetworking/Cache/LWCachedResponse.h"
#include "LWNetworking/Cache/NSURLRequest+LWCache.h"
#include "Dispatch/Dispatch.h"
#include "Runtime/NSObject.h"

class LWCacheManager : public std::enable_shared_from_this<LWCacheManager> {
public:
    using Completion = std::function<void()>;

    static constexpr double kDefaultExpireTime = 604800;
    static constexpr uint64_t kDefaultDiskCapacity = 10485760;

    static std::shared_ptr<LWCacheManager> sharedManager();
    static void setSharedManager(std::shared_ptr<LWCacheManager> manager);
    // initWithDiskCapacity: sets up the database before answering.
    static std::shared_ptr<LWCacheManager> create(uint64_t diskCapacity = kDefaultDiskCapacity);
    ~LWCacheManager();

    double defaultExpireTime = kDefaultExpireTime;
    double maxCacheAge = kDefaultExpireTime;
    uint64_t diskCacheCapacity = kDefaultDiskCapacity;

    bool hasCacheForRequest(LWURLRequest& request);
    LWCachedResponsePtr cachedResponseForRequest(LWURLRequest& request);
    void storeCachedResponse(const LWCachedResponsePtr& response, LWURLRequest& request);
    double expireTimeIntervalForRequest(const LWURLRequest& request) const;
    // The lifetime a request gets: its own (whole seconds not 0), else the
    // default, bounded by maxAge when that is not 0. NaN counts as none and
    // every value is held within kLWDeltaSecondsMax either way, so what a
    // request or a header asks for never makes an expiry that is not finite.
    static double boundedLifetime(double requested, double defaultLifetime, double maxAge);
    void removeCachedResponseForRequest(LWURLRequest& request, Completion completion);
    void removeAllCachedResponsesOnCompletion(Completion completion);
    void removeCachedResponsesSinceDate(double date, Completion completion);
    void removeAllExpiredResponse(Completion completion);
    void clearMemoryCache();
    void setCacheExpireTime(double seconds, LWURLRequest& request);
    void onReceiveMemoryWarning();

    uint64_t memoryCacheCapacity() const;
    void setMemoryCacheCapacity(uint64_t bytes);
    uint64_t memoryCacheCountLimit() const;
    void setMemoryCacheCountLimit(uint64_t count);

    uint64_t getCurCacheSize();
    void calculateSizeWithCompletionBlock(std::function<void(uint64_t)> completion);
    uint64_t calculateCacheFileSize() const;

    bool hasPersistCacheForRequest(LWURLRequest& request);
    LWCachedResponsePtr responseFromStoreWithRequest(LWURLRequest& request);
    void persistStoreResponse(const LWCachedResponsePtr& response, LWURLRequest& request);
    void removePersistedResponseWithCacheKey(const std::string& key, Completion completion);

    // Database maintenance; run on the IO queue.
    void removeAllPersistedResponses();
    void removeAllPersistedResponsesSinceDate(double date);
    void removeAllExpiredPersistedResponse();
    void releaseDiskCacheCapacity();

    // Waits until every queued database statement has run (tests, shutdown).
    void waitForPendingWrites();
    static const dispatch_queue_t& ioQueue();

    LWCacheManager();

private:
    void initPersistedCache();
    LWCachedResponsePtr responseFromStoreWithKey(const std::string& key, const std::shared_ptr<NSURL>& requestURL);
    void memorySet(const std::string& key, const LWCachedResponsePtr& response);
    LWCachedResponsePtr memoryGet(const std::string& key);
    void memoryRemove(const std::string& key);
    void memoryRemoveIf(const std::function<bool(const LWCachedResponse&)>& predicate);
    void complete(Completion completion);

    // The arguments of the select by key, kept between lookups; used only on the IO queue.
    std::vector<LWDatabaseValue> lookupArguments_;
    mutable std::mutex memoryMutex_;
    std::list<std::pair<std::string, LWCachedResponsePtr>> memoryOrder_;
    // Emptied entries of a cleared memory cache, reused by the next adds (at
    // most as many as the memory held).
    std::list<std::pair<std::string, LWCachedResponsePtr>> memorySpare_;
    // Keyed by a view of the key its list entry holds (list entries never move).
    std::unordered_map<std::string_view, std::list<std::pair<std::string, LWCachedResponsePtr>>::iterator> memory_;
    uint64_t memoryCountLimit_ = 100;
    uint64_t memoryCostLimit_ = 10485760;
    id memoryWarningToken_;
};
