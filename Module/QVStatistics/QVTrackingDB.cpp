/*
 * Loads a JSON resource from disk and turns its "gapTime" into an upload period. A missing path,
 * an unreadable file and bad JSON are each logged and reported to Bugly, and config_ then stays
 * null, which periodFromConfig answers with its defaults.
 */
#include "QVStatistics/QVTrackingDB.h"

#include "Foundation/KVJSONReading.h"
#include "Foundation/NSError.h"
#include "Foundation/NSFileManager.h"
#include "Kits/Bugly/Bugly.h"
#include "QVLog/QVLogger.h"
#include "QVWebResource/QVWebResourceManager.h"

std::shared_ptr<QVTrackingDB> QVTrackingDB::sharedDB() {
    // The static's initialiser runs once, even with several threads calling first, so a failed
    // load is not tried again in this process.
    static const std::shared_ptr<QVTrackingDB> db = [] {
        auto made = std::make_shared<QVTrackingDB>();
        made->load();
        return made;
    }();
    return db;
}

void QVTrackingDB::load() {
    auto path = QVWebResourceManager::sharedManager()->resourcePathWithKey("qvtracking");
    QVLog(3, "QVStatistics", "Load shops data at: %s", path ? path->c_str() : "(null)");
    auto data = path ? NSFileManager::defaultManager()->contentsAtPath(*path) : std::nullopt;
    if (!data) {
        auto error = NSError::errorWithDomain("com.qv.shop", -1, {{"filePath", path ? *path : "invalid path"}});
        QVLog(5, "QVStatistics", "Failed to load shops data, error is: %s", ("com.qv.shop -1 " + (path ? *path : std::string("invalid path"))).c_str());
        Bugly::reportError(error);
        return;
    }
    nlohmann::json parsed = KVJSONParse(*data);
    if (parsed.is_discarded()) {
        auto error = NSError::errorWithDomain("com.qv.shop", -1, {{"filePath", *path}});
        QVLog(5, "QVStatistics", "Failed to load shops data, error is: %s", "not JSON");
        Bugly::reportError(error);
        return;
    }
    config_ = std::move(parsed);
}

QVTrackingDB::Period QVTrackingDB::periodFromConfig(const nlohmann::json& config) {
    Period period;
    if (!config.is_object()) return period;
    auto it = config.find("gapTime");
    if (it == config.end() || !it->is_number()) return period;
    // A number that gives no integer here counts as 0, which means a period of 0 seconds, not the
    // default 30.
    const long long gap = KVJSONInteger<long long>(*it).value_or(0);
    if (gap == -1) {
        period.serverCallStop = true;
    } else if (gap >= 0) {
        // Integer division drops the part-second: 1999 gives 1 and 999 gives 0. Values below -1
        // reach neither branch and keep the default.
        period.seconds = static_cast<double>(gap / 1000);
    }
    return period;
}
