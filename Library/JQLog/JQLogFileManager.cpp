/*
 * Works out where log files live, both for the app and for app-group containers, clears two
 * further log folders in the background and supplies the date formatter for file names. The group
 * paths all start from one helper whose empty result means that there is no container, and each
 * caller passes that on as an empty path, an empty list or no work.
 */
#include "JQLog/JQLogFileManager.h"

#include <unordered_map>

#include "Dispatch/Dispatch.h"
#include "JQLog/JQLogConfig.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"

namespace {

// The quoted parts are literal text, so a time of 14:30 is written as 14-30, without a colon; the
// finest unit is the minute.
constexpr const char* kLogFileDatePattern = "yyyy'-'MM'-'dd' 'HH'-'mm'";

// The shared container of an app group: "Shared/AppGroup/<id>" in the app
// container; "" (no container) for an empty id.
std::string JQAppGroupContainerPath(const std::string& groupId) {
    // Without this test an empty id would give the AppGroup folder itself, which holds the
    // containers of all groups.
    if (groupId.empty()) return "";
    return NSStringByAppendingPathComponent(
        NSStringByAppendingPathComponent(NSStringByAppendingPathComponent(KVAppContainer::root(), "Shared"), "AppGroup"),
        groupId);
}

}  // namespace

std::shared_ptr<JQLogFileManager> JQLogFileManager::sharedInstance() {
    // JQLog::initLogSystemWithConfig asks for this instance, so a folder set in the config after
    // that call no longer reaches it.
    static const std::shared_ptr<JQLogFileManager> instance =
        std::make_shared<JQLogFileManager>(JQLogConfig::sharedInstance()->fileLoggerDirectory());
    return instance;
}

std::string JQLogFileManager::getGroupJQLogsRootDirWithGroupId(const std::string& groupId) {
    const std::string container = JQAppGroupContainerPath(groupId);
    if (container.empty()) return "";
    return NSStringByAppendingPathComponent(NSStringByAppendingPathComponent(container, "Library"), "jqlogs");
}

std::string JQLogFileManager::fileLoggerDirectory(const std::string& name, const std::string& groupId) {
    const std::string root = getGroupJQLogsRootDirWithGroupId(groupId);
    // An empty root is returned as it is, even when a name is given, so that the name alone never
    // becomes a relative path.
    if (root.empty() || name.empty()) return root;
    return NSStringByAppendingPathComponent(root, name);
}

std::vector<std::string> JQLogFileManager::sortedLogFilePathsWithGroupId(const std::string& groupId) {
    std::vector<std::string> paths;
    const std::string root = getGroupJQLogsRootDirWithGroupId(groupId);
    if (root.empty()) return paths;
    for (const auto& entry : NSFileManager::defaultManager()->contentsOfDirectoryAtPath(root)) {
        // Each entry gets a temporary manager of its own, so the order holds only within an entry:
        // all files of the first folder precede those of the second, whatever their dates.
        const JQLogFileManager manager(NSStringByAppendingPathComponent(root, entry));
        for (auto& path : manager.sortedLogFilePaths()) paths.push_back(std::move(path));
    }
    return paths;
}

void JQLogFileManager::clearOldLogFilesOfMainApp() {
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [] {
        const auto documents = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
        if (documents.empty()) return;
        const std::string directory = NSStringByAppendingPathComponent(documents.front(), "JQLogs");
        auto fileManager = NSFileManager::defaultManager();
        if (!fileManager->fileExistsAtPath(directory)) return;
        fileManager->removeItemAtPath(directory);
        NSLog("清空老版本里的日志文件");
    });
}

void JQLogFileManager::clearOldLogFilesOfExtentionWithGroupId(const std::string& groupId) {
    // The group id is captured by value because the block can run after the caller's string is
    // gone.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [groupId] {
        const std::string container = JQAppGroupContainerPath(groupId);
        if (container.empty()) return;
        const std::string directory = NSStringByAppendingPathComponent(container, "jqlogs");
        auto fileManager = NSFileManager::defaultManager();
        if (fileManager->fileExistsAtPath(directory)) fileManager->removeItemAtPath(directory);
    });
}

std::shared_ptr<NSDateFormatter> JQLogFileManager::logFileDateFormatter() const {
    // Date formatters are not shared between threads: each thread keeps its
    // own under a key naming the pattern.
    thread_local std::unordered_map<std::string, std::shared_ptr<NSDateFormatter>> threadDictionary;
    const std::string key = NSStringFormat("logFileDateFormatter.%s", kLogFileDatePattern);
    // The first lookup on a thread inserts a null pointer, and the reference lets the code below
    // fill that very slot; later calls on the thread find it set.
    auto& formatter = threadDictionary[key];
    if (!formatter) {
        formatter = std::make_shared<NSDateFormatter>();
        formatter->setDateFormat(kLogFileDatePattern);
        formatter->setLocale(NSLocale::localeWithLocaleIdentifier("zh_CN"));
        if (auto zone = NSTimeZone::timeZoneWithName("GMT+0800")) formatter->setTimeZone(*zone);
    }
    return formatter;
}
