/*
 * Supplies the response cache's folder, table definitions and schema check to LWDatabaseHelper,
 * which it extends. One shared helper is opened on first use.
 */
#include "LWNetworking/Cache/LWCacheDBHelper.h"

#include <cstdlib>

#include "Foundation/NSPathUtilities.h"

LWCacheDBHelper& LWCacheDBHelper::sharedInstance() {
    // The helper is never deleted, so it remains usable while static objects are destroyed at
    // exit.
    static LWCacheDBHelper* instance = [] {
        auto* helper = new LWCacheDBHelper();
        helper->open();
        return helper;
    }();
    return *instance;
}

std::string LWCacheDBHelper::cacheFolder() const {
    const std::string caches = LWDatabaseHelper::cacheFolder();
    // An empty base stays empty instead of turning into the relative path "LWHTTPCache".
    return caches.empty() ? std::string() : NSStringByAppendingPathComponent(caches, "LWHTTPCache");
}

std::vector<std::string> LWCacheDBHelper::setupSqls() const {
    // Each table is dropped before it is created, so the list can run over a partly built schema,
    // at the cost of all cached rows. The version written here must not exceed kLWCacheDBVersion,
    // or checkSchema() would report a new database as Newer.
    return {
        "DROP TABLE IF EXISTS TBL_LW_CACHE_PROFILE",
        "CREATE TABLE TBL_LW_CACHE_PROFILE (id INTEGER PRIMARY KEY AUTOINCREMENT, propertyname varchar(40), "
        "propertyvalue varchar(300))",
        "INSERT INTO TBL_LW_CACHE_PROFILE (propertyname, propertyvalue) SELECT 'db_version', '1010000'",
        "DROP TABLE IF EXISTS TBL_LW_CACHE_RESPONSE",
        "CREATE TABLE TBL_LW_CACHE_RESPONSE (id INTEGER PRIMARY KEY AUTOINCREMENT, requestkey varchar(36,0), "
        "response blob, version INTEGER DEFAULT 0, createdate INTEGER DEFAULT 0, expiredate INTEGER DEFAULT 0, "
        "UNIQUE(requestkey))",
    };
}

LWDatabaseHelper::SchemaState LWCacheDBHelper::checkSchema() {
    bool hasResponses = false;
    executeQuery("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'TBL_LW_CACHE_RESPONSE'",
                 [&](const LWDatabaseRow&, bool*) { hasResponses = true; });
    std::string version;
    executeQuery("SELECT propertyvalue FROM TBL_LW_CACHE_PROFILE WHERE propertyname = 'db_version'",
                 [&](const LWDatabaseRow& row, bool* stop) {
                     version = row.stringForColumn("propertyvalue");
                     *stop = true;
                 });
    if (!hasResponses || version.empty()) return SchemaState::Missing;
    // Only a higher version is refused: 1010001 gives Newer, while 1010000 and 1000000 are Usable.
    if (std::strtoll(version.c_str(), nullptr, 10) > kLWCacheDBVersion) return SchemaState::Newer;
    return SchemaState::Usable;
}
