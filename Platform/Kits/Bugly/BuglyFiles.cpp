#include "Kits/Bugly/BuglyFiles.h"

#include <fstream>
#include <vector>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"

namespace kv::bugly {

std::string filePath(const std::string& name) {
    const std::vector<std::string> caches =
        NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    const std::string base =
        caches.empty() ? NSStringByAppendingPathComponent(NSHomeDirectory(), "Library/Caches") : caches.front();
    return NSStringByAppendingPathComponent(NSStringByAppendingPathComponent(base, "bugly"), name);
}

void appendJSONLine(const std::string& path, const nlohmann::json& record) {
    NSFileManager::defaultManager()->createDirectoryAtPath(NSStringByDeletingLastPathComponent(path), true);
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace kv::bugly
