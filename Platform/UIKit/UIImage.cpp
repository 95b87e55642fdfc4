/*
 * Turns bytes, files and bitmaps into image objects and derives new ones from them by scaling,
 * cropping, turning or adding caps. Loading runs from name to path to bytes to an image source,
 * and gives nullptr when one of these steps finds nothing. Pixels stay as stored, with the
 * orientation carried beside them; code that measures, cuts or encodes applies it first, so its
 * geometry is that of the upright picture. Derived images are new objects and leave their source
 * unchanged, except that uprightImage may return the image itself.
 */
#include "UIKit/UIImage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include "Graphics/ImageIO.h"
#include "Graphics/KVDrawing.h"

OBJC_REGISTER(UIImage);

namespace {

double scaleFromName(const std::string& path) {
    static const std::regex re(R"(@([123])x\.[A-Za-z]+$)");
    std::smatch m;
    if (std::regex_search(path, m, re)) return std::stod(m[1]);
    return 1.0;
}

std::optional<NSData> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    NSData data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

// Pixels for a length in points, at least one; values within a millionth
// of a whole pixel count as that pixel (rotations by right angles land there).
size_t pixelsFor(CGFloat points, CGFloat scale) {
    const double v = points * scale;
    const double r = std::round(v);
    // Rounding up keeps a partly covered pixel: 10.1 points at scale 3 are 30.3 pixels and become
    // 31, while 200.0000002 stays 200 instead of gaining a column.
    const double px = std::abs(v - r) < 1e-6 ? r : std::ceil(v);
    // Anything past the largest side is refused later; keep the cast defined.
    return static_cast<size_t>(std::clamp(px, 1.0, static_cast<double>(CGImage::kMaxSide + 1)));
}

}  // namespace

void UIImage::setPreferredScale(double scale) {
    // NaN fails the comparison too, so it also becomes 1.
    KVGraphicsSetScreenScale(scale > 0 ? scale : 1.0);
}
double UIImage::preferredScale() {
    return KVGraphicsScreenScale();
}

std::shared_ptr<UIImage> UIImage::imageWithData(const NSData& data, double scale) {
    const CGImageSourceRef source = CGImageSourceCreateWithData(data);
    if (!source || source->count() == 0) return nullptr;
    return std::make_shared<UIImage>(source->imageAtIndex(0), scale, source->orientation());
}

std::shared_ptr<UIImage> UIImage::imageWithCGImage(CGImageRef image, double scale, UIImageOrientation orientation) {
    // resizedImage, croppedImage and rotatedImage pass their results straight in here, so a bitmap
    // that could not be made reaches their callers as nullptr.
    if (!image) return nullptr;
    return std::make_shared<UIImage>(std::move(image), scale, orientation);
}

std::shared_ptr<UIImage> UIImage::animatedImageWithImages(const std::vector<std::shared_ptr<UIImage>>& images,
                                                          double duration) {
    // Only the first image is indispensable, as it supplies the pixels, scale and orientation.
    // Later null entries are skipped, so the frame count can be smaller than the input's and the
    // duration is shared among fewer frames.
    if (images.empty() || !images.front()) return nullptr;
    const auto& first = images.front();
    auto image = std::make_shared<UIImage>(first->image_, first->scale_, first->orientation_);
    for (const auto& frame : images) {
        if (frame) image->images_.push_back(frame);
    }
    // A duration of 0 means "not given"; UIImageView then shows 30 frames a second.
    image->duration_ = std::isfinite(duration) && duration > 0 ? duration : 0;
    return image;
}

std::shared_ptr<UIImage> UIImage::animatedImageWithFrames(const std::shared_ptr<KVAnimatedFrames>& frames,
                                                          double scale) {
    if (!frames || frames->count() == 0) return nullptr;
    // The first frame is decoded right away because the new image needs pixels of its own for its
    // size and for plain drawing.
    CGImageRef first = frames->frameAtIndex(0);
    if (!first) return nullptr;
    auto image = std::make_shared<UIImage>(std::move(first), scale);
    image->frames_ = frames;
    image->duration_ = frames->duration();
    return image;
}

size_t UIImage::kvFrameCount() const {
    if (frames_) return frames_->count();
    return images_.empty() ? 1 : images_.size();
}

// Decoded frames are wrapped in a new object on each call, so pointers to the same frame differ
// between calls and must not serve as identity. Frames from images_ are the stored objects, with
// their own scale and orientation.
std::shared_ptr<UIImage> UIImage::kvFrameAtIndex(size_t index) const {
    if (frames_) {
        CGImageRef frame = frames_->frameAtIndex(index);
        return frame ? std::make_shared<UIImage>(std::move(frame), scale_, orientation_) : nullptr;
    }
    if (images_.empty()) return index == 0 ? std::make_shared<UIImage>(image_, scale_, orientation_) : nullptr;
    return index < images_.size() ? images_[index] : nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    // Directories are turned away here as well.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
    const std::optional<NSData> data = readFile(path);
    if (!data) return nullptr;
    const CGImageSourceRef source = CGImageSourceCreateWithData(*data);
    if (!source || source->count() == 0) return nullptr;
    return std::make_shared<UIImage>(source->imageAtIndex(0), scaleFromName(path), source->orientation(), path);
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name, const std::shared_ptr<NSBundle>& bundle) {
    if (name.empty()) return nullptr;
    auto b = bundle ? bundle : NSBundle::mainBundle();
    if (!b) return nullptr;
    // The fraction is dropped: a preferred scale of 2.5 looks for "@2x" first, then "@3x" and
    // "@1x".
    const int preferred = static_cast<int>(preferredScale());
    std::vector<std::string> candidates;
    candidates.push_back(name + "@" + std::to_string(preferred) + "x.png");
    for (int s = 3; s >= 1; --s) {
        if (s != preferred) candidates.push_back(name + "@" + std::to_string(s) + "x.png");
    }
    candidates.push_back(name + ".png");
    candidates.push_back(name + ".jpg");
    candidates.push_back(name);
    for (const auto& file : candidates) {
        if (auto path = b->pathForResource(file, "")) {
            // A file that exists but does not decode does not end the search; the next candidate
            // is tried. Nothing is cached here, so each call reads and decodes again.
            if (auto image = imageWithContentsOfFile(*path)) return image;
        }
    }
    return nullptr;
}

CGSize UIImage::size() const {
    // The constructor keeps the scale above zero, so the division is defined. A bitmap of 300 by
    // 600 pixels at scale 3 measures 100 by 200 points, or 200 by 100 when the orientation is a
    // quarter turn.
    return KVOrientedSize(orientation_, static_cast<CGFloat>(CGImageGetWidth(image_)) / scale_,
                          static_cast<CGFloat>(CGImageGetHeight(image_)) / scale_);
}

void UIImage::drawAtPoint(CGPoint point) const {
    const CGSize s = size();
    drawInRect(CGRectMake(point.x, point.y, s.width, s.height));
}

void UIImage::drawInRect(CGRect rect) const {
    drawInRectBlendModeAlpha(rect, kCGBlendModeNormal, 1);
}

void UIImage::drawInRectBlendModeAlpha(CGRect rect, CGBlendMode blendMode, CGFloat alpha) const {
    if (resizable_) {
        // Caps are measured on the upright picture, so the pixels are turned before they are
        // divided up. The plain path below leaves the turning to the draw call.
        KVDrawImageWithCapInsets(UIGraphicsGetCurrentContext(), KVImageCreateOriented(image_, orientation_), scale_,
                                 capInsets_, resizingMode_ == UIImageResizingModeTile, rect, alpha, blendMode);
        return;
    }
    KVContextDrawImage(UIGraphicsGetCurrentContext(), rect, image_, orientation_, blendMode, alpha);
}

void UIImage::kvSetResizing(UIEdgeInsets capInsets, UIImageResizingMode mode, long leftCapWidth, long topCapHeight) {
    resizable_ = true;
    // Negative, infinite and NaN insets count as no cap.
    const auto nonNegative = [](CGFloat v) { return std::isfinite(v) && v > 0 ? v : 0; };
    capInsets_ = UIEdgeInsetsMake(nonNegative(capInsets.top), nonNegative(capInsets.left),
                                  nonNegative(capInsets.bottom), nonNegative(capInsets.right));
    resizingMode_ = mode == UIImageResizingModeStretch ? UIImageResizingModeStretch : UIImageResizingModeTile;
    leftCapWidth_ = leftCapWidth;
    topCapHeight_ = topCapHeight;
}

// The resizing fields are left at their defaults; callers must follow with kvSetResizing, before
// the copy is handed out.
std::shared_ptr<UIImage> UIImage::resizableCopy() const {
    auto copy = std::make_shared<UIImage>(image_, scale_, orientation_, path_);
    copy->images_ = images_;
    copy->duration_ = duration_;
    return copy;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(UIEdgeInsets capInsets) const {
    return resizableImageWithCapInsetsResizingMode(capInsets, UIImageResizingModeTile);
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsetsResizingMode(UIEdgeInsets capInsets,
                                                                          UIImageResizingMode resizingMode) const {
    auto copy = resizableCopy();
    copy->kvSetResizing(capInsets, resizingMode);
    return copy;
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth(long leftCapWidth, long topCapHeight) const {
    const CGSize s = size();
    // The stretched unit is one point; the cap before it must leave room
    // for it.
    const long maxLeft = std::max(0L, static_cast<long>(std::floor(s.width)) - 1);
    const long maxTop = std::max(0L, static_cast<long>(std::floor(s.height)) - 1);
    const long left = std::clamp(leftCapWidth, 0L, maxLeft);
    const long top = std::clamp(topCapHeight, 0L, maxTop);
    // With a width of 20 and a left cap of 8, the right cap is 20 - 8 - 1 = 11, which leaves one
    // point to stretch. A left cap of 50 is first clamped to 19, giving a right cap of 0. When the
    // left cap is 0 the right one is 0 too, so the whole width stretches.
    const UIEdgeInsets caps =
        UIEdgeInsetsMake(top, left, top > 0 ? s.height - top - 1 : 0, left > 0 ? s.width - left - 1 : 0);
    auto copy = resizableCopy();
    copy->kvSetResizing(caps, UIImageResizingModeStretch, left, top);
    return copy;
}

std::shared_ptr<UIImage> UIImage::uprightImage() const {
    if (orientation_ == UIImageOrientationUp) {
        // shared_from_this needs an image already owned by a shared_ptr. The const cast is there
        // because this const method returns a pointer to a non-const image.
        return std::static_pointer_cast<UIImage>(std::const_pointer_cast<NSObject>(shared_from_this()));
    }
    return imageWithCGImage(KVImageCreateOriented(image_, orientation_), scale_);
}

std::shared_ptr<UIImage> UIImage::resizedImage(CGSize size) const {
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width <= 0 || size.height <= 0) {
        return nullptr;
    }
    const CGImageRef upright = KVImageCreateOriented(image_, orientation_);
    // Each side is rounded up on its own, so the result can be slightly larger than asked: a
    // height of 20.2 points at scale 2 becomes 41 pixels, or 20.5 points.
    return imageWithCGImage(KVImageCreateScaled(upright, pixelsFor(size.width, scale_), pixelsFor(size.height, scale_)),
                            scale_);
}

std::shared_ptr<UIImage> UIImage::croppedImage(CGRect rect) const {
    if (CGRectIsNull(rect)) return nullptr;
    // A negative width or height is folded over: x 50 with width -20 becomes x 30 with width 20,
    // which at scale 2 is pixels 60 to 100.
    rect = CGRectStandardize(rect);
    const CGRect pixels =
        CGRectMake(rect.origin.x * scale_, rect.origin.y * scale_, rect.size.width * scale_, rect.size.height * scale_);
    const CGImageRef upright = KVImageCreateOriented(image_, orientation_);
    return imageWithCGImage(CGImageCreateWithImageInRect(upright, pixels), scale_);
}

std::shared_ptr<UIImage> UIImage::rotatedImage(CGFloat angle) const {
    if (!image_ || !std::isfinite(angle)) return nullptr;
    const CGSize s = size();
    // The bounding box of the turned picture: 100 by 50 points turned by a right angle needs 50 by
    // 100.
    const CGRect turned =
        CGRectApplyAffineTransform(CGRectMake(0, 0, s.width, s.height), CGAffineTransformMakeRotation(angle));
    const size_t w = pixelsFor(turned.size.width, scale_), h = pixelsFor(turned.size.height, scale_);
    const CGContextRef context = CGContext::create(w, h, scale_, false);
    if (!context) return nullptr;
    // The size is read back from the context because rounding up may have made the canvas larger
    // than the box; centring on it keeps the margins even.
    const CGSize canvas = context->size();
    // The order matters: the origin moves to the centre of the canvas, the axes turn there, and
    // the picture is drawn centred on that origin. Rotating first would swing the centre away from
    // the middle.
    CGContextTranslateCTM(context, canvas.width / 2, canvas.height / 2);
    CGContextRotateCTM(context, angle);
    KVContextDrawImage(context, CGRectMake(-s.width / 2, -s.height / 2, s.width, s.height), image_, orientation_);
    return imageWithCGImage(CGBitmapContextCreateImage(context), scale_);
}

std::optional<NSData> UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image) {
    if (!image || !image->CGImage()) return std::nullopt;
    // The orientation is worked into the pixels before encoding, as the encoder is handed only the
    // bitmap.
    const CGImageRef upright = KVImageCreateOriented(image->CGImage(), image->imageOrientation());
    if (!upright) return std::nullopt;
    return KVImageEncodePNG(*upright);
}

std::optional<NSData> UIImageJPEGRepresentation(const std::shared_ptr<UIImage>& image, double compressionQuality) {
    if (!image || !image->CGImage()) return std::nullopt;
    const CGImageRef upright = KVImageCreateOriented(image->CGImage(), image->imageOrientation());
    if (!upright) return std::nullopt;
    return KVImageEncodeJPEG(*upright, compressionQuality);
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    const CGContextRef context = KVGraphicsGetCurrentImageContext();
    if (!context) return nullptr;
    // The context's scale goes along so that the image measures the same in points as the canvas
    // it was drawn on.
    return UIImage::imageWithCGImage(CGBitmapContextCreateImage(context), context->scale());
}
