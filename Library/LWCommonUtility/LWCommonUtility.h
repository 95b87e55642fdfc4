// Small class utilities of the in-house framework, the property-description
// helper and the date read from a web server's response.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Runtime.h"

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

class LWRuntimeHelper {
public:
    // The names of the properties the class itself declares (inherited ones
    // excluded), in the order the runtime lists them; a name that is not
    // valid UTF-8 is skipped. Empty for nil.
    static std::vector<std::string> getPropertyList(const objc::Class* cls);
    // The object's description; "" for nil.
    static std::string customDescriptionOf(const id& object);
};

// The date (seconds since 1970) of the "Date" header that a web server sends,
// read with one GET to the reference address. The completion runs on a
// private queue; it gets nil when the response carries no readable Date, and
// is not called at all when no HTTP response arrives.
void NSDate_netWorkDateWithCompleteBlock(std::function<void(std::optional<double> date)> completion);

// The reference address: any public web server whose responses carry a
// "Date" header (a setting).
std::string NSDate_netWorkDateReferenceURL();
void NSDate_setNetWorkDateReferenceURL(std::string url);

// The fixed English HTTP date of a "Date" header ("Sun, 06 Nov 1994 08:49:37
// GMT") as seconds since 1970 in GMT; nil when it cannot be read.
std::optional<double> LWParseNetworkDateHeader(const std::string& header);
