// The response cache's database: "LWHTTPCache.db" in "LWHTTPCache" under the
// caches directory, a profile table holding "db_version" and one row per
// cached response. See LWDatabaseHelper for how a damaged or newer file is met.
#pragma once

#include "LWNetworking/Cache/LWDatabaseHelper.h"

inline constexpr const char* kLWCacheResponseTable = "TBL_LW_CACHE_RESPONSE";
inline constexpr int64_t kLWCacheDBVersion = 1010000;

class LWCacheDBHelper : public LWDatabaseHelper {
public:
    static LWCacheDBHelper& sharedInstance();

    std::string defaultDBFileName() const override { return "LWHTTPCache.db"; }
    std::string cacheFolder() const override;
    bool isAllowBackup() const override { return false; }
    std::vector<std::string> setupSqls() const override;
    SchemaState checkSchema() override;

private:
    LWCacheDBHelper() = default;
};
