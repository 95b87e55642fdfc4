/*
 * Makes thumbnails, memory-bounded, scaled, cropped and plain-coloured images. Loading runs as a
 * chain: a path becomes a file URL, the URL its bytes, the bytes an image source, and a missing
 * input turns into a null that the next step accepts. boundedImage then chooses between the whole
 * image and a thumbnail by pixel count. Scaling an existing UIImage goes through redraw, which
 * paints into a new canvas at scale 1, while cropping cuts the bitmap itself.
 */
#include "LWCommonUtility/UIImage+LWUtil.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "JQFoundation/JQImageContext.h"
#include "UIKit/UIScreen.h"

namespace {

// The bytes of a file URL; nullopt for other schemes and unreadable files.
std::optional<NSData> readURL(const std::shared_ptr<NSURL>& url) {
    if (!url || !url->isFileURL()) return std::nullopt;
    std::ifstream in(url->path(), std::ios::binary);
    if (!in) return std::nullopt;
    NSData data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return std::nullopt;
    return data;
}

CGImageSourceRef sourceOf(const std::optional<NSData>& data) {
    if (!data || data->empty()) return nullptr;
    return CGImageSourceCreateWithData(*data);
}

std::shared_ptr<NSURL> fileURL(const std::optional<std::string>& path) {
    if (!path || path->empty()) return nullptr;
    return NSURL::fileURLWithPath(*path);
}

bool isTurned(UIImageOrientation orientation) {
    return orientation == UIImageOrientationLeft || orientation == UIImageOrientationRight ||
           orientation == UIImageOrientationLeftMirrored || orientation == UIImageOrientationRightMirrored;
}

CGSize pixelSizeOf(const CGImageSourceRef& source) {
    if (!source) return CGSizeZero;
    const CGImageRef image = CGImageSourceCreateImageAtIndex(source, 0);
    if (!image) return CGSizeZero;
    const auto w = static_cast<CGFloat>(static_cast<float>(image->width()));
    const auto h = static_cast<CGFloat>(static_cast<float>(image->height()));
    // Stored pixels of 4000 x 3000 with a turned orientation are reported as 3000 x 4000, the size
    // the image has when upright.
    return isTurned(source->orientation()) ? CGSizeMake(h, w) : CGSizeMake(w, h);
}

// How much the pixels (4 bytes each) exceed the limit, as the factor both
// sides must shrink by; nullopt when they fit.
std::optional<double> shrinkFactor(double w, double h, uint64_t limitKB) {
    // Both numbers count units of 1024 pixels, the limit being divided by the 4 bytes of a pixel.
    // For 2048 x 1024 and a limit of 2048 that is 2048 against 512. Area shrinks with the square
    // of the side, so the factor is sqrt(4) = 2.
    const double kilobytes = w * h / 1024;
    const double allowed = static_cast<double>(limitKB) / 4;
    if (allowed >= kilobytes) return std::nullopt;
    return std::sqrt(kilobytes / allowed);
}

// The whole image the source holds (`whole`), or a thumbnail bounded in memory.
std::shared_ptr<UIImage> boundedImage(const CGImageSourceRef& source, uint64_t limitKB,
                                      const std::function<std::shared_ptr<UIImage>()>& whole) {
    if (!source) return nullptr;
    const CGSize pixels = pixelSizeOf(source);
    if (pixels.width <= 0 || pixels.height <= 0) return nullptr;
    const auto factor = shrinkFactor(pixels.width, pixels.height, limitKB);
    // The closure runs only here, once a source is known to exist, so the callers' closures can
    // dereference their url or data without a test.
    if (!factor) return whole();
    // The example at shrinkFactor gives 2048 / 2 = 1024. With a limit of 0 the factor is infinite,
    // the side becomes 0 and the next call answers nullptr.
    const double side = std::trunc(std::max(pixels.width, pixels.height) / *factor);
    return UIImage_imageFromImageSourceRef(source, side);
}

// The image drawn into `rect` of a canvas of `canvas` points at scale 1.
std::shared_ptr<UIImage> redraw(const UIImage& image, CGSize canvas, CGRect rect) {
    // The context has to exist before drawInRect, which paints into the current one; what falls
    // outside the canvas is cut.
    jqf::ImageContext context(canvas, false, 1);
    if (!context) return nullptr;
    image.drawInRect(rect);
    return context.image();
}

}  // namespace

// ------------------------------------------------------------------ thumbnails

std::shared_ptr<UIImage> UIImage_imageFromImageSourceRef(const CGImageSourceRef& source, double maxSidePixels) {
    // Written as a negation so that NaN is refused too.
    if (!source || !(maxSidePixels > 0)) return nullptr;
    CGImageSourceThumbnailOptions options;
    // The orientation is applied to the pixels, which is why none is passed to the image made
    // below.
    options.createThumbnailWithTransform = true;
    // Works from the full image even where the file embeds a thumbnail, which could be smaller
    // than the size asked for.
    options.createThumbnailFromImageAlways = true;
    options.maxPixelSize = static_cast<size_t>(maxSidePixels);
    const CGImageRef thumbnail = CGImageSourceCreateThumbnailAtIndex(source, 0, options);
    if (!thumbnail) return nullptr;
    return UIImage::imageWithCGImage(thumbnail, 1);
}

std::shared_ptr<UIImage> UIImage_thumbnailForImageOfURL(const std::shared_ptr<NSURL>& url, unsigned maxSidePixels) {
    if (!url || maxSidePixels == 0) return nullptr;
    return UIImage_imageFromImageSourceRef(sourceOf(readURL(url)), maxSidePixels);
}

std::shared_ptr<UIImage> UIImage_thumbnailForImageOfPath(const std::optional<std::string>& path,
                                                         unsigned maxSidePixels) {
    return UIImage_thumbnailForImageOfURL(fileURL(path), maxSidePixels);
}

std::shared_ptr<UIImage> UIImage_thumbnailForImageOfData(const std::optional<NSData>& data, unsigned maxSidePixels) {
    if (!data || maxSidePixels == 0) return nullptr;
    return UIImage_imageFromImageSourceRef(sourceOf(data), maxSidePixels);
}

// ------------------------------------------------------------------ pixel sizes

CGSize UIImage_sizeOfImageOfURL(const std::shared_ptr<NSURL>& url) { return pixelSizeOf(sourceOf(readURL(url))); }
CGSize UIImage_sizeOfImageOfPath(const std::optional<std::string>& path) {
    return UIImage_sizeOfImageOfURL(fileURL(path));
}
CGSize UIImage_sizeOfImageOfData(const std::optional<NSData>& data) { return pixelSizeOf(sourceOf(data)); }

// ------------------------------------------------------------------ memory bound

std::shared_ptr<UIImage> UIImage_imageOfURL(const std::shared_ptr<NSURL>& url, uint64_t limitKB) {
    const auto data = readURL(url);
    return boundedImage(sourceOf(data), limitKB, [&] { return UIImage::imageWithContentsOfFile(url->path()); });
}

std::shared_ptr<UIImage> UIImage_imageOfPath(const std::optional<std::string>& path, uint64_t limitKB) {
    return UIImage_imageOfURL(fileURL(path), limitKB);
}

std::shared_ptr<UIImage> UIImage_imageOfData(const std::optional<NSData>& data, uint64_t limitKB) {
    return boundedImage(sourceOf(data), limitKB, [&] { return UIImage::imageWithData(*data); });
}

std::shared_ptr<UIImage> imageOfMemorySizeLessThan(const std::shared_ptr<UIImage>& image, uint64_t limitKB) {
    if (!image) return nullptr;
    CGSize pixels = image->size();
    // The size is in points: 100 x 50 points at scale 2 are 200 x 100 pixels, which become the
    // canvas at scale 1.
    pixels.width *= image->scale();
    pixels.height *= image->scale();
    if (const auto factor = shrinkFactor(pixels.width, pixels.height, limitKB)) {
        pixels.width /= *factor;
        pixels.height /= *factor;
    }
    // An image within the limit is redrawn too, so a scale 2 image comes back at scale 1 with its
    // pixel count kept.
    return redraw(*image, pixels, CGRectMake(0, 0, pixels.width, pixels.height));
}

// ------------------------------------------------------------------ scaling and cropping

std::shared_ptr<UIImage> imageByScaledForSize(const std::shared_ptr<UIImage>& image, CGSize size) {
    if (!image) return nullptr;
    return redraw(*image, size, CGRectMake(0, 0, size.width, size.height));
}

std::shared_ptr<UIImage> imageByCroppedInRect(const std::shared_ptr<UIImage>& image, CGRect rect) {
    if (!image) return nullptr;
    const double scale = image->scale();
    // The bitmap is addressed in pixels: at scale 2, a rect of 50 x 50 points at (10, 10) becomes
    // 100 x 100 at (20, 20).
    const CGRect pixels = CGRectMake(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                                     rect.size.height * scale);
    // The rectangle is clipped to the bitmap, and one lying wholly outside gives null.
    const CGImageRef cropped = CGImageCreateWithImageInRect(image->CGImage(), pixels);
    if (!cropped) return nullptr;
    return UIImage::imageWithCGImage(cropped, scale, image->imageOrientation());
}

std::shared_ptr<UIImage> imageByScalingAndCroppingForSize(const std::shared_ptr<UIImage>& image, CGSize size) {
    if (!image) return nullptr;
    const CGSize own = image->size();
    CGRect drawn = CGRectMake(0, 0, size.width, size.height);
    // An image without area skips the ratios, which would divide by zero, and one of the right
    // size needs no scaling.
    if (!(own.width == size.width && own.height == size.height) && own.width > 0 && own.height > 0) {
        const double a = size.width / own.width, b = size.height / own.height;
        // The larger ratio makes the image cover both sides. For 200 x 100 into 100 x 100, a = 0.5
        // and b = 1, so f = 1: the image stays 200 wide and starts at x = (100 - 200) / 2 = -50,
        // losing 50 on either side.
        const double f = std::max(a, b);
        drawn.size = CGSizeMake(own.width * f, own.height * f);
        if (a > b) {
            drawn.origin.y = (size.height - own.height * f) / 2;
        } else if (a < b) {
            drawn.origin.x = (size.width - own.width * f) / 2;
        }
    }
    return redraw(*image, size, drawn);
}

// ------------------------------------------------------------------ solid colours

std::shared_ptr<UIImage> UIImage_lw_imageWithColor(const UIColor& color) {
    return UIImage_lw_imageWithColorSize(color, CGSizeMake(1, 1));
}

std::shared_ptr<UIImage> UIImage_lw_imageWithColorSize(const UIColor& color, CGSize size) {
    jqf::ImageContext context(size, false, UIScreen::mainScreen()->scale());
    if (!context) return nullptr;
    CGContextSetFillColorWithColor(context.context(), color.CGColor());
    CGContextFillRect(context.context(), CGRectMake(0, 0, size.width, size.height));
    return context.image();
}

std::shared_ptr<UIImage> UIImage_lw_imageWithColorPixSize(const UIColor& color, CGSize pixSize) {
    const CGFloat scale = UIScreen::mainScreen()->scale();
    // Undoes the screen scale that the canvas will apply: 30 pixels at scale 3 are 10 points,
    // which are drawn as 30 pixels.
    return UIImage_lw_imageWithColorSize(color, CGSizeMake(pixSize.width / scale, pixSize.height / scale));
}
