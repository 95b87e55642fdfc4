// One photo-library asset behind the in-house asset picker: a thumbnail, a
// screen-sized preview and the full picture, each synchronously or through
// a completion. This platform has only the Photos library; a wrapper made
// from anything else is empty (no pictures, identifier "", equal only to
// itself).
//
// Every request is exact-size, aspect fit; the synchronous forms go to the
// default image manager, the asynchronous ones to the bounded
// LWAssetAsyncImageManager. Only the synchronous thumbnail allows network
// access.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Media/PHAsset.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIImage.h"

using LWAssetImageCompletion = std::function<void(const std::shared_ptr<UIImage>& image, const nlohmann::json& info)>;

class LWAsset : public NSObject {
    OBJC_CLASS(LWAsset, NSObject)
public:
    // Keeps the argument when it is a PHAsset.
    explicit LWAsset(const std::shared_ptr<NSObject>& asset);
    static std::shared_ptr<LWAsset> initWihtAsset(const std::shared_ptr<NSObject>& asset) {
        return std::make_shared<LWAsset>(asset);
    }

    const PHAssetPtr& phasset() const { return phasset_; }
    // 0 unknown, 1 photo, 2 video; set by whoever makes the wrapper.
    long assetType() const { return assetType_; }
    void setAssetType(long type) { assetType_ = type; }

    // 150 x 150.
    std::shared_ptr<UIImage> thumbnail() const;
    std::shared_ptr<UIImage> thumbnailWithSize(CGSize size) const;
    // Asynchronous; the info's "PHImageResultRequestIDKey" holds this
    // asset's local identifier (a text), so a reused cell can tell whose
    // picture arrived. The request runs even without a completion.
    int32_t requestThumbnailImageWithSize(CGSize size, LWAssetImageCompletion completion) const;
    // The main screen's size in points.
    std::shared_ptr<UIImage> previewImage() const;
    int32_t requestPreviewImageWithCompletion(LWAssetImageCompletion completion) const;
    std::shared_ptr<UIImage> originImage() const;
    int32_t requestOriginImageWithCompletion(LWAssetImageCompletion completion) const;

    // The Photos identifier, else "".
    std::string localIdentifier() const;
    std::shared_ptr<NSObject> absoluteAsset() const { return phasset_; }
    // Same object, or both Photos-backed with equal identifiers.
    bool isEqual(const std::shared_ptr<const LWAsset>& other) const;
    size_t hash() const;

private:
    std::shared_ptr<UIImage> requestSynchronously(CGSize size, bool network) const;
    PHAssetPtr phasset_;
    long assetType_ = 0;
};
using LWAssetPtr = std::shared_ptr<LWAsset>;
