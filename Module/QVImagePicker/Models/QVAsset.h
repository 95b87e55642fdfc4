// One photo of the library as the image picker hands it on: the Photos
// asset, its identifier (the key of the helper's running image requests)
// and the grid thumbnail once loaded, dropped on a memory warning.
// Equality is identity: the grid's selection holds the very objects of its
// asset list.
#pragma once

#include <memory>
#include <string>

#include "Media/PHAsset.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIImage.h"

class QVAsset : public NSObject {
    OBJC_CLASS(QVAsset, NSObject)
public:
    // Observes memory warnings from the start.
    static std::shared_ptr<QVAsset> assetWithPHAsset(const PHAssetPtr& asset);
    ~QVAsset() override;

    PHAssetPtr asset;
    std::string assetIdentifier;
    std::shared_ptr<UIImage> cacheImage;
};
using QVAssetPtr = std::shared_ptr<QVAsset>;
