// A memory-and-disk key-value cache: the store under the app's QVStorage.
//
// Values are JSON values (strings, numbers, booleans, arrays, objects),
// archived on disk as CBOR in one SQLite database per cache. The memory layer
// keeps the most recently used entries (by count and by the callers' cost);
// the disk layer keeps every entry until it is removed, trimmed or expires.
//
// An entry may carry an age limit in seconds: it is gone that long after it
// was stored (an age limit of 0 or less means none). The age counts on the
// monotonic clock beside the wall clock (KVClockStamp): setting the device's
// clock back neither makes a stale entry fresh again, in this process or the
// next, nor keeps one alive; an entry whose stored wall time lies in the
// future is stale. "Used" means stored or read; trimToDate removes the
// entries not used since a date. Times are seconds since 1970 from KVClock.
//
// Safe from any thread. The asynchronous forms run on a global queue and
// call their completion there (a nil completion is allowed). A database that
// cannot be opened is moved aside to "<file>.corrupt" and made anew; when
// even that fails, the cache keeps working in memory only.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include "Dispatch/KVClockStamp.h"

struct sqlite3;

class KVCache : public std::enable_shared_from_this<KVCache> {
public:
    using Object = nlohmann::json;
    using ContainsBlock = std::function<void(bool contains)>;
    using ObjectBlock = std::function<void(const std::shared_ptr<KVCache>& cache, const std::string& key,
                                           const std::optional<Object>& object)>;
    using CacheBlock = std::function<void(const std::shared_ptr<KVCache>& cache)>;

    // The app's shared cache, in "<Caches>/KVCache/shared.sqlite" of the app
    // container current when it is first asked for.
    static std::shared_ptr<KVCache> sharedCache();
    // Forgets the shared cache (its file stays): the next sharedCache() opens
    // the file again, as after a relaunch. Tests only.
    static void resetSharedCacheForTesting();

    // A cache over the database file at `path` (its folder is created).
    static std::shared_ptr<KVCache> cacheWithPath(const std::string& path);

    const std::string& path() const { return path_; }
    // False when the disk layer could not be opened (memory only).
    bool hasDiskStore() const;

    // Memory layer limits: entries and total cost (defaults 1000 and none).
    void setMemoryCountLimit(size_t count);
    void setMemoryCostLimit(size_t cost);
    size_t memoryCount() const;

    bool containsObjectForKey(const std::string& key);
    std::optional<Object> objectForKey(const std::string& key);
    // A nil object removes the key.
    void setObjectForKey(const std::optional<Object>& object, const std::string& key);
    void setObjectForKeyWithAgeLimit(const std::optional<Object>& object, const std::string& key, double ageLimit);
    void setObjectForKeyWithCost(const std::optional<Object>& object, const std::string& key, size_t cost);
    void setObjectForKeyWithCostAgeLimit(const std::optional<Object>& object, const std::string& key, size_t cost,
                                         double ageLimit);
    void removeObjectForKey(const std::string& key);
    // Removes every entry not used since `date`.
    void trimToDate(double date);
    void removeExpiredObjects();
    // Also rebuilds the disk store and empties its write-ahead log, so that
    // nothing of the removed entries stays in the files.
    void removeAllObjects();

    void containsObjectForKeyAsync(const std::string& key, ContainsBlock completion);
    void objectForKeyAsync(const std::string& key, ObjectBlock completion);
    void setObjectAsyncForKeyCompletion(const std::optional<Object>& object, const std::string& key,
                                        ObjectBlock completion);
    void setObjectAsyncForKeyWithAgeLimitCompletion(const std::optional<Object>& object, const std::string& key,
                                                    double ageLimit, ObjectBlock completion);
    void setObjectAsyncForKeyWithCostCompletion(const std::optional<Object>& object, const std::string& key,
                                                size_t cost, ObjectBlock completion);
    void setObjectAsyncForKeyWithCostAgeLimitCompletion(const std::optional<Object>& object, const std::string& key,
                                                        size_t cost, double ageLimit, ObjectBlock completion);
    void removeObjectForKeyAsync(const std::string& key, ObjectBlock completion);
    void trimToDateAsync(double date, CacheBlock completion);
    void removeExpiredObjectsAsync(CacheBlock completion);
    void removeAllObjectsAsync(CacheBlock completion);

    ~KVCache();
    KVCache(const KVCache&) = delete;
    KVCache& operator=(const KVCache&) = delete;

private:
    struct Token {};

public:
    KVCache(Token, std::string path);

private:
    struct MemoryEntry {
        std::string key;
        Object value;
        size_t cost = 0;
        double expires = 0;  // 0: never
        double accessed = 0;
        KVClockStamp stored;  // when it was stored
    };
    using LRU = std::list<MemoryEntry>;

    void openDiskLocked();
    bool openDatabaseLocked();
    void closeDatabaseLocked();

    void storeLocked(const std::string& key, const Object& value, size_t cost, double ageLimit);
    void removeLocked(const std::string& key);
    std::optional<Object> readLocked(const std::string& key, bool touch);
    void memoryInsertLocked(MemoryEntry entry);
    void memoryEraseLocked(const std::string& key);
    void memoryTrimLocked();

    bool diskExecLocked(const char* sql);
    bool addStampColumnsLocked();
    void diskTouchLocked(const std::string& key, double now);

    void async(std::function<void(const std::shared_ptr<KVCache>&)> work);

    std::string path_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    LRU lru_;  // most recently used first
    std::unordered_map<std::string, LRU::iterator> index_;
    size_t memoryCost_ = 0;
    size_t countLimit_ = 1000;
    size_t costLimit_ = static_cast<size_t>(-1);
};
