/*
 * Builds the app and system version strings once at construction and answers exact, case-sensitive
 * membership questions about the configured lists.
 */
#include "OVStatistics/OVSConfig.h"

#include <algorithm>

#include "Foundation/NSBundle.h"
#include "UIKit/UIDevice.h"

namespace {

bool cfgContains(const OVSStringList& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A missing or non-string entry becomes an empty string, so building the version text cannot fail
// on its type.
std::string cfgInfoString(const char* key) {
    const nlohmann::json value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

OVSConfig& OVSConfig::sharedInstance() {
    static OVSConfig* const instance = new OVSConfig();
    return *instance;
}

OVSConfig::OVSConfig() {
    OS_V_ = "ios" + UIDevice::currentDevice()->systemVersion();
    // Version "1.2" with build "34" gives "APP1.2/34".
    app_v_ = "APP" + cfgInfoString("CFBundleShortVersionString") + "/" + cfgInfoString("CFBundleVersion");
}

// The lists are searched where they are, under the lock, without a copy.
bool OVSConfig::listContains(const OVSStringList& list, const std::string& name) const {
    std::shared_lock lock(mutex_);
    return cfgContains(list, name);
}

// The list is passed by reference before the lock is taken; its contents are read only inside
// listContains, under the shared lock.
bool OVSConfig::isSkipMark(const std::string& name) const { return listContains(skipMark_, name); }
bool OVSConfig::isUploadAnchor(const std::string& name) const { return listContains(uploadAnchor_, name); }
bool OVSConfig::isUniversalPage(const std::string& name) const { return listContains(universalPage_, name); }
bool OVSConfig::isAwakeEndAnchor(const std::string& name) const { return listContains(awakeEndAnchor_, name); }
