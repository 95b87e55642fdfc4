// The app's log-file manager: the log folder of the shared config, file
// names dated in China time, and the log folders of the app group.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Logging/KVLogFileManagerDefault.h"

class JQLogFileManager : public KVLogFileManagerDefault {
public:
    // The one instance, over the folder that the shared JQLogConfig's
    // fileLoggerDirectory holds when it is first asked for.
    static std::shared_ptr<JQLogFileManager> sharedInstance();

    explicit JQLogFileManager(std::string logDirectory) : KVLogFileManagerDefault(std::move(logDirectory)) {}

    // "<group container>/Library/jqlogs"; "" when the group has no container.
    static std::string getGroupJQLogsRootDirWithGroupId(const std::string& groupId);
    // The group root above, with `name` appended when it is not empty.
    static std::string fileLoggerDirectory(const std::string& name, const std::string& groupId);
    // For every entry of the group root, the sorted log-file paths of a
    // manager over root/entry, appended in directory order.
    static std::vector<std::string> sortedLogFilePathsWithGroupId(const std::string& groupId);
    // Both return at once; the work runs on the default-priority global
    // queue. The first deletes "<Documents>/JQLogs", the second
    // "<group container>/jqlogs", each when it exists.
    static void clearOldLogFilesOfMainApp();
    static void clearOldLogFilesOfExtentionWithGroupId(const std::string& groupId);

    // Pattern "yyyy'-'MM'-'dd' 'HH'-'mm'", locale "zh_CN", zone "GMT+0800";
    // one formatter per thread.
    std::shared_ptr<NSDateFormatter> logFileDateFormatter() const override;
};
