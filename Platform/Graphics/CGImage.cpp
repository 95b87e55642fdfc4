/*
 * Creates immutable bitmaps on cairo image surfaces and derives cropped, scaled and upright copies
 * from them. Pixels are held premultiplied in 32-bit words, so straight RGBA is converted on the
 * way in and back again on the way out. Crops, enlargements and turns are drawn by cairo through
 * one transform, while reductions are averaged row by row; both end in a factory that wraps the
 * finished surface. A factory or derivation that cannot deliver answers nullptr, so callers check
 * the result.
 */
#include "Graphics/CGImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Graphics/CairoSupport.h"
#include "Graphics/KVAreaReducer.h"

using kvgfx::SurfacePtr;

// The EXIF numbering differs from the enum's order, so a cast would not do: EXIF 3 is Down, while
// the enumerator with value 3 is Right.
UIImageOrientation KVOrientationFromEXIF(int exif) {
    switch (exif) {
        case 2:
            return UIImageOrientationUpMirrored;
        case 3:
            return UIImageOrientationDown;
        case 4:
            return UIImageOrientationDownMirrored;
        case 5:
            return UIImageOrientationLeftMirrored;
        case 6:
            return UIImageOrientationRight;
        case 7:
            return UIImageOrientationRightMirrored;
        case 8:
            return UIImageOrientationLeft;
        default:
            return UIImageOrientationUp;
    }
}

// Quarter turns swap the sides: 4000 x 3000 stored pixels tagged Right become 3000 x 4000. The
// cases must agree with KVOrientationTransform, because KVImageCreateOriented sizes its target
// here and fills it with that matrix.
CGSize KVOrientedSize(UIImageOrientation orientation, CGFloat width, CGFloat height) {
    switch (orientation) {
        case UIImageOrientationLeft:
        case UIImageOrientationRight:
        case UIImageOrientationLeftMirrored:
        case UIImageOrientationRightMirrored:
            return {height, width};
        default:
            return {width, height};
    }
}

// w and h are the stored size, not the upright one. The translation moves the turned or flipped
// picture back into positive coordinates. For Right with w = 4 and h = 3, the corner (0, 0) lands
// on (3, 0) and (4, 3) on (0, 4), which fills a 3 x 4 picture.
CGAffineTransform KVOrientationTransform(UIImageOrientation orientation, CGFloat w, CGFloat h) {
    switch (orientation) {
        case UIImageOrientationUp:
            return {1, 0, 0, 1, 0, 0};
        case UIImageOrientationDown:
            return {-1, 0, 0, -1, w, h};
        case UIImageOrientationLeft:
            return {0, -1, 1, 0, 0, w};
        case UIImageOrientationRight:
            return {0, 1, -1, 0, h, 0};
        case UIImageOrientationUpMirrored:
            return {-1, 0, 0, 1, w, 0};
        case UIImageOrientationDownMirrored:
            return {1, 0, 0, -1, 0, h};
        case UIImageOrientationLeftMirrored:
            return {0, 1, 1, 0, 0, 0};
        case UIImageOrientationRightMirrored:
            return {0, -1, -1, 0, h, w};
    }
    // Reached only by a value that is none of the enumerators.
    return CGAffineTransformIdentity;
}

namespace {

// The sides are tested before the product, so w * h cannot overflow and both fit the int that
// cairo takes. 16384 x 4096 is exactly kMaxPixels and passes; 16384 x 16384 has acceptable sides
// but too many pixels.
bool sizeAccepted(size_t w, size_t h) {
    return w > 0 && h > 0 && w <= CGImage::kMaxSide && h <= CGImage::kMaxSide && w * h <= CGImage::kMaxPixels;
}

}  // namespace

std::shared_ptr<const CGImage> CGImage::createWithRGBA(size_t width, size_t height, const uint8_t* rgba, size_t stride,
                                                       bool opaque) {
    if (!rgba || !sizeAccepted(width, height)) return nullptr;
    if (stride == 0) stride = width * 4;
    const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    SurfacePtr surface(cairo_image_surface_create(format, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Cairo requires a flush before its pixel memory is accessed directly, and a mark_dirty after
    // it was written.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int dstStride = cairo_image_surface_get_stride(surface.get());
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* src = rgba + y * stride;
        auto* dst = reinterpret_cast<uint32_t*>(data + y * static_cast<size_t>(dstStride));
        for (size_t x = 0; x < width; ++x, src += 4) {
            // Alpha 255 makes the premultiplication below leave the colour bytes as they are.
            const uint32_t a = opaque ? 255 : src[3];
            // Adding 127 rounds to nearest: 200 at alpha 200 gives 40127 / 255 = 157, where plain
            // truncation would give 156.
            const uint32_t r = (src[0] * a + 127) / 255, g = (src[1] * a + 127) / 255, b = (src[2] * a + 127) / 255;
            dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    // release() hands the surface to the image, whose destructor drops it. The constructor is
    // private, which rules out make_shared.
    return std::shared_ptr<const CGImage>(new CGImage(surface.release(), width, height, opaque));
}

std::shared_ptr<const CGImage> CGImage::createAdoptingSurface(cairo_surface_t* source, bool opaque) {
    // Ownership is taken before any check, so each refusal below also releases the surface; the
    // caller must not destroy it afterwards.
    SurfacePtr surface(source);
    if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface.get()) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(surface.get());
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
    const int w = cairo_image_surface_get_width(surface.get()), h = cairo_image_surface_get_height(surface.get());
    if (w <= 0 || h <= 0 || !sizeAccepted(static_cast<size_t>(w), static_cast<size_t>(h))) return nullptr;
    cairo_surface_mark_dirty(surface.get());
    // RGB24 has no alpha channel, so it counts as opaque whatever the caller passed.
    return std::shared_ptr<const CGImage>(new CGImage(surface.release(), static_cast<size_t>(w), static_cast<size_t>(h),
                                                      opaque || format == CAIRO_FORMAT_RGB24));
}

// The source remains the caller's, and later drawing on it does not reach the image.
std::shared_ptr<const CGImage> CGImage::createWithSurfaceCopy(cairo_surface_t* source) {
    if (!source || cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(source);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    if (w <= 0 || h <= 0) return nullptr;
    // Completes pending drawing on the source, so that the memory read below is up to date.
    cairo_surface_flush(source);
    SurfacePtr copy(cairo_image_surface_create(format, w, h));
    if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(copy.get());
    const int srcStride = cairo_image_surface_get_stride(source),
              dstStride = cairo_image_surface_get_stride(copy.get());
    const unsigned char* src = cairo_image_surface_get_data(source);
    unsigned char* dst = cairo_image_surface_get_data(copy.get());
    // Rows are copied one at a time because the two strides may differ; only the w * 4 pixel bytes
    // are taken, not the padding.
    for (int y = 0; y < h; ++y) {
        std::memcpy(dst + static_cast<size_t>(y) * dstStride, src + static_cast<size_t>(y) * srcStride,
                    static_cast<size_t>(w) * 4);
    }
    cairo_surface_mark_dirty(copy.get());
    return std::shared_ptr<const CGImage>(
        new CGImage(copy.release(), static_cast<size_t>(w), static_cast<size_t>(h), format == CAIRO_FORMAT_RGB24));
}

CGImage::~CGImage() {
    cairo_surface_destroy(surface_);
}

KVRGBA CGImage::pixelAt(size_t x, size_t y) const {
    if (x >= width_ || y >= height_) return {};
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    uint32_t px = reinterpret_cast<const uint32_t*>(data + y * static_cast<size_t>(stride))[x];
    // The top byte of an RGB24 pixel is undefined, so alpha is forced to 255 before the colours
    // are divided by it.
    if (opaque_) px |= 0xFF000000u;
    KVRGBA out;
    kvgfx::unpremultiply(px, &out.r, &out.g, &out.b, &out.a);
    return out;
}

std::vector<uint8_t> CGImage::rgbaData() const {
    // Row by row over the surface (what pixelAt does for one pixel): every
    // PNG written goes through here, a whole screen at a time.
    std::vector<uint8_t> out(width_ * height_ * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(surface_));
    // Zero for an image with alpha, so the OR in the loop leaves its pixels unchanged and needs no
    // branch.
    const uint32_t opaqueBits = opaque_ ? 0xFF000000u : 0u;
    uint8_t* d = out.data();
    for (size_t y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        // d runs on across rows, since the output has no padding, while each source row starts at
        // its stride.
        for (size_t x = 0; x < width_; ++x, d += 4) kvgfx::unpremultiply(row[x] | opaqueBits, d, d + 1, d + 2, d + 3);
    }
    return out;
}

size_t CGImageGetWidth(const CGImageRef& image) {
    return image ? image->width() : 0;
}
size_t CGImageGetHeight(const CGImageRef& image) {
    return image ? image->height() : 0;
}

namespace {

// Draws `image` through `transform` (image pixels to destination pixels)
// into a new surface of the given size.
CGImageRef drawTransformed(const CGImageRef& image, size_t width, size_t height, const CGAffineTransform& transform,
                           bool smooth) {
    // This check also bounds enlargements, whose size comes straight from the caller.
    if (!image || !sizeAccepted(width, height)) return nullptr;
    const cairo_format_t format = image->isOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    SurfacePtr surface(cairo_image_surface_create(format, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    {
        // The inner block ends the context before the surface is read for the copy.
        kvgfx::CairoPtr cr(cairo_create(surface.get()));
        const cairo_matrix_t m = kvgfx::toCairo(transform);
        // The transform must be set before the source: cairo fixes a source pattern to the user
        // space in force when it is set, so both the image and the rectangle below are in image
        // pixels.
        cairo_transform(cr.get(), &m);
        cairo_set_source_surface(cr.get(), image->surface(), 0, 0);
        // Borrowed from the context, so it must not be destroyed here.
        cairo_pattern_t* pattern = cairo_get_source(cr.get());
        // Padding keeps the borders from fading into transparency when scaled.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr.get(), 0, 0, static_cast<double>(image->width()), static_cast<double>(image->height()));
        // SOURCE replaces the destination pixels, alpha included, instead of blending over them.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_fill(cr.get());
    }
    return CGImage::createWithSurfaceCopy(surface.get());
}

}  // namespace

CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, CGRect rect) {
    // Rejects NaN and infinities before the casts to size_t; CGRectNull, with its infinite origin,
    // ends here too.
    if (!image || !std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width) ||
        !std::isfinite(rect.size.height)) {
        return nullptr;
    }
    const CGRect bounds = CGRectMake(0, 0, static_cast<CGFloat>(image->width()), static_cast<CGFloat>(image->height()));
    // Rounding goes outward: a 2 x 2 rectangle at (0.5, 0.5) covers 0 to 3 on each axis and gives
    // 3 x 3 pixels. As the bounds are whole numbers too, the casts below drop no fraction.
    const CGRect cut = CGRectIntersection(CGRectIntegral(rect), bounds);
    if (CGRectIsEmpty(cut)) return nullptr;
    // Shifts the cut's corner to the origin; the rest of the image falls outside the new surface.
    // The shift is whole pixels, so no smoothing is needed.
    return drawTransformed(image, static_cast<size_t>(cut.size.width), static_cast<size_t>(cut.size.height),
                           CGAffineTransformMakeTranslation(-cut.origin.x, -cut.origin.y), false);
}

namespace {

// A reduction in both directions: each destination pixel is the mean of the
// source area it covers, on the premultiplied pixels (so transparent pixels
// add no colour), in fixed point. It reads every source pixel once per axis,
// where a general resampling filter costs several times as much for the
// same result.
CGImageRef scaleDownByArea(const CGImageRef& image, size_t width, size_t height) {
    const size_t sw = image->width(), sh = image->height();
    const bool opaque = image->isOpaque();
    cairo_surface_t* source = image->surface();
    cairo_surface_flush(source);
    const unsigned char* src = cairo_image_surface_get_data(source);
    const size_t srcStride = static_cast<size_t>(cairo_image_surface_get_stride(source));
    if (!src) return nullptr;

    const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    SurfacePtr surface(cairo_image_surface_create(format, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(surface.get());
    unsigned char* dst = cairo_image_surface_get_data(surface.get());
    const size_t dstStride = static_cast<size_t>(cairo_image_surface_get_stride(surface.get()));
    // The callback stores finished rows by their destination index. It captures dst and dstStride
    // by reference, so both must outlive the reducer.
    kvgfx::AreaReducer reducer(sw, sh, width, height, opaque, [&](size_t y, const uint32_t* row) {
        std::memcpy(dst + y * dstStride, row, width * 4);
    });
    // Source rows go in from top to bottom, and finish() comes after the last one but before
    // mark_dirty, so that any row it still delivers is covered.
    for (size_t y = 0; y < sh; ++y) reducer.addRow(y, reinterpret_cast<const uint32_t*>(src + y * srcStride));
    reducer.finish();
    cairo_surface_mark_dirty(surface.get());
    // Adopting avoids a second copy. The opaque flag need not be passed, as the RGB24 format
    // already implies it.
    return CGImage::createAdoptingSurface(surface.release());
}

}  // namespace

CGImageRef KVImageCreateScaled(const CGImageRef& image, size_t width, size_t height) {
    if (!image) return nullptr;
    if (width == image->width() && height == image->height()) return image;  // images never change
    // Neither side may grow here: 100 x 100 to 50 x 100 is averaged, while 50 x 200 goes through
    // the drawing path below.
    if (width > 0 && height > 0 && width <= image->width() && height <= image->height() &&
        (width < image->width() || height < image->height())) {
        return scaleDownByArea(image, width, height);
    }
    // The divisors are not zero, because sizeAccepted and the copy factory both refuse empty
    // images. A requested side of 0 gives a scale of 0, but drawTransformed rejects that size
    // before using it.
    const CGFloat sx = static_cast<CGFloat>(width) / static_cast<CGFloat>(image->width());
    const CGFloat sy = static_cast<CGFloat>(height) / static_cast<CGFloat>(image->height());
    return drawTransformed(image, width, height, CGAffineTransformMakeScale(sx, sy), true);
}

CGImageRef KVImageCreateOriented(const CGImageRef& image, UIImageOrientation orientation) {
    if (!image) return nullptr;
    // Shares the same object instead of copying it, which is fine as images are immutable.
    if (orientation == UIImageOrientationUp) return image;
    const auto w = static_cast<CGFloat>(image->width()), h = static_cast<CGFloat>(image->height());
    const CGSize size = KVOrientedSize(orientation, w, h);
    // Flips and quarter turns map whole pixels onto whole pixels, so the nearest filter keeps
    // their values exact.
    return drawTransformed(image, static_cast<size_t>(size.width), static_cast<size_t>(size.height),
                           KVOrientationTransform(orientation, w, h), false);
}
