// The operations the storage facades share: each rewrites its key with
// Rewrite::key and forwards to the shared KVCache.
#pragma once

#include <optional>
#include <string>

#include "QVStorage/KVCache.h"

using QVStorageObject = KVCache::Object;
using QVStorageKey = std::optional<std::string>;

// The facades' twenty operations, on keys rewritten by Rewrite.
template <class Rewrite>
class QVKeyValueFacade {
public:
    // Rewrite has to supply a static key() that takes a QVStorageKey. It runs at each call, so
    // with QVUserStorageKey and the prefix "42" the key "a" is looked up as "qv__42__a", and as
    // "qv__7__a" once the prefix is "7".
    static bool containsObjectForKey(const QVStorageKey& key) {
        return KVCache::sharedCache()->containsObjectForKey(Rewrite::key(key));
    }
    // An entry is found only through the Rewrite it was stored with: "a" set through QVStorage
    // lies under "qv__a", while QVUserStorage given "a" asks for "qv__42__a".
    static std::optional<QVStorageObject> objectForKey(const QVStorageKey& key) {
        return KVCache::sharedCache()->objectForKey(Rewrite::key(key));
    }
    // An absent object is passed on as it is; this layer neither drops the call nor turns it into
    // a removal. A nil key is not refused either: through QVStorage it addresses the entry "qv__".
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
    // The order is cost, then ageLimit. Since size_t and double convert to each other implicitly,
    // swapped arguments would still compile.
    static void setObjectForKeyWithCostAgeLimit(const std::optional<QVStorageObject>& object, const QVStorageKey& key,
                                                size_t cost, double ageLimit) {
        KVCache::sharedCache()->setObjectForKeyWithCostAgeLimit(object, Rewrite::key(key), cost, ageLimit);
    }
    // The key is rewritten with the prefix of this moment, not that of the store: "a" set under
    // "42" and removed under "7" aims at "qv__7__a" and leaves "qv__42__a" in place.
    static void removeObjectForKey(const QVStorageKey& key) {
        KVCache::sharedCache()->removeObjectForKey(Rewrite::key(key));
    }
    // With no key to rewrite, this and the next two calls are the same operation on the shared
    // cache whichever Rewrite is used.
    static void trimToDate(double date) { KVCache::sharedCache()->trimToDate(date); }
    static void removeExpiredObjects() { KVCache::sharedCache()->removeExpiredObjects(); }
    static void removeAllObjects() { KVCache::sharedCache()->removeAllObjects(); }

    // The key is rewritten here, on the calling thread, before the cache takes over. A prefix
    // change after this call has returned therefore does not redirect the pending work.
    static void containsObjectForKeyAsync(const QVStorageKey& key, KVCache::ContainsBlock completion) {
        KVCache::sharedCache()->containsObjectForKeyAsync(Rewrite::key(key), std::move(completion));
    }
    static void objectForKeyAsync(const QVStorageKey& key, KVCache::ObjectBlock completion) {
        KVCache::sharedCache()->objectForKeyAsync(Rewrite::key(key), std::move(completion));
    }
    // The completion is taken by value and moved on, so what the block captured is not copied
    // again at this layer. The same holds for the other asynchronous calls.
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
    // The whole-cache calls take a CacheBlock where the keyed ones take a ContainsBlock or an
    // ObjectBlock, as there is no single entry to report on.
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
