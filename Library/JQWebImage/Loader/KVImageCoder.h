// Image coders and their registry: the loader decodes downloaded bytes with
// the first registered coder that takes them. PNG, JPEG and GIF (animated
// GIFs become animated images) are registered from the start; WebP only once
// its coder is added, as the app does at launch.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/NSData.h"
#include "UIKit/UIImage.h"

class KVImageCoder {
public:
    virtual ~KVImageCoder() = default;
    virtual bool canDecodeFromData(const NSData& data) const = 0;
    // nullptr when the bytes do not decode.
    virtual std::shared_ptr<UIImage> decodedImageWithData(const NSData& data) const = 0;
};

// PNG, JPEG and GIF through the platform's image source.
class KVImageIOCoder : public KVImageCoder {
public:
    static std::shared_ptr<KVImageIOCoder> sharedCoder();
    bool canDecodeFromData(const NSData& data) const override;
    std::shared_ptr<UIImage> decodedImageWithData(const NSData& data) const override;
};

// WebP, still and animated.
class KVImageWebPCoder : public KVImageCoder {
public:
    static std::shared_ptr<KVImageWebPCoder> sharedCoder();
    bool canDecodeFromData(const NSData& data) const override;
    std::shared_ptr<UIImage> decodedImageWithData(const NSData& data) const override;
};

class KVImageCodersManager {
public:
    static std::shared_ptr<KVImageCodersManager> sharedManager();
    // Added coders are asked before the earlier ones; adding one twice does nothing.
    void addCoder(const std::shared_ptr<KVImageCoder>& coder);
    void removeCoder(const std::shared_ptr<KVImageCoder>& coder);
    std::vector<std::shared_ptr<KVImageCoder>> coders() const;
    std::shared_ptr<UIImage> decodedImageWithData(const NSData& data) const;

    KVImageCodersManager();

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<KVImageCoder>> coders_;
};
