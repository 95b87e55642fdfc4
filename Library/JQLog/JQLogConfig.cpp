/*
 * Creates the shared settings object and guards its two strings with one mutex; the numbers and
 * switches are atomics and need no lock.
 */
#include "JQLog/JQLogConfig.h"

#include "Foundation/NSPathUtilities.h"

std::shared_ptr<JQLogConfig> JQLogConfig::sharedInstance() {
    static const std::shared_ptr<JQLogConfig> instance = std::make_shared<JQLogConfig>();
    return instance;
}

JQLogConfig::JQLogConfig() {
    const auto library = NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, true);
    // With no Library folder found, the path is built on an empty string instead of reading the
    // front of an empty list.
    fileLoggerDirectory_ = NSStringByAppendingPathComponent(library.empty() ? "" : library.front(), "JQLogs");
}

std::string JQLogConfig::fileLoggerDirectory() const {
    std::lock_guard lock(mutex_);
    return fileLoggerDirectory_;
}

void JQLogConfig::setFileLoggerDirectory(std::string directory) {
    std::lock_guard lock(mutex_);
    fileLoggerDirectory_ = std::move(directory);
}

std::string JQLogConfig::logModuleName() const {
    std::lock_guard lock(mutex_);
    return logModuleName_;
}

void JQLogConfig::setLogModuleName(std::string name) {
    std::lock_guard lock(mutex_);
    logModuleName_ = std::move(name);
}
