// Image coders and their registry: the loader decodes downloaded bytes with
// the first registered coder that takes them. PNG, JPEG and GIF (animated
// GIFs become animated images) are registered from the start; WebP only once
// its coder is added, as the app does at launch.
//
// Pictures decode at the size they are drawn at (KVImageTargetSize): the
// image source reduces while it decodes, and the image keeps the point size
// of the whole picture (its scale is the reduction), so layouts that read an
// image's size see the same size whatever was decoded. Animations decode
// their frames as they are shown.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/NSData.h"
#include "JQWebImage/Loader/KVWebImageDefines.h"
#include "UIKit/UIImage.h"

class KVImageCoder {
public:
    virtual ~KVImageCoder() = default;
    virtual bool canDecodeFromData(const NSData& data) const = 0;
    // nullptr when the bytes do not decode. Without a size: the whole
    // picture, within the pixel budget.
    virtual std::shared_ptr<UIImage> decodedImageWithData(const NSData& data, const KVImageTargetSize& size) const = 0;
    std::shared_ptr<UIImage> decodedImageWithData(const NSData& data) const {
        return decodedImageWithData(data, KVImageTargetSize::originalSize());
    }
};

// PNG, JPEG and GIF through the platform's image source.
class KVImageIOCoder : public KVImageCoder {
public:
    static std::shared_ptr<KVImageIOCoder> sharedCoder();
    bool canDecodeFromData(const NSData& data) const override;
    using KVImageCoder::decodedImageWithData;
    std::shared_ptr<UIImage> decodedImageWithData(const NSData& data, const KVImageTargetSize& size) const override;
};

// WebP, still and animated.
class KVImageWebPCoder : public KVImageCoder {
public:
    static std::shared_ptr<KVImageWebPCoder> sharedCoder();
    bool canDecodeFromData(const NSData& data) const override;
    using KVImageCoder::decodedImageWithData;
    std::shared_ptr<UIImage> decodedImageWithData(const NSData& data, const KVImageTargetSize& size) const override;
};

class KVImageCodersManager {
public:
    static std::shared_ptr<KVImageCodersManager> sharedManager();
    // Added coders are asked before the earlier ones; adding one twice does nothing.
    void addCoder(const std::shared_ptr<KVImageCoder>& coder);
    void removeCoder(const std::shared_ptr<KVImageCoder>& coder);
    std::vector<std::shared_ptr<KVImageCoder>> coders() const;
    std::shared_ptr<UIImage> decodedImageWithData(const NSData& data, const KVImageTargetSize& size) const;
    std::shared_ptr<UIImage> decodedImageWithData(const NSData& data) const {
        return decodedImageWithData(data, KVImageTargetSize::originalSize());
    }

    KVImageCodersManager();

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<KVImageCoder>> coders_;
};
