/*
 * Keeps images in memory up to countLimit_, dropping the least recently used first. images_ maps a
 * key to its image and its place in order_, whose front is the latest used; both change together
 * under mutex_. The shared instance empties itself on a memory warning.
 */
#include "LWUI/Assets/LWAssetPickerCache.h"

#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIApplication.h"

OBJC_REGISTER(LWAssetPickerCache);

std::shared_ptr<LWAssetPickerCache> LWAssetPickerCache::shareAssetPickerCache() {
    static auto* shared = [] {
        auto cache = std::make_shared<LWAssetPickerCache>();
        std::weak_ptr<LWAssetPickerCache> weak = cache;
        NSNotificationCenter::defaultCenter()->addObserver(
            cache,
            [weak](const NSNotification&) {
                if (auto held = weak.lock()) held->removeAllObjects();
            },
            UIApplicationDidReceiveMemoryWarningNotification, nullptr);
        return new std::shared_ptr<LWAssetPickerCache>(cache);
    }();
    return *shared;
}

std::shared_ptr<UIImage> LWAssetPickerCache::objectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = images_.find(key);
    if (found == images_.end()) return nullptr;
    // Splicing moves the node without invalidating the iterator stored in images_.
    order_.splice(order_.begin(), order_, found->second.second);
    return found->second.first;
}

void LWAssetPickerCache::setObjectForKey(const std::shared_ptr<UIImage>& image, const std::string& key) {
    std::lock_guard lock(mutex_);
    // The old entry goes first, so a key is never listed twice and a null image simply removes it.
    if (auto found = images_.find(key); found != images_.end()) {
        order_.erase(found->second.second);
        images_.erase(found);
    }
    if (!image) return;
    order_.push_front(key);
    images_[key] = {image, order_.begin()};
    while (images_.size() > countLimit_) {
        // The map entry goes first, as its key is read from the list's last node.
        images_.erase(order_.back());
        order_.pop_back();
    }
}

void LWAssetPickerCache::removeAllObjects() {
    std::lock_guard lock(mutex_);
    images_.clear();
    order_.clear();
}

size_t LWAssetPickerCache::count() const {
    std::lock_guard lock(mutex_);
    return images_.size();
}
