// Pictures of an asset for the pages that hand assets on: bounded by a
// pixel size (fitting n x n, upright), the same passed once through JPEG,
// and the asset's thumbnail. Synchronous.
#pragma once

#include <memory>

#include "LWUI/Assets/LWAsset.h"
#include "UIKit/UIImage.h"

std::shared_ptr<UIImage> imageWithSize(const LWAsset& asset, int size);
std::shared_ptr<UIImage> imageWithSizeCompressionQuality(const LWAsset& asset, int size, double quality);
std::shared_ptr<UIImage> thumbnailImage(const LWAsset& asset);
