/*
 * Makes picker assets and registers each for memory warnings, on which it drops its cached
 * thumbnail. A null Photos asset still yields an object, with an empty identifier.
 */
#include "QVImagePicker/Models/QVAsset.h"

#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIApplication.h"

OBJC_REGISTER(QVAsset);

std::shared_ptr<QVAsset> QVAsset::assetWithPHAsset(const PHAssetPtr& phasset) {
    auto made = std::make_shared<QVAsset>();
    if (phasset) {
        made->asset = phasset;
        made->assetIdentifier = phasset->localIdentifier();
    }
    // Weak, so the notification block itself does not keep the asset alive.
    std::weak_ptr<QVAsset> weak = made;
    NSNotificationCenter::defaultCenter()->addObserver(
        made,
        [weak](const NSNotification&) {
            if (auto held = weak.lock()) held->cacheImage = nullptr;
        },
        UIApplicationDidReceiveMemoryWarningNotification, nullptr);
    return made;
}

QVAsset::~QVAsset() = default;
