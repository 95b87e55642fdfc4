/*
 * Answers lookups from a memory list kept in order of use, then from the SQLite table, and stores
 * new responses in both. A store settles the record's dates on the calling thread, puts it in
 * memory and queues a copy for the IO queue, where the file is trimmed if needed and the row
 * saved. A lookup that has to read the row puts the record back into memory. memoryMutex_ guards
 * the list, its spare entries and the index, and is not held while waiting for the IO queue.
 */
#include "LWNetworking/Cache/LWCacheManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "LWNetworking/Cache/LWCacheDBHelper.h"
#include "LWNetworking/Cache/LWHTTPDate.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIApplication.h"

namespace {

std::mutex gSharedMutex;
// The slot is allocated once and never freed, so it can still be used while static objects are
// destroyed at exit. Hold gSharedMutex while reading or replacing what it holds.
std::shared_ptr<LWCacheManager>& sharedSlot() {
    static auto* slot = new std::shared_ptr<LWCacheManager>();
    return *slot;
}

}  // namespace

// One queue serves every manager, because they all use the single LWCacheDBHelper. Methods that
// call dispatch_sync on it must not be called from a block already running on it, as a serial
// queue would then wait for itself.
const dispatch_queue_t& LWCacheManager::ioQueue() {
    static const dispatch_queue_t* queue = new dispatch_queue_t(dispatch_queue_create("lw_cache_manager_io_queue"));
    return *queue;
}

std::shared_ptr<LWCacheManager> LWCacheManager::sharedManager() {
    // The lock also covers create(), so two threads that both ask first get the same manager.
    std::lock_guard lock(gSharedMutex);
    auto& slot = sharedSlot();
    if (!slot) slot = create();
    return slot;
}

// Passing null empties the slot, and the next sharedManager() call creates a new manager. Code
// still holding the old one keeps it alive.
void LWCacheManager::setSharedManager(std::shared_ptr<LWCacheManager> manager) {
    std::lock_guard lock(gSharedMutex);
    sharedSlot() = std::move(manager);
}

LWCacheManager::LWCacheManager() = default;

std::shared_ptr<LWCacheManager> LWCacheManager::create(uint64_t diskCapacity) {
    auto manager = std::make_shared<LWCacheManager>();
    // A capacity of 0 leaves the default of 10485760 bytes in place here. To get no bound, set
    // diskCacheCapacity to 0 on the finished manager.
    if (diskCapacity != 0) manager->diskCacheCapacity = diskCapacity;
    // The observer block must not own the manager. A strong reference would keep it alive for as
    // long as the observer is registered, and only the destructor unregisters it.
    std::weak_ptr<LWCacheManager> weak = manager;
    manager->memoryWarningToken_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidReceiveMemoryWarningNotification, nullptr, dispatch_get_main_queue(),
        [weak](const NSNotification&) {
            if (auto strong = weak.lock()) strong->onReceiveMemoryWarning();
        });
    manager->initPersistedCache();
    return manager;
}

LWCacheManager::~LWCacheManager() {
    // The token is empty on a manager made by the constructor alone, since create() is what
    // registers the observer.
    if (memoryWarningToken_) NSNotificationCenter::defaultCenter()->removeObserver(memoryWarningToken_);
}

void LWCacheManager::initPersistedCache() {
    dispatch_sync(ioQueue(), [] { LWCacheDBHelper::sharedInstance().setupDB(); });
}

void LWCacheManager::waitForPendingWrites() {
    // The empty block runs after everything queued before it, so returning from it means that work
    // is done. Blocks queued later are not waited for.
    dispatch_sync(ioQueue(), [] {});
}

// --- memory

void LWCacheManager::memorySet(const std::string& key, const LWCachedResponsePtr& response) {
    std::lock_guard lock(memoryMutex_);
    // A key already held is taken out and added again at the front, which keeps one list entry per
    // key and marks it as the most recently used.
    if (auto found = memory_.find(key); found != memory_.end()) {
        const auto entry = found->second;
        memory_.erase(found);  // before the entry its key views
        memoryOrder_.erase(entry);
    }
    // A limit of 0 turns the memory cache off. The check comes after the removal above, so no
    // older record for this key is left behind.
    if (memoryCountLimit_ == 0) return;
    if (memorySpare_.empty()) {
        memoryOrder_.emplace_front(key, response);
    } else {
        // Splicing moves the spare list node itself, and assign() can reuse the capacity its
        // string still has.
        memoryOrder_.splice(memoryOrder_.begin(), memorySpare_, memorySpare_.begin());
        memoryOrder_.front().first.assign(key);
        memoryOrder_.front().second = response;
    }
    // The index key must be a view of the string inside the list entry, not of the parameter,
    // which may be gone after this call.
    memory_[memoryOrder_.front().first] = memoryOrder_.begin();
    // Eviction takes the back of the list, the least recently used entry. With a limit of 100,
    // adding a new key to a full cache makes 101 and drops one. The entry just added is at the
    // front and survives, as the limit is at least 1 here.
    while (memory_.size() > memoryCountLimit_) {
        memory_.erase(memoryOrder_.back().first);
        memoryOrder_.pop_back();
    }
}

LWCachedResponsePtr LWCacheManager::memoryGet(const std::string& key) {
    std::lock_guard lock(memoryMutex_);
    auto found = memory_.find(key);
    if (found == memory_.end()) return nullptr;
    // A hit moves to the front. Splicing keeps list iterators valid, so the index needs no update.
    // The record's expiry is not looked at here.
    memoryOrder_.splice(memoryOrder_.begin(), memoryOrder_, found->second);
    return found->second->second;
}

void LWCacheManager::memoryRemove(const std::string& key) {
    std::lock_guard lock(memoryMutex_);
    if (auto found = memory_.find(key); found != memory_.end()) {
        const auto entry = found->second;
        memory_.erase(found);  // before the entry its key views
        memoryOrder_.erase(entry);
    }
}

void LWCacheManager::memoryRemoveIf(const std::function<bool(const LWCachedResponse&)>& predicate) {
    // The predicate runs with the mutex held, so it must not call a method that takes memoryMutex_
    // again; the mutex is not recursive.
    std::lock_guard lock(memoryMutex_);
    for (auto it = memoryOrder_.begin(); it != memoryOrder_.end();) {
        if (it->second && predicate(*it->second)) {
            // The index entry goes first, because its key is a view into the list entry erased
            // next.
            memory_.erase(it->first);
            it = memoryOrder_.erase(it);
        } else {
            ++it;
        }
    }
}

void LWCacheManager::clearMemoryCache() {
    std::lock_guard lock(memoryMutex_);
    // The index must be emptied before the keys below are cleared, since it holds views of their
    // text.
    memory_.clear();
    // The records go now; their emptied entries are kept for the next adds,
    // which then neither allocate an entry nor its key.
    for (auto& [key, record] : memoryOrder_) {
        key.clear();
        record.reset();
    }
    memorySpare_.splice(memorySpare_.end(), memoryOrder_);
}

void LWCacheManager::onReceiveMemoryWarning() { clearMemoryCache(); }

uint64_t LWCacheManager::memoryCacheCapacity() const {
    std::lock_guard lock(memoryMutex_);
    return memoryCostLimit_;
}

void LWCacheManager::setMemoryCacheCapacity(uint64_t bytes) {
    std::lock_guard lock(memoryMutex_);
    memoryCostLimit_ = bytes;  // entries carry no cost; kept for callers that read it back
}

uint64_t LWCacheManager::memoryCacheCountLimit() const {
    std::lock_guard lock(memoryMutex_);
    return memoryCountLimit_;
}

void LWCacheManager::setMemoryCacheCountLimit(uint64_t count) {
    std::lock_guard lock(memoryMutex_);
    memoryCountLimit_ = count;
    // Lowering the limit takes effect at once: going from 100 to 10 with 40 entries held drops the
    // 30 least recently used.
    while (memory_.size() > memoryCountLimit_) {
        memory_.erase(memoryOrder_.back().first);
        memoryOrder_.pop_back();
    }
    while (memorySpare_.size() > memoryCountLimit_) memorySpare_.pop_back();
}

// --- lookups

bool LWCacheManager::hasCacheForRequest(LWURLRequest& request) {
    // The checks run from cheapest to dearest: the request's own flag, then memory, then a
    // database query that blocks until the IO queue reaches it.
    if (request.lw_isCached()) return true;
    if (memoryGet(request.lw_cacheKey())) return true;
    return hasPersistCacheForRequest(request);
}

LWCachedResponsePtr LWCacheManager::cachedResponseForRequest(LWURLRequest& request) {
    const std::string& key = request.lw_cacheKey();
    if (key.empty()) return nullptr;
    if (auto hit = memoryGet(key)) return hit;
    auto stored = responseFromStoreWithKey(key, request.URL());
    // Putting the stored record into memory lets the next lookup for this key skip the database.
    if (stored) memorySet(key, stored);
    return stored;
}

bool LWCacheManager::hasPersistCacheForRequest(LWURLRequest& request) {
    const std::string key = request.lw_cacheKey();
    bool found = false;
    dispatch_sync(ioQueue(), [&] { found = LWCachedResponse::hasRecordWithRequestKey(key); });
    return found;
}

LWCachedResponsePtr LWCacheManager::responseFromStoreWithRequest(LWURLRequest& request) {
    const std::string key = request.lw_cacheKey();
    if (key.empty()) return nullptr;
    return responseFromStoreWithKey(key, request.URL());
}

LWCachedResponsePtr LWCacheManager::responseFromStoreWithKey(const std::string& key,
                                                             const std::shared_ptr<NSURL>& requestURL) {
    static const std::string kSelectByKey = "SELECT * FROM TBL_LW_CACHE_RESPONSE WHERE requestkey = ?";
    // The blocks capture one reference each, so they are stored without an allocation.
    struct Lookup {
        const std::string& key;
        const std::shared_ptr<NSURL>& requestURL;
        std::vector<LWDatabaseValue>& arguments;
        LWCachedResponsePtr answer;
        bool unreadable = false;
    } lookup{key, requestURL, lookupArguments_, nullptr, false};
    // dispatch_sync returns only after the block has run, which is why Lookup can safely refer to
    // the parameters of this call.
    dispatch_sync(ioQueue(), [&lookup] {
        // The bound key's text is reused from the last lookup (only this queue touches it).
        if (lookup.arguments.empty()) lookup.arguments.emplace_back(std::string());
        // std::get throws if the value holds another type, so the first element must stay a
        // string.
        std::get<std::string>(lookup.arguments.front()).assign(lookup.key);
        LWCacheDBHelper::sharedInstance().executeQuery(
            kSelectByKey, lookup.arguments, [&lookup](const LWDatabaseRow& row, bool* stop) {
                *stop = true;  // the key is unique
                auto record = std::make_shared<LWCachedResponse>();
                if (record->updateFromCursor(row, lookup.requestURL) && record->requestKey == lookup.key) {
                    lookup.answer = record;
                } else {
                    lookup.unreadable = true;
                }
            });
        // The delete is issued after the query has returned, not from inside its row block, so the
        // table is not changed while it is being read.
        if (lookup.unreadable && !lookup.answer)
            LWCacheDBHelper::sharedInstance().executeUpdate("DELETE FROM TBL_LW_CACHE_RESPONSE WHERE requestkey = ?",
                                                            {lookup.key});
    });
    const bool unreadable = lookup.unreadable;
    LWCachedResponsePtr answer = std::move(lookup.answer);
    if (unreadable && !answer) LWN_LOG(4, "unreadable cached response removed for key %s", key.c_str());
    return answer;
}

// --- writes

double LWCacheManager::boundedLifetime(double requested, double defaultLifetime, double maxAge) {
    // NaN is no lifetime at all; everything else is held within the longest
    // lifetime there is, so an expiry date is always a finite whole second.
    auto held = [](double seconds) {
        // NaN needs its own test, because std::clamp would return it unchanged: every comparison
        // with NaN is false.
        if (std::isnan(seconds)) return 0.0;
        return std::clamp(seconds, -kLWDeltaSecondsMax, kLWDeltaSecondsMax);
    };
    double value = held(requested);
    // Less than one whole second counts as no lifetime: 0.5 truncates to 0 and gives the default,
    // while -5 is kept and passed on as negative.
    if (std::trunc(value) == 0) value = held(defaultLifetime);
    const double bound = held(maxAge);
    // The bound applies to the default as well. With a maxAge of 604800, a request for 1000000
    // gets 604800; with a maxAge of 0 it keeps 1000000.
    if (bound != 0 && value > bound) return bound;
    return value;
}

double LWCacheManager::expireTimeIntervalForRequest(const LWURLRequest& request) const {
    return boundedLifetime(request.lw_cacheExpireTimeInterval(), defaultExpireTime, maxCacheAge);
}

void LWCacheManager::storeCachedResponse(const LWCachedResponsePtr& response, LWURLRequest& request) {
    const std::string key = request.lw_cacheKey();
    if (key.empty() || !response) return;
    if (response->requestKey.empty()) response->requestKey = key;
    // The creation date has to be set before the expiry, which is counted from it.
    if (!response->createDate) response->createDate = LWHTTPDate::sharedInstance().now();
    if (response->isDateInvalid()) return;
    // An expiry the record already carries is kept as it is. Otherwise a creation date of 1000 and
    // a lifetime of 604800 give 605800, and a lifetime that truncates to 0 leaves the record
    // without an expiry.
    if (!response->expireDate) {
        const double interval = expireTimeIntervalForRequest(request);
        if (std::trunc(interval) != 0) {
            const double expireDate = *response->createDate + interval;
            // A negative lifetime makes an expiry at or before the creation:
            // refused like any such record (stored, a date before 1970 would
            // read back as no expiry at all).
            if (expireDate <= *response->createDate) return;
            response->expireDate = expireDate;
        }
    }
    // Memory is filled before the write is queued, so a lookup straight after this call need not
    // wait for the database.
    memorySet(key, response);
    request.setLw_isCached(true);
    persistStoreResponse(response, request);
}

void LWCacheManager::persistStoreResponse(const LWCachedResponsePtr& response, LWURLRequest& request) {
    const std::string key = request.lw_cacheKey();
    if (!response || key.empty()) return;
    response->requestKey = key;
    // The row is written from a copy: the caller's record may change meanwhile.
    auto record = std::make_shared<LWCachedResponse>(*response);
    std::weak_ptr<LWCacheManager> weak = weak_from_this();
    dispatch_async(ioQueue(), [weak, record] {
        // Only the trimming needs the manager. If it is gone by now, the record is still saved.
        auto self = weak.lock();
        if (self && self->diskCacheCapacity != 0) {
            // The steps go from harmless to drastic, and the size is measured again before each,
            // so cached rows are dropped only if compacting was not enough. At the default
            // capacity a file of 10485759 bytes skips all three, and one of 10485760 starts with
            // the first.
            if (self->calculateCacheFileSize() >= self->diskCacheCapacity) self->releaseDiskCacheCapacity();
            if (self->calculateCacheFileSize() >= self->diskCacheCapacity) self->removeAllExpiredPersistedResponse();
            if (self->calculateCacheFileSize() >= self->diskCacheCapacity) self->removeAllPersistedResponses();
        }
        if (!record->save()) LWN_LOG(4, "cached response could not be written for key %s", record->requestKey.c_str());
    });
}

void LWCacheManager::setCacheExpireTime(double seconds, LWURLRequest& request) {
    auto current = cachedResponseForRequest(request);
    if (!current) return;
    // The record found may be the one held in memory and by other callers, so the new expiry is
    // set on a copy.
    auto record = std::make_shared<LWCachedResponse>(*current);
    // Zero, a negative value or NaN leaves the expiry as it was, and the record is stored again
    // unchanged.
    if (seconds > 0) {
        const double bounded = boundedLifetime(seconds, defaultExpireTime, maxCacheAge);
        // The lifetime counts from creation, not from this call: created at 1000 with 3600
        // seconds, the record expires at 4600. Because the expiry is set here,
        // storeCachedResponse() does not work out its own.
        record->expireDate = record->createDate.value_or(LWHTTPDate::sharedInstance().now()) + bounded;
    }
    storeCachedResponse(record, request);
}

// --- removal

void LWCacheManager::complete(Completion completion) {
    // The completion is queued and not called directly, so it does not run inside the caller's own
    // call.
    if (completion) dispatch_async(dispatch_get_main_queue(), std::move(completion));
}

void LWCacheManager::removeCachedResponseForRequest(LWURLRequest& request, Completion completion) {
    const std::string key = request.lw_cacheKey();
    if (key.empty()) return;
    memoryRemove(key);
    request.setLw_isCached(false);
    removePersistedResponseWithCacheKey(key, std::move(completion));
}

void LWCacheManager::removePersistedResponseWithCacheKey(const std::string& key, Completion completion) {
    if (key.empty()) {
        complete(std::move(completion));
        return;
    }
    // The block captures the key by value and no manager, so the row is deleted even if the
    // manager is destroyed first.
    dispatch_async(ioQueue(), [key, completion = std::move(completion)]() mutable {
        LWCacheDBHelper::sharedInstance().executeUpdate("DELETE FROM TBL_LW_CACHE_RESPONSE WHERE requestkey = ?",
                                                        {key});
        if (completion) dispatch_async(dispatch_get_main_queue(), std::move(completion));
    });
}

void LWCacheManager::removeAllCachedResponsesOnCompletion(Completion completion) {
    clearMemoryCache();
    std::weak_ptr<LWCacheManager> weak = weak_from_this();
    dispatch_async(ioQueue(), [weak, completion = std::move(completion)]() mutable {
        // If the manager is gone the rows stay, but the completion is still delivered.
        if (auto self = weak.lock()) self->removeAllPersistedResponses();
        if (completion) dispatch_async(dispatch_get_main_queue(), std::move(completion));
    });
}

void LWCacheManager::removeCachedResponsesSinceDate(double date, Completion completion) {
    const int64_t since = lw_wholeSeconds(date);
    // The record's date and the limit pass through the same conversion as the SQL argument, so
    // memory and database use the same second as the cut-off. Records without a creation date stay
    // in memory.
    memoryRemoveIf([since](const LWCachedResponse& record) {
        return record.createDate && lw_wholeSeconds(*record.createDate) >= since;
    });
    std::weak_ptr<LWCacheManager> weak = weak_from_this();
    dispatch_async(ioQueue(), [weak, date, completion = std::move(completion)]() mutable {
        if (auto self = weak.lock()) self->removeAllPersistedResponsesSinceDate(date);
        if (completion) dispatch_async(dispatch_get_main_queue(), std::move(completion));
    });
}

void LWCacheManager::removeAllExpiredResponse(Completion completion) {
    memoryRemoveIf([](const LWCachedResponse& record) { return record.isExpired(); });
    std::weak_ptr<LWCacheManager> weak = weak_from_this();
    dispatch_async(ioQueue(), [weak, completion = std::move(completion)]() mutable {
        if (auto self = weak.lock()) self->removeAllExpiredPersistedResponse();
        if (completion) dispatch_async(dispatch_get_main_queue(), std::move(completion));
    });
}

void LWCacheManager::releaseDiskCacheCapacity() {
    LWN_LOG(2, "Release disk cache capacity");
    // Deleting rows by itself normally leaves their pages inside the file; VACUUM rebuilds it
    // without them. SQLite refuses VACUUM inside a transaction, so do not call this within one.
    LWCacheDBHelper::sharedInstance().executeUpdate("VACUUM");
}

void LWCacheManager::removeAllPersistedResponses() {
    LWCacheDBHelper::sharedInstance().executeUpdate("DELETE FROM TBL_LW_CACHE_RESPONSE");
    // The file has to shrink here, because the capacity check measures file size and not the
    // number of rows.
    releaseDiskCacheCapacity();
}

void LWCacheManager::removeAllPersistedResponsesSinceDate(double date) {
    LWCacheDBHelper::sharedInstance().executeUpdate("DELETE FROM TBL_LW_CACHE_RESPONSE WHERE createdate >= ?",
                                                    {lw_wholeSeconds(date)});
}

void LWCacheManager::removeAllExpiredPersistedResponse() {
    // Rows without an expiry (0) never expire.
    LWCacheDBHelper::sharedInstance().executeUpdate(
        "DELETE FROM TBL_LW_CACHE_RESPONSE WHERE expiredate > 0 AND expiredate <= ?",
        {lw_wholeSeconds(LWHTTPDate::sharedInstance().now())});
    releaseDiskCacheCapacity();
}

// --- size

uint64_t LWCacheManager::calculateCacheFileSize() const {
    std::error_code error;
    const std::string path = LWCacheDBHelper::sharedInstance().defaultDBFilePath();
    uint64_t total = 0;
    for (const char* suffix : {"", "-wal"}) {
        // The write-ahead log counts too, since recent writes may still be there and not in the
        // main file. On failure file_size returns the largest possible value, so a missing file
        // must be skipped and not added.
        const auto size = std::filesystem::file_size(path + suffix, error);
        if (!error) total += size;
    }
    return total;
}

uint64_t LWCacheManager::getCurCacheSize() {
    uint64_t size = 0;
    // The measurement waits its turn on the queue, so it includes the writes queued before it.
    dispatch_sync(ioQueue(), [&] { size = calculateCacheFileSize(); });
    return size;
}

void LWCacheManager::calculateSizeWithCompletionBlock(std::function<void(uint64_t)> completion) {
    std::weak_ptr<LWCacheManager> weak = weak_from_this();
    dispatch_async(ioQueue(), [weak, completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        // If the manager is already gone, the completion receives 0 instead of being dropped.
        const uint64_t size = self ? self->calculateCacheFileSize() : 0;
        if (completion) dispatch_async(dispatch_get_main_queue(), [completion, size] { completion(size); });
    });
}
