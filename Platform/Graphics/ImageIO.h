// Reading and writing image files: PNG, JPEG, GIF (with its animation
// frames) and WebP (animated too) in; PNG and JPEG out.
//
// A source reads only the file's structure when it is made (size, frames,
// delays, orientation); pixels are decoded when a frame is asked for, at the
// pixel size asked: a JPEG through libjpeg's DCT scaling, a WebP through
// libwebp's scaled decoding, a PNG and a GIF row by row through the drawing
// layer's area reduction, so a 276-pixel tile of an 8000 x 8000 file never
// holds the 8000 x 8000 bitmap. Animated files are composited into whole
// frames (a GIF's frame rectangles, disposal and transparency, a WebP's
// blending), decoded in order as they are asked for.
//
// Limits: a header over CGImage::kMaxSide a side or CGImage::kMaxPixels is
// refused when the source is made; no decode makes more than the pixel
// budget (KVImagePixelBudget) however large the file claims: a whole picture
// above it comes back reduced to fit. A file whose codec must hold the whole
// picture at once while it makes a smaller one (a progressive JPEG's
// coefficients, about 3 bytes a pixel; an interlaced PNG's or a lossless
// WebP's pixels, 4 bytes) may have it hold up to KVImageCodecHoldBytes,
// which at the default budget takes every such file a phone camera makes
// (8000 x 8000, 64 M pixels); a larger one does not decode, and
// kvDecodeRefusal says why. An animated WebP, whose decoder composites two
// canvases of its size, decodes while they fit the budget.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSData.h"
#include "Graphics/CGImage.h"

// The most pixels one decode may make or hold: KV_IMAGE_PIXEL_BUDGET (a
// count of pixels, or mebipixels with an "M": "32M"), 32 Mi pixels when not
// set. Tests set it with KVSetImagePixelBudget (0: back to the setting).
size_t KVImagePixelBudget();
void KVSetImagePixelBudget(size_t pixels);
// What a codec that must hold the whole picture may hold besides the
// picture it makes: the bytes of twice the pixel budget (256 MiB at the
// default).
size_t KVImageCodecHoldBytes();
// The setting's value read from its text; nullopt for anything but a
// positive count (at least 1 x 1, at most CGImage::kMaxPixels).
std::optional<size_t> KVImagePixelBudgetFromText(const std::string& text);

// The size a picture of width x height pixels takes for a target of
// targetWidth x targetHeight pixels: inside it (fill false) or covering it
// (fill true), keeping its proportions, never larger than the picture, at
// least 1 x 1. A target side of 0 or less (or not finite) means the
// picture's own size.
void KVFittedPixelSize(size_t width, size_t height, double targetWidth, double targetHeight, bool fill,
                       size_t& outWidth, size_t& outHeight);
// width x height made smaller, keeping proportions, until it holds no more
// than `pixels` pixels.
void KVFitPixelCount(size_t& width, size_t& height, size_t pixels);

class CGImageSource {
public:
    struct Impl;

    // nullptr when the bytes are not one of the known formats, their header
    // is over the limits, or the file is cut short before its end.
    static std::shared_ptr<CGImageSource> createWithData(const NSData& data);

    // "public.png", "public.jpeg", "com.compuserve.gif", "org.webmproject.webp".
    const std::string& type() const;
    size_t count() const;
    // The stored picture's size in pixels (a GIF's or WebP's canvas).
    size_t pixelWidth() const;
    size_t pixelHeight() const;
    // The frame at the picture's own size, or reduced to the pixel budget
    // when that is smaller; nullptr when it does not decode.
    CGImageRef imageAtIndex(size_t index) const;
    // The frame at width x height pixels (stored, not turned upright),
    // reduced while it decodes; a size larger than the picture is decoded
    // whole and enlarged. Sizes over the pixel budget shrink to fit it.
    CGImageRef kvImageAtIndex(size_t index, size_t width, size_t height) const;
    // Seconds the frame stays on screen; 0 for still images. Delays of 10 ms
    // or less in an animation count as 100 ms, as browsers show them.
    double delayTimeAtIndex(size_t index) const;
    // How often an animation repeats; 0 means forever.
    int loopCount() const;
    // The EXIF orientation of a JPEG (Up for everything else).
    UIImageOrientation orientation() const;
    // The bytes a decode at width x height holds at its peak: the picture
    // made and what the codec keeps while it works.
    size_t kvDecodeBytes(size_t width, size_t height) const;
    // Why the picture cannot be decoded within the limits, in one sentence
    // naming the file's kind, size and what its codec would hold; empty when
    // the limits let it decode.
    std::string kvDecodeRefusal() const;

    explicit CGImageSource(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

private:
    std::shared_ptr<Impl> impl_;
};
using CGImageSourceRef = std::shared_ptr<CGImageSource>;

// The frames of an animation at one pixel size, decoded as they are shown:
// the frames held at once stay within kHeldBytes (at least two frames), so a
// GIF of thousands of frames costs a few of them. Safe from any thread.
class KVAnimatedFrames {
public:
    static constexpr size_t kHeldBytes = size_t{2} * 1024 * 1024;

    // nullptr without a source or with fewer than two frames.
    static std::shared_ptr<KVAnimatedFrames> create(const CGImageSourceRef& source, size_t width, size_t height);

    size_t count() const { return delays_.size(); }
    size_t width() const { return width_; }
    size_t height() const { return height_; }
    double delayAtIndex(size_t index) const { return index < delays_.size() ? delays_[index] : 0; }
    double duration() const { return duration_; }
    // The frame (nullptr past the end or when it does not decode).
    CGImageRef frameAtIndex(size_t index) const;
    // Bytes of the decoded frames held now.
    size_t heldBytes() const;
    // The most they come to: kHeldBytes, or two frames when two are more,
    // and never more than every frame.
    size_t maxHeldBytes() const;

    KVAnimatedFrames(CGImageSourceRef source, size_t width, size_t height);

private:
    CGImageSourceRef source_;
    size_t width_, height_;
    std::vector<double> delays_;
    double duration_ = 0;
    struct Held;
    std::shared_ptr<Held> held_;
};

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
