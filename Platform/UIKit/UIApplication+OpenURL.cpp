/*
 * Decides whether a URL could go to another app and records the URLs handed over; nothing is
 * really opened. Everything rests on one process-wide state, the known schemes and the opened
 * URLs, which the public functions lock for themselves. Schemes are stored and looked up in lower
 * case, so case doesn't matter. The list comes from the environment at the first lookup that needs
 * it, unless kvSetInstalledURLSchemes has run before.
 */
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"

namespace {

struct KVOtherAppsState {
    std::mutex mutex;
    bool loaded = false;
    std::vector<std::string> schemes;
    std::vector<std::string> opened;
};

KVOtherAppsState& kvOtherAppsState() {
    // Allocated once and not deleted, so the mutex and the lists stay usable for code that runs
    // during static destruction.
    static auto* apps = new KVOtherAppsState;
    return *apps;
}

std::string kvLowerScheme(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Under the lock.
void kvLoadInstalledSchemes(KVOtherAppsState& apps) {
    if (apps.loaded) return;
    // Set even when the variable is missing, so the environment is read at most once.
    apps.loaded = true;
    if (const char* list = std::getenv("KV_INSTALLED_URL_SCHEMES")) {
        std::stringstream in(list);
        for (std::string scheme; std::getline(in, scheme, ',');) {
            // Empty items are dropped: "Maps,,tel" gives "maps" and "tel".
            if (!scheme.empty()) apps.schemes.push_back(kvLowerScheme(scheme));
        }
    }
}

}  // namespace

bool UIApplication::canOpenURL(const std::shared_ptr<NSURL>& url) const {
    if (!url) return false;
    const std::string scheme = kvLowerScheme(url->scheme());
    if (scheme.empty()) return false;
    if (scheme == "http" || scheme == "https" || url->absoluteString() == UIApplicationOpenSettingsURLString) return true;
    // Answered before the list is consulted, so listing this URL's scheme can't make the page open
    // on an older system.
    if (url->absoluteString() == UIApplicationOpenNotificationSettingsURLString)
        return KVSystemVersionAtLeast(15, 4);
    auto& apps = kvOtherAppsState();
    std::lock_guard lock(apps.mutex);
    kvLoadInstalledSchemes(apps);
    return std::find(apps.schemes.begin(), apps.schemes.end(), scheme) != apps.schemes.end();
}

void UIApplication::openURLOptionsCompletionHandler(const std::shared_ptr<NSURL>& url,
                                                    const UIApplicationOpenURLOptions&,
                                                    std::function<void(bool success)> completion) {
    // canOpenURL takes the same non-recursive mutex, so it has to return before the lock below. A
    // null URL gives false and is not dereferenced.
    const bool taken = canOpenURL(url);
    if (taken) {
        auto& apps = kvOtherAppsState();
        std::lock_guard lock(apps.mutex);
        apps.opened.push_back(url->absoluteString());
    }
    if (completion) dispatch_async(dispatch_get_main_queue(), [completion, taken] { completion(taken); });
}

void UIApplication::openExternalURL(const std::string& url) {
    auto& apps = kvOtherAppsState();
    std::lock_guard lock(apps.mutex);
    apps.opened.push_back(url);
}

void UIApplication::kvSetInstalledURLSchemes(std::vector<std::string> schemes) {
    auto& apps = kvOtherAppsState();
    std::lock_guard lock(apps.mutex);
    // Keeps a later lookup from adding the environment's schemes to this list.
    apps.loaded = true;
    apps.schemes.clear();
    for (auto& scheme : schemes) {
        // "iosamap://" and "iosamap" both name the app.
        if (auto colon = scheme.find(':'); colon != std::string::npos) scheme.resize(colon);
        apps.schemes.push_back(kvLowerScheme(scheme));
    }
}

std::vector<std::string> UIApplication::kvOpenedURLs() {
    auto& apps = kvOtherAppsState();
    std::lock_guard lock(apps.mutex);
    return apps.opened;
}

void UIApplication::kvClearOpenedURLs() {
    auto& apps = kvOtherAppsState();
    std::lock_guard lock(apps.mutex);
    apps.opened.clear();
}
