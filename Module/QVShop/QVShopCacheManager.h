// Per-user entries of the shop screens: the last province a shop screen
// obtained ("kQVShopProvinceKey1") and a record cache with expiry
// ("kQVShopCacheKey", each record's "validTime" in milliseconds since 1970).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QVShopCacheManager {
public:
    static std::shared_ptr<QVShopCacheManager> sharedManager();

    void saveDataForKey(const std::optional<nlohmann::json>& data, const std::optional<std::string>& key);
    // The record while now (whole ms) is below its validTime; else removes it.
    std::optional<nlohmann::json> validDataForKey(const std::string& key);
    void saveCurrentProvince(const std::optional<std::string>& name);
    std::optional<std::string> currentProvince() const;
    nlohmann::json currentCache() const;
    void writeCache(const std::optional<nlohmann::json>& cache);
};
