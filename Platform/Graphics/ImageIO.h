// Reading and writing image files: PNG, JPEG, GIF (with its animation
// frames) and WebP (animated too) in; PNG and JPEG out.
//
// A source decodes every frame when it is made; all frames together may
// hold at most CGImage::kMaxPixels pixels. Animated files are
// composited into whole frames (a GIF's frame rectangles, disposal and
// transparency, a WebP's blending), so each frame is the full picture to
// show at that moment.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/CGImage.h"
#include "Foundation/NSData.h"

class CGImageSource {
public:
    // nullptr when the bytes are not one of the known formats or do not decode.
    static std::shared_ptr<CGImageSource> createWithData(const NSData& data);

    // "public.png", "public.jpeg", "com.compuserve.gif", "org.webmproject.webp".
    const std::string& type() const { return type_; }
    size_t count() const { return frames_.size(); }
    CGImageRef imageAtIndex(size_t index) const { return index < frames_.size() ? frames_[index].image : nullptr; }
    // Seconds the frame stays on screen; 0 for still images. Delays of 10 ms
    // or less in an animation count as 100 ms, as browsers show them.
    double delayTimeAtIndex(size_t index) const { return index < frames_.size() ? frames_[index].delay : 0; }
    // How often an animation repeats; 0 means forever.
    int loopCount() const { return loopCount_; }
    // The EXIF orientation of a JPEG (Up for everything else).
    UIImageOrientation orientation() const { return orientation_; }

    struct Frame {
        CGImageRef image;
        double delay = 0;
    };
    CGImageSource(std::string type, std::vector<Frame> frames, int loopCount, UIImageOrientation orientation)
        : type_(std::move(type)), frames_(std::move(frames)), loopCount_(loopCount), orientation_(orientation) {}

private:
    std::string type_;
    std::vector<Frame> frames_;
    int loopCount_ = 0;
    UIImageOrientation orientation_ = UIImageOrientationUp;
};
using CGImageSourceRef = std::shared_ptr<CGImageSource>;

CGImageSourceRef CGImageSourceCreateWithData(const NSData& data);
size_t CGImageSourceGetCount(const CGImageSourceRef& source);
std::string CGImageSourceGetType(const CGImageSourceRef& source);
CGImageRef CGImageSourceCreateImageAtIndex(const CGImageSourceRef& source, size_t index);

// The thumbnail options of the image source.
struct CGImageSourceThumbnailOptions {
    // Longest side of the thumbnail in pixels; a larger picture is scaled
    // down keeping its proportions, a smaller one is left as it is.
    std::optional<size_t> maxPixelSize;
    // Turn the pixels upright by the file's orientation.
    bool createThumbnailWithTransform = false;
    // Files here carry no embedded thumbnails, so a thumbnail is made from
    // the image only when one of these two is set.
    bool createThumbnailFromImageAlways = false;
    bool createThumbnailFromImageIfAbsent = false;
};
CGImageRef CGImageSourceCreateThumbnailAtIndex(const CGImageSourceRef& source, size_t index,
                                               const CGImageSourceThumbnailOptions& options);

// PNG with alpha (RGB when the image is opaque).
std::optional<NSData> KVImageEncodePNG(const CGImage& image);
// JPEG at quality 0...1 (clamped). Transparent pixels come out black, as
// JPEG has no alpha.
std::optional<NSData> KVImageEncodeJPEG(const CGImage& image, double quality);
