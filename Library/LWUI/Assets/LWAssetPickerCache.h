// The grid thumbnails shared by every asset grid: at most 40, by asset
// identifier, the least recently used dropped first; emptied on a memory
// warning.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Runtime/Runtime.h"
#include "UIKit/UIImage.h"

class LWAssetPickerCache : public NSObject {
    OBJC_CLASS(LWAssetPickerCache, NSObject)
public:
    static std::shared_ptr<LWAssetPickerCache> shareAssetPickerCache();

    size_t countLimit() const { return countLimit_; }
    std::shared_ptr<UIImage> objectForKey(const std::string& key);
    void setObjectForKey(const std::shared_ptr<UIImage>& image, const std::string& key);
    void removeAllObjects();
    size_t count() const;

private:
    size_t countLimit_ = 40;
    mutable std::mutex mutex_;
    std::list<std::string> order_;
    std::unordered_map<std::string, std::pair<std::shared_ptr<UIImage>, std::list<std::string>::iterator>> images_;
};
