/*
 * Keeps one process-wide services object whose key is read and written under a mutex.
 */
#include "Kits/AMapLocation/AMapServices.h"

#include <mutex>

namespace {
// Allocated once and never freed, so it stays usable during static destruction.
std::mutex& keyMutex() {
    static auto* m = new std::mutex;
    return *m;
}
}  // namespace

std::shared_ptr<AMapServices> AMapServices::sharedServices() {
    static auto* shared = new std::shared_ptr<AMapServices>(std::make_shared<AMapServices>());
    return *shared;
}

std::string AMapServices::apiKey() const {
    std::lock_guard lock(keyMutex());
    return apiKey_;
}

void AMapServices::setApiKey(const std::string& key) {
    std::lock_guard lock(keyMutex());
    apiKey_ = key;
}
