/*
 * Keeps two entries in the user storage: the last province and one JSON object holding all cached
 * records by key. Saving or expiring a record reads the whole object, changes the copy and writes
 * it back. Expiry is checked only when a record is asked for.
 */
#include "QVShop/QVShopCacheManager.h"

#include <cmath>

#include "Dispatch/KVClock.h"
#include "JQFoundation/JQJSONField.h"
#include "QVStorage/QVUserStorage.h"

namespace {
const std::string kCacheKey = "kQVShopCacheKey";
const std::string kProvinceKey = "kQVShopProvinceKey1";
}  // namespace

std::shared_ptr<QVShopCacheManager> QVShopCacheManager::sharedManager() {
    // The shared_ptr is allocated and never deleted, so the manager stays usable while other
    // statics are destroyed at exit.
    static auto* shared = new std::shared_ptr<QVShopCacheManager>(std::make_shared<QVShopCacheManager>());
    return *shared;
}

nlohmann::json QVShopCacheManager::currentCache() const {
    auto stored = QVUserStorage::objectForKey(kCacheKey);
    // Anything stored that is not an object is replaced by an empty one, so callers can use find,
    // erase and [] by key without a type error.
    return stored && stored->is_object() ? *stored : nlohmann::json::object();
}

void QVShopCacheManager::writeCache(const std::optional<nlohmann::json>& cache) {
    if (!cache) return;
    QVUserStorage::setObjectForKey(*cache, kCacheKey);
}

void QVShopCacheManager::saveDataForKey(const std::optional<nlohmann::json>& data,
                                        const std::optional<std::string>& key) {
    if (!data || !key) return;
    auto cache = currentCache();
    cache[*key] = *data;
    writeCache(cache);
}

std::optional<nlohmann::json> QVShopCacheManager::validDataForKey(const std::string& key) {
    auto cache = currentCache();
    auto it = cache.find(key);
    if (it != cache.end()) {
        const auto now = static_cast<int64_t>(std::floor(KVClock::wallNow() * 1000.0));
        // The limit itself is already too late: a record with validTime 1000 is returned at 999
        // and removed at 1000.
        if (now < jqfield::integer(*it, "validTime")) return *it;
    }
    // Also reached for an unknown key; erase then changes nothing and the same content is written
    // back.
    cache.erase(key);
    writeCache(cache);
    return std::nullopt;
}

void QVShopCacheManager::saveCurrentProvince(const std::optional<std::string>& name) {
    if (!name) return;
    QVUserStorage::setObjectForKey(nlohmann::json(*name), kProvinceKey);
}

std::optional<std::string> QVShopCacheManager::currentProvince() const {
    auto stored = QVUserStorage::objectForKey(kProvinceKey);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
}
