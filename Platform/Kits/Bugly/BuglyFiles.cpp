#include "Kits/Bugly/BuglyFiles.h"

#include <vector>

#include "Foundation/KVPrivateFiles.h"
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
    kvAppendToPrivateFile(path, record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
}

}  // namespace kv::bugly
