// Image operations of the common-utility library: thumbnails and pixel
// sizes read from image sources, images bounded in memory, scaling,
// cropping and solid colours. Sizes are in pixels unless a function says
// points. Each answers nullptr or a zero size instead of failing.
//
// Sources are files (file URLs and paths) and bytes; a URL of another
// scheme counts as unreachable. The asset-library variants of the original
// library have no source on this platform and are not offered.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Graphics/CGGeometry.h"
#include "Graphics/ImageIO.h"
#include "Foundation/NSData.h"
#include "Foundation/NSURL.h"
#include "Graphics/UIColor.h"
#include "UIKit/UIImage.h"

// ------------------------------------------------------------------ thumbnails

// A thumbnail of image 0 whose longer side is at most maxSidePixels, turned
// upright, at scale 1. nullptr for a missing or unreachable source, a
// maximum of 0 or bytes that are no image.
std::shared_ptr<UIImage> UIImage_thumbnailForImageOfURL(const std::shared_ptr<NSURL>& url, unsigned maxSidePixels);
std::shared_ptr<UIImage> UIImage_thumbnailForImageOfPath(const std::optional<std::string>& path,
                                                         unsigned maxSidePixels);
std::shared_ptr<UIImage> UIImage_thumbnailForImageOfData(const std::optional<NSData>& data, unsigned maxSidePixels);
// The same from a source; nullptr for no source or a maximum of 0 or less.
std::shared_ptr<UIImage> UIImage_imageFromImageSourceRef(const CGImageSourceRef& source, double maxSidePixels);

// ------------------------------------------------------------------ pixel sizes

// The pixel size of image 0, width and height swapped for the four turned
// orientations (EXIF 5 to 8); zero for a source that cannot be read.
CGSize UIImage_sizeOfImageOfURL(const std::shared_ptr<NSURL>& url);
CGSize UIImage_sizeOfImageOfPath(const std::optional<std::string>& path);
CGSize UIImage_sizeOfImageOfData(const std::optional<NSData>& data);

// ------------------------------------------------------------------ memory bound

// The whole image when its pixels (4 bytes each) fit `limitKB` kilobytes,
// else a thumbnail whose longer side is shrunk by the square root of the
// excess, truncated to whole pixels.
std::shared_ptr<UIImage> UIImage_imageOfURL(const std::shared_ptr<NSURL>& url, uint64_t limitKB);
std::shared_ptr<UIImage> UIImage_imageOfPath(const std::optional<std::string>& path, uint64_t limitKB);
std::shared_ptr<UIImage> UIImage_imageOfData(const std::optional<NSData>& data, uint64_t limitKB);
// -imageOfMemorySizeLessThan: the image redrawn at scale 1 into its pixel
// size, shrunk in both directions by the same factor when it exceeds the
// limit.
std::shared_ptr<UIImage> imageOfMemorySizeLessThan(const std::shared_ptr<UIImage>& image, uint64_t limitKB);

// ------------------------------------------------------------------ scaling and cropping

// The image stretched to `size` points at scale 1.
std::shared_ptr<UIImage> imageByScaledForSize(const std::shared_ptr<UIImage>& image, CGSize size);
// The part of the bitmap inside rect (points times the image's scale), with
// the image's scale and orientation; nullptr when nothing is left.
std::shared_ptr<UIImage> imageByCroppedInRect(const std::shared_ptr<UIImage>& image, CGRect rect);
// The image scaled to fill `size` (points, scale 1) keeping its
// proportions, centred, the overflow cut.
std::shared_ptr<UIImage> imageByScalingAndCroppingForSize(const std::shared_ptr<UIImage>& image, CGSize size);

// ------------------------------------------------------------------ solid colours

// 1 x 1 point.
std::shared_ptr<UIImage> UIImage_lw_imageWithColor(const UIColor& color);
// `size` points at the main screen's scale, not opaque; nullptr without
// pixels.
std::shared_ptr<UIImage> UIImage_lw_imageWithColorSize(const UIColor& color, CGSize size);
// The same with the size in pixels (divided by the screen's scale).
std::shared_ptr<UIImage> UIImage_lw_imageWithColorPixSize(const UIColor& color, CGSize pixSize);
