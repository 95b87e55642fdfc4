// Bitmaps: immutable, shared images of 8-bit RGBA pixels, with the
// orientation tags images carry from cameras and the platform's image types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Graphics/CGGeometry.h"

typedef struct _cairo_surface cairo_surface_t;

// One pixel in straight (not premultiplied) RGBA.
struct KVRGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const KVRGBA&) const = default;
};

// How the stored pixels must be turned to show the picture upright.
enum UIImageOrientation {
    UIImageOrientationUp,             // as stored
    UIImageOrientationDown,           // turned 180 degrees
    UIImageOrientationLeft,           // turned 90 degrees counterclockwise
    UIImageOrientationRight,          // turned 90 degrees clockwise
    UIImageOrientationUpMirrored,     // flipped horizontally
    UIImageOrientationDownMirrored,   // flipped vertically
    UIImageOrientationLeftMirrored,   // flipped horizontally, then turned counterclockwise
    UIImageOrientationRightMirrored,  // flipped horizontally, then turned clockwise
};

// The orientation an EXIF/TIFF orientation value (1...8) stands for; Up for
// any other value.
UIImageOrientation KVOrientationFromEXIF(int exifOrientation);
// Size of the upright picture for stored pixels of width x height.
CGSize KVOrientedSize(UIImageOrientation orientation, CGFloat width, CGFloat height);
// Maps stored pixel coordinates (0..width, 0..height) onto the upright picture.
CGAffineTransform KVOrientationTransform(UIImageOrientation orientation, CGFloat width, CGFloat height);

class CGImage {
public:
    // Largest accepted side and pixel count: decoding refuses anything bigger
    // rather than allocating gigabytes for a hostile header.
    static constexpr size_t kMaxSide = 16384;
    static constexpr size_t kMaxPixels = size_t{64} * 1024 * 1024;

    // From straight RGBA rows (4 bytes a pixel, `stride` bytes a row; 0 means
    // width * 4). An opaque image ignores the alpha bytes. nullptr when the
    // size is zero or over the limits.
    static std::shared_ptr<const CGImage> createWithRGBA(size_t width, size_t height, const uint8_t* rgba,
                                                         size_t stride = 0, bool opaque = false);
    // Takes a copy of an ARGB32/RGB24 cairo image surface.
    static std::shared_ptr<const CGImage> createWithSurfaceCopy(cairo_surface_t* surface);
    // Takes over an ARGB32/RGB24 image surface that a decoder filled (its
    // pixels are not copied again); nullptr, the surface released, when it
    // is not such a surface or is over the limits. `opaque` marks an ARGB32
    // surface whose every pixel the decoder saw opaque.
    static std::shared_ptr<const CGImage> createAdoptingSurface(cairo_surface_t* surface, bool opaque = false);

    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    size_t width() const { return width_; }
    size_t height() const { return height_; }
    // An opaque image has no alpha channel (every pixel has alpha 255).
    bool isOpaque() const { return opaque_; }

    // The pixel at (x, y), top-left origin; transparent black out of bounds.
    KVRGBA pixelAt(size_t x, size_t y) const;
    // All pixels, straight RGBA, rows of width * 4 bytes.
    std::vector<uint8_t> rgbaData() const;

    // The drawing layer's own access: the premultiplied ARGB32 surface.
    cairo_surface_t* surface() const { return surface_; }

private:
    CGImage(cairo_surface_t* surface, size_t w, size_t h, bool opaque)
        : surface_(surface), width_(w), height_(h), opaque_(opaque) {}
    cairo_surface_t* surface_;
    size_t width_, height_;
    bool opaque_;
};
using CGImageRef = std::shared_ptr<const CGImage>;

size_t CGImageGetWidth(const CGImageRef& image);
size_t CGImageGetHeight(const CGImageRef& image);
// The part of the image inside rect (in pixels, cut to the image and made
// integral); nullptr when nothing is left.
CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, CGRect rect);
// The image at the given pixel size with smooth scaling (a reduction averages
// the area each new pixel covers); the image itself when it has that size.
CGImageRef KVImageCreateScaled(const CGImageRef& image, size_t width, size_t height);
// A copy with its pixels turned upright according to orientation.
CGImageRef KVImageCreateOriented(const CGImageRef& image, UIImageOrientation orientation);
