// Small class utilities of the in-house framework.
#pragma once

#include <optional>
#include <string>

class LWCommonUtility {
public:
    // Marks the item at the path as excluded from device backups; a failure
    // is logged at level 5 through LWCUAdditionalLogger.
    static void addDoNotBackupAttribute(const std::string& path);
    // MD5 of the UTF-8 bytes as 32 lower-case hex digits; nil for nil or "".
    static std::optional<std::string> md5StringFromString(const std::optional<std::string>& text);
    // The main bundle's "CFBundleShortVersionString"; nil when missing.
    static std::optional<std::string> appVersionString();
};
