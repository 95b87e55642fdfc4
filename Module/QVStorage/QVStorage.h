// The app's persistent key-value store: QVStorage for global entries,
// QVUserStorage for the logged-in member's entries. Both only rewrite keys
// and forward to the shared KVCache:
//
//   QVStorage      key  ->  "qv__<key>"
//   QVUserStorage  key  ->  "qv__<prefix>__<key>", prefix = QVStorageConfig's
//                                                  prefixKey ("(null)" when unset)
//
// A nil key is the empty key. The per-user prefix is read at each call. The
// whole-cache operations (trimToDate, removeExpiredObjects, removeAllObjects
// and their asynchronous forms) act on every entry, global and every
// member's, whichever facade they are called on.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "QVStorage/KVCache.h"
#include "Runtime/Runtime.h"

// The per-user storage prefix: the member id, set by the app shell at launch
// and at login and cleared at logout. Safe from any thread.
class QVStorageConfig {
public:
    static std::shared_ptr<QVStorageConfig> sharedInstance();

    // nullopt: unset (written "(null)" in keys).
    std::optional<std::string> prefixKey() const;
    void setPrefixKey(std::optional<std::string> prefixKey);

private:
    mutable std::mutex mutex_;
    std::optional<std::string> prefixKey_;
};

using QVStorageObject = KVCache::Object;
using QVStorageKey = std::optional<std::string>;

// The facades' twenty operations, on keys rewritten by Rewrite.
template <class Rewrite>
class QVKeyValueFacade {
public:
    static bool containsObjectForKey(const QVStorageKey& key) {
        return KVCache::sharedCache()->containsObjectForKey(Rewrite::key(key));
    }
    static std::optional<QVStorageObject> objectForKey(const QVStorageKey& key) {
        return KVCache::sharedCache()->objectForKey(Rewrite::key(key));
    }
    static void setObjectForKey(const std::optional<QVStorageObject>& object, const QVStorageKey& key) {
        KVCache::sharedCache()->setObjectForKey(object, Rewrite::key(key));
    }
    static void setObjectForKeyWithAgeLimit(const std::optional<QVStorageObject>& object, const QVStorageKey& key,
                                            double ageLimit) {
        KVCache::sharedCache()->setObjectForKeyWithAgeLimit(object, Rewrite::key(key), ageLimit);
    }
    static void setObjectForKeyWithCost(const std::optional<QVStorageObject>& object, const QVStorageKey& key,
                                        size_t cost) {
        KVCache::sharedCache()->setObjectForKeyWithCost(object, Rewrite::key(key), cost);
    }
    static void setObjectForKeyWithCostAgeLimit(const std::optional<QVStorageObject>& object, const QVStorageKey& key,
                                                size_t cost, double ageLimit) {
        KVCache::sharedCache()->setObjectForKeyWithCostAgeLimit(object, Rewrite::key(key), cost, ageLimit);
    }
    static void removeObjectForKey(const QVStorageKey& key) {
        KVCache::sharedCache()->removeObjectForKey(Rewrite::key(key));
    }
    static void trimToDate(double date) { KVCache::sharedCache()->trimToDate(date); }
    static void removeExpiredObjects() { KVCache::sharedCache()->removeExpiredObjects(); }
    static void removeAllObjects() { KVCache::sharedCache()->removeAllObjects(); }

    static void containsObjectForKeyAsync(const QVStorageKey& key, KVCache::ContainsBlock completion) {
        KVCache::sharedCache()->containsObjectForKeyAsync(Rewrite::key(key), std::move(completion));
    }
    static void objectForKeyAsync(const QVStorageKey& key, KVCache::ObjectBlock completion) {
        KVCache::sharedCache()->objectForKeyAsync(Rewrite::key(key), std::move(completion));
    }
    static void setObjectAsyncForKeyCompletion(const std::optional<QVStorageObject>& object, const QVStorageKey& key,
                                               KVCache::ObjectBlock completion) {
        KVCache::sharedCache()->setObjectAsyncForKeyCompletion(object, Rewrite::key(key), std::move(completion));
    }
    static void setObjectAsyncForKeyWithAgeLimitCompletion(const std::optional<QVStorageObject>& object,
                                                           const QVStorageKey& key, double ageLimit,
                                                           KVCache::ObjectBlock completion) {
        KVCache::sharedCache()->setObjectAsyncForKeyWithAgeLimitCompletion(object, Rewrite::key(key), ageLimit,
                                                                           std::move(completion));
    }
    static void setObjectAsyncForKeyWithCostCompletion(const std::optional<QVStorageObject>& object,
                                                       const QVStorageKey& key, size_t cost,
                                                       KVCache::ObjectBlock completion) {
        KVCache::sharedCache()->setObjectAsyncForKeyWithCostCompletion(object, Rewrite::key(key), cost,
                                                                       std::move(completion));
    }
    static void setObjectAsyncForKeyWithCostAgeLimitCompletion(const std::optional<QVStorageObject>& object,
                                                               const QVStorageKey& key, size_t cost, double ageLimit,
                                                               KVCache::ObjectBlock completion) {
        KVCache::sharedCache()->setObjectAsyncForKeyWithCostAgeLimitCompletion(object, Rewrite::key(key), cost,
                                                                               ageLimit, std::move(completion));
    }
    static void removeObjectForKeyAsync(const QVStorageKey& key, KVCache::ObjectBlock completion) {
        KVCache::sharedCache()->removeObjectForKeyAsync(Rewrite::key(key), std::move(completion));
    }
    static void trimToDateAsync(double date, KVCache::CacheBlock completion) {
        KVCache::sharedCache()->trimToDateAsync(date, std::move(completion));
    }
    static void removeExpiredObjectsAsync(KVCache::CacheBlock completion) {
        KVCache::sharedCache()->removeExpiredObjectsAsync(std::move(completion));
    }
    static void removeAllObjectsAsync(KVCache::CacheBlock completion) {
        KVCache::sharedCache()->removeAllObjectsAsync(std::move(completion));
    }
};

struct QVGlobalStorageKey {
    // "qv__" and the key ("" for nil).
    static std::string key(const QVStorageKey& key);
};

struct QVUserStorageKey {
    // "qv__", the current prefix ("(null)" when unset), "__" and the key.
    static std::string key(const QVStorageKey& key);
};

// Global entries. Also a runtime class, so that the network layer can empty
// the store at logout by name (class method "removeAllObjects").
class QVStorage : public NSObject, public QVKeyValueFacade<QVGlobalStorageKey> {
    OBJC_CLASS(QVStorage, NSObject)
};

// The logged-in member's entries.
class QVUserStorage : public NSObject, public QVKeyValueFacade<QVUserStorageKey> {
    OBJC_CLASS(QVUserStorage, NSObject)
};
