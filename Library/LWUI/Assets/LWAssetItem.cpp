/*
 * Gives a grid tile its picture, from the wrapped asset for LWAssetItem and from a named image for
 * LWCameraAssetItem, either directly or through a completion.
 */
#include "LWUI/Assets/LWAssetItem.h"

OBJC_REGISTER(LWAssetItem);
OBJC_REGISTER(LWCameraAssetItem);

std::shared_ptr<UIImage> LWAssetItem::itemImage() const { return asset ? asset->thumbnailWithSize(thumbnailSize) : nullptr; }

int32_t LWAssetItem::itemImageWithCompletion(LWAssetImageCompletion completion) const {
    return asset ? asset->requestThumbnailImageWithSize(thumbnailSize, std::move(completion)) : 0;
}

bool LWAssetItem::isEqual(const std::shared_ptr<const LWAssetItem>& other) const {
    if (!other) return false;
    if (other.get() == this) return true;
    return asset && other->asset && asset->isEqual(other->asset);
}

std::shared_ptr<UIImage> LWCameraAssetItem::itemImage() const { return UIImage::imageNamed(imageName); }

int32_t LWCameraAssetItem::itemImageWithCompletion(LWAssetImageCompletion completion) const {
    // The info is JSON null here, not an object, so a completion must check it before looking up
    // keys.
    if (completion) completion(itemImage(), nullptr);
    return 0;
}
