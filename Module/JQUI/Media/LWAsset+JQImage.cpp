/*
 * Forwards picture requests to the asset; the compressing variant encodes to JPEG and decodes
 * again, giving null when there is no picture or it cannot be encoded.
 */
#include "JQUI/Media/LWAsset+JQImage.h"

std::shared_ptr<UIImage> imageWithSize(const LWAsset& asset, int size) {
    return asset.thumbnailWithSize(CGSizeMake(size, size));
}

std::shared_ptr<UIImage> imageWithSizeCompressionQuality(const LWAsset& asset, int size, double quality) {
    auto image = imageWithSize(asset, size);
    if (!image) return nullptr;
    auto jpeg = UIImageJPEGRepresentation(image, quality);
    return jpeg ? UIImage::imageWithData(*jpeg) : nullptr;
}

std::shared_ptr<UIImage> thumbnailImage(const LWAsset& asset) { return asset.thumbnail(); }
