// One tile of the asset grid: the asset, whether it is selected, its
// 1-based place in the selection (0 when not selected) and the size its
// thumbnail is asked at. LWCameraAssetItem is the camera tile, with the
// name of the main-bundle image it shows and no asset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "LWUI/Assets/LWAsset.h"
#include "Runtime/Runtime.h"

class LWAssetItem : public NSObject {
    OBJC_CLASS(LWAssetItem, NSObject)
public:
    LWAssetPtr asset;
    bool selected = false;
    long index = 0;
    CGSize thumbnailSize{0, 0};

    // The asset's thumbnail at thumbnailSize; nullptr without an asset.
    virtual std::shared_ptr<UIImage> itemImage() const;
    // The asset's asynchronous thumbnail; 0 without an asset (the completion
    // is then never called).
    virtual int32_t itemImageWithCompletion(LWAssetImageCompletion completion) const;
    // Same object, or both with assets and the assets equal.
    bool isEqual(const std::shared_ptr<const LWAssetItem>& other) const;
    size_t hash() const { return asset ? asset->hash() : 0; }
};
using LWAssetItemPtr = std::shared_ptr<LWAssetItem>;

class LWCameraAssetItem : public LWAssetItem {
    OBJC_CLASS(LWCameraAssetItem, LWAssetItem)
public:
    std::string imageName;
    void setImageName(std::string name) { imageName = std::move(name); }

    std::shared_ptr<UIImage> itemImage() const override;
    // Calls the completion at once, on the calling thread; returns 0.
    int32_t itemImageWithCompletion(LWAssetImageCompletion completion) const override;
};
