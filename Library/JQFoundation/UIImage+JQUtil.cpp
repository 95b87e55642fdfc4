/*
 * Makes changed copies of images (scaled, composed, clipped, greyed, cropped, turned), draws and
 * reads QR codes, and captures the screen. Nearly everything follows one path: open a canvas of
 * the target size, draw into it, and take the canvas's image as the result, leaving the source
 * untouched. Functions that take a source image answer a missing one with an empty result, and a
 * canvas that cannot be made does the same. The scale given to the canvas matters to callers: at
 * scale 1 a point of the result is one pixel, otherwise the result has the screen's or the
 * source's density.
 */
#include "JQFoundation/UIImage+JQUtil.h"

#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "JQFoundation/JQImageContext.h"
#include "JQFoundation/JQFConfig.h"
#include "JQFoundation/JQStretchableImage.h"
#include "Graphics/KVDrawing.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"
#include "Foundation/NSString.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "UIKit/UIScreen.h"

namespace {

CGFloat deviceScale() { return UIScreen::mainScreen()->scale(); }

CGRect rectOfSize(CGSize size) { return CGRectMake(0, 0, size.width, size.height); }

// The image stretched over a canvas of `size` points.
std::shared_ptr<UIImage> drawnStretched(const std::shared_ptr<UIImage>& image, CGSize size, bool opaque,
                                        CGFloat scale) {
    if (!image) return nullptr;
    jqf::ImageContext canvas(size, opaque, scale);
    if (!canvas) return nullptr;
    // The call names no context: it draws into the current one, so the canvas must be open before
    // this and still alive when its image is taken.
    image->drawInRect(rectOfSize(size));
    return canvas.image();
}

// What an image view of `size` shows: its background filled, the image
// placed by the content mode.
std::shared_ptr<UIImage> renderedAsImageView(const std::shared_ptr<UIImage>& image, CGSize size,
                                             const std::optional<UIColor>& background, KVContentMode mode) {
    if (!image) return nullptr;
    jqf::ImageContext canvas(size, false, deviceScale());
    if (!canvas) return nullptr;
    const CGRect bounds = rectOfSize(size);
    // The background goes down first; drawn after the image it would cover it.
    KVDrawBox(canvas.context(), bounds, 0, background, 0, std::nullopt);
    KVDrawImageInRect(canvas.context(), image->CGImage(), image->imageOrientation(), image->size(), bounds, mode);
    return canvas.image();
}

struct QRcodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

// True for the three corners holding the finder patterns, which are 7 modules wide. With width 21,
// the far side starts at 13 although the pattern starts at 14: module 13 is the light separator,
// which is not drawn anyway.
bool inFinderCorner(int row, int column, int width) {
    const bool top = row <= 6, left = column <= 6;
    return (top && left) || (top && column >= width - 8) || (row >= width - 8 && left);
}

// ------------------------------------------------------------------ QR reading

struct ScannerDeleter {
    void operator()(zbar::zbar_image_scanner_t* s) const { zbar::zbar_image_scanner_destroy(s); }
};
struct ZImageDeleter {
    void operator()(zbar::zbar_image_t* i) const { zbar::zbar_image_destroy(i); }
};

// The bitmap as 8-bit luma over white, inside a white margin wide enough to
// be the quiet zone of the smallest symbol drawn edge to edge.
struct GreyBitmap {
    std::vector<uint8_t> pixels;
    unsigned width = 0, height = 0;
};

GreyBitmap greyWithMargin(const CGImageRef& bitmap) {
    const size_t w = bitmap->width(), h = bitmap->height();
    // Four modules out of the 21 of the smallest symbol, rounded up, plus 4 spare pixels. A 210 x
    // 210 bitmap gets (840 + 20) / 21 + 4 = 44 pixels on each side and becomes 298 x 298.
    const size_t margin = (std::max(w, h) * 4 + 20) / 21 + 4;
    GreyBitmap grey;
    grey.width = static_cast<unsigned>(w + 2 * margin);
    grey.height = static_cast<unsigned>(h + 2 * margin);
    grey.pixels.assign(static_cast<size_t>(grey.width) * grey.height, 255);
    const std::vector<uint8_t> rgba = bitmap->rgbaData();
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[(y * w + x) * 4];
            const double a = p[3] / 255.0;
            const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            // Blending towards 255 by the missing alpha makes transparent areas white, so a dark
            // code on a transparent background keeps its contrast.
            grey.pixels[(y + margin) * grey.width + x + margin] =
                static_cast<uint8_t>(std::lround(luma * a + 255.0 * (1 - a)));
        }
    }
    return grey;
}

// The first QR text that is not empty. `binary` hands back the encoded
// bytes untouched; otherwise the reader converts them to UTF-8 by its own
// guess of the character set.
std::optional<std::string> scanQR(const GreyBitmap& grey, bool binary) {
    std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner(zbar::zbar_image_scanner_create());
    if (!scanner) return std::nullopt;
    // ZBAR_NONE addresses all symbologies at once, so this has to come before QR is enabled; the
    // other way round it would switch QR off again.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, binary ? 1 : 0);
    std::unique_ptr<zbar::zbar_image_t, ZImageDeleter> frame(zbar::zbar_image_create());
    if (!frame) return std::nullopt;
    zbar::zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(frame.get(), grey.width, grey.height);
    // The reader only reads the pixels; they stay owned by `grey`.
    zbar::zbar_image_set_data(frame.get(), grey.pixels.data(), grey.pixels.size(), nullptr);
    // The result is the number of symbols found, 0 for none and negative for an error.
    if (zbar::zbar_scan_image(scanner.get(), frame.get()) <= 0) return std::nullopt;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(frame.get()); symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        if (zbar::zbar_symbol_get_type(symbol) != zbar::ZBAR_QRCODE) continue;
        const char* data = zbar::zbar_symbol_get_data(symbol);
        const unsigned length = zbar::zbar_symbol_get_data_length(symbol);
        // Copied with its explicit length, so zero bytes inside the data survive, and before the
        // frame that owns the symbols is destroyed on return.
        if (data && length > 0) return std::string(data, length);
    }
    return std::nullopt;
}

}  // namespace

// ------------------------------------------------------------------ class methods

std::shared_ptr<UIImage> UIImage_scaleToSize(const std::shared_ptr<UIImage>& image, CGSize size) {
    return drawnStretched(image, size, false, 1);
}

std::shared_ptr<UIImage> UIImage_qrImageForString(const std::string& string, CGFloat imageSize,
                                                  const std::optional<UIColor>& color) {
    // The negated range test also rejects NaN, which would otherwise reach the cast to size_t
    // below.
    if (string.empty() || !(imageSize >= 1 && imageSize <= CGImage::kMaxSide)) return nullptr;
    // Version 0 lets the library pick the smallest symbol that fits, at the highest error
    // correction level and with letter case kept. The result is null when the text does not fit
    // any symbol.
    std::unique_ptr<QRcode, QRcodeDeleter> code(QRcode_encodeString(string.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1));
    if (!code || code->width <= 0) return nullptr;
    const auto side = static_cast<size_t>(imageSize);
    const CGContextRef context = CGBitmapContextCreate(side, side);
    if (!context) return nullptr;
    // Bitmap contexts here already have row 0 at the top, so the symbol's
    // first row lands at the top without flipping.
    UIImage_drawQRCode(code.get(), context, imageSize, 0, 0, color);
    return UIImage::imageWithCGImage(CGBitmapContextCreateImage(context), 1);
}

// Adds each dark module to one path and fills it once, with a missing colour meaning black. Only
// the colour's red, green and blue are used; the fill is opaque. Point type 1 draws circles
// instead of squares, and position type 1 then keeps the finder corners square; other type values
// draw nothing.
void UIImage_drawQRCode(const QRcode* code, const CGContextRef& context, CGFloat size, int pointType,
                        int positionType, const std::optional<UIColor>& color) {
    if (!code || !context || code->width <= 0 || !code->data) return;
    if ((positionType != 0 && positionType != 1) || (pointType != 0 && pointType != 1)) return;
    CGFloat r = 0, g = 0, b = 0;
    if (color) color->getRed(&r, &g, &b, nullptr);
    CGContextSetRGBFillColor(context, r, g, b, 1);

    const int width = code->width;
    const CGFloat module = static_cast<float>(size) / static_cast<float>(width);
    CGContextBeginPath(context);
    for (int row = 0; row < width; ++row) {
        for (int column = 0; column < width; ++column) {
            // Only the lowest bit of a module byte says dark or light; the higher bits describe
            // its role in the symbol.
            if (!(code->data[row * width + column] & 1)) continue;
            // For size 210 and width 21 a module is 10 units, so row 2, column 3 covers (30, 20,
            // 10, 10).
            const CGRect cell = CGRectMake(column * module, row * module, module, module);
            const bool circle = pointType == 1 && !(positionType == 1 && inFinderCorner(row, column, width));
            if (circle) {
                CGContextAddEllipseInRect(context, cell);
            } else {
                CGContextAddRect(context, cell);
            }
        }
    }
    CGContextFillPath(context);
}

// ------------------------------------------------------------------ resizing and composition

std::shared_ptr<UIImage> thumbnailWithSize(const std::shared_ptr<UIImage>& image, CGSize size) {
    return drawnStretched(image, size, true, deviceScale());
}

std::shared_ptr<UIImage> resizeImageWithSize(const std::shared_ptr<UIImage>& image, CGSize size) {
    return drawnStretched(image, size, false, deviceScale());
}

// The colour is filled before the image is drawn, so it shows through wherever the image is
// translucent. The canvas has scale 1, so the result has one pixel per point of the source.
std::shared_ptr<UIImage> imageWithReplaceBkgColor(const std::shared_ptr<UIImage>& image, const UIColor& color) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    jqf::ImageContext canvas(size, false, 1);
    if (!canvas) return nullptr;
    CGContextSetFillColorWithColor(canvas.context(), color.CGColor());
    CGContextFillRect(canvas.context(), rectOfSize(size));
    image->drawInRect(rectOfSize(size));
    return canvas.image();
}

std::shared_ptr<UIImage> imageAddImageAtBottom(const std::shared_ptr<UIImage>& image,
                                               const std::shared_ptr<UIImage>& bottom) {
    if (!image) return nullptr;
    const CGSize top = image->size();
    const CGFloat bottomHeight = bottom ? bottom->size().height : 0;
    jqf::ImageContext canvas(CGSizeMake(top.width, top.height + bottomHeight), false, deviceScale());
    if (!canvas) return nullptr;
    image->drawInRect(rectOfSize(top));
    // The lower image is stretched to the upper one's width but keeps its own height: 40 x 20
    // under 100 x 50 is drawn at (0, 50, 100, 20) on a 100 x 70 canvas.
    if (bottom) bottom->drawInRect(CGRectMake(0, top.height, top.width, bottomHeight));
    return canvas.image();
}

std::shared_ptr<UIImage> imageAspectFitInRect(const std::shared_ptr<UIImage>& image, CGRect rect) {
    // The backdrop is the foundation settings' gray, which the app sets at launch.
    return renderedAsImageView(image, rect.size, JQFConfig::sharedInstance().gray(), KVContentMode::ScaleAspectFill);
}

// Only the size of the rectangle counts; its origin is ignored.
std::shared_ptr<UIImage> imageScaleFillInRect(const std::shared_ptr<UIImage>& image, CGRect rect) {
    return renderedAsImageView(image, rect.size, UIColor::clearColor(), KVContentMode::ScaleToFill);
}

std::shared_ptr<UIImage> clipForCornerRadius(const std::shared_ptr<UIImage>& image, CGFloat radius) {
    if (!image) return nullptr;
    const CGSize points = image->size();
    const double scale = image->scale();
    // Works in whole pixels, cutting off fractions: 50.5 points at scale 3 are 151.5, so 151
    // pixels. The canvas has scale 1, so the radius must be multiplied by the source's scale as
    // well, and the result measures as many points as it has pixels.
    const CGSize pixels = CGSizeMake(std::trunc(points.width * scale), std::trunc(points.height * scale));
    jqf::ImageContext canvas(pixels, false, 1);
    if (!canvas) return nullptr;
    // Clipping affects only later drawing, so it has to precede the image.
    KVClipToRoundedRect(canvas.context(), rectOfSize(pixels), radius * scale);
    image->drawInRect(rectOfSize(pixels));
    return canvas.image();
}

// Draws the stored bitmap at two pixels per point, whatever the source's scale, and replaces each
// pixel by its luma. The result is opaque and has scale 1, so a 30 x 20 point image comes back as
// 60 x 40 points.
std::shared_ptr<UIImage> convertImageToGrayScale(const std::shared_ptr<UIImage>& image) {
    if (!image || !image->CGImage()) return nullptr;
    const CGSize points = image->size();
    const double w = std::trunc(points.width * 2), h = std::trunc(points.height * 2);
    // Checked before the casts: the negated comparison catches NaN as well as sizes below one
    // pixel, and the upper bound catches infinity.
    if (!(w >= 1 && h >= 1) || w > CGImage::kMaxSide || h > CGImage::kMaxSide) return nullptr;
    const CGContextRef context = CGBitmapContextCreate(static_cast<size_t>(w), static_cast<size_t>(h), true);
    if (!context) return nullptr;
    CGContextDrawImage(context, CGRectMake(0, 0, w, h), image->CGImage());
    const CGImageRef drawn = CGBitmapContextCreateImage(context);
    if (!drawn) return nullptr;
    std::vector<uint8_t> pixels = drawn->rgbaData();
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        // The weights add up to 1, so white stays 255; pure red gives 76.245, stored as 76.
        const auto grey = static_cast<uint8_t>(
            std::lround(0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2]));
        pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
        pixels[i + 3] = 255;
    }
    return UIImage::imageWithCGImage(
        CGImage::createWithRGBA(drawn->width(), drawn->height(), pixels.data(), 0, true), 1);
}

// ------------------------------------------------------------------ cropping and rotation

std::shared_ptr<UIImage> imageByCropToRect(const std::shared_ptr<UIImage>& image, CGRect rect) {
    // The rectangle is in points of the stored bitmap, before its orientation is applied; the
    // result carries the same scale and orientation on. At scale 2, (10, 20, 30, 40) cuts out the
    // pixels (20, 40, 60, 80).
    if (!image || !image->CGImage()) return nullptr;
    const double scale = image->scale();
    const CGRect pixels =
        CGRectMake(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);
    if (!(pixels.size.width > 0) || !(pixels.size.height > 0)) return nullptr;
    return UIImage::imageWithCGImage(CGImageCreateWithImageInRect(image->CGImage(), pixels), scale,
                                     image->imageOrientation());
}

std::shared_ptr<UIImage> rotateImageToOrientationUp(const std::shared_ptr<UIImage>& image) {
    if (!image) return nullptr;
    // An upright image is returned as the same shared object, not as a copy.
    if (image->imageOrientation() == UIImageOrientationUp) return image;
    // Drawing the image object, rather than its bitmap, applies its orientation, so the new pixels
    // are stored upright at the same point size and scale.
    return drawnStretched(image, image->size(), false, image->scale());
}

std::shared_ptr<UIImage> rotationTo(const std::shared_ptr<UIImage>& image, UIImageOrientation orientation) {
    if (!image) return nullptr;
    const CGFloat w = image->size().width, h = image->size().height;
    // Quarter turns swap the sides of the canvas; a half turn keeps them.
    const bool quarter = orientation == UIImageOrientationLeft || orientation == UIImageOrientationRight;
    jqf::ImageContext canvas(quarter ? CGSizeMake(h, w) : CGSizeMake(w, h), false, 1);
    if (!canvas) return nullptr;
    const CGContextRef& c = canvas.context();
    // The canvas has y growing downward, so a positive angle turns clockwise.
    switch (orientation) {
        // The call made last acts on the points first: the image turns about the origin, which
        // takes it off the canvas, and the translation moves it back. For w 30 and h 20, Right
        // maps (x, y) to (20 - y, x), Left to (y, 30 - x) and Down to (30 - x, 20 - y).
        case UIImageOrientationDown:
            CGContextTranslateCTM(c, w, h);
            CGContextRotateCTM(c, M_PI);
            break;
        case UIImageOrientationLeft:
            CGContextTranslateCTM(c, 0, w);
            CGContextRotateCTM(c, -M_PI_2);
            break;
        case UIImageOrientationRight:
            CGContextTranslateCTM(c, h, 0);
            CGContextRotateCTM(c, M_PI_2);
            break;
        // Up and the mirrored orientations are drawn without a turn.
        default:
            break;
    }
    CGContextDrawImage(c, CGRectMake(0, 0, w, h), image->CGImage());
    return canvas.image();
}

std::shared_ptr<UIImage> imageRotatedByRadians(const std::shared_ptr<UIImage>& image, CGFloat radians) {
    if (!image || !std::isfinite(radians)) return nullptr;
    const CGSize size = image->size();
    // The canvas is the bounding box of the turned rectangle, so no corner is cut off: 100 x 50
    // turned by a quarter needs 50 x 100.
    const CGSize box =
        CGRectApplyAffineTransform(rectOfSize(size), CGAffineTransformMakeRotation(radians)).size;
    jqf::ImageContext canvas(box, false, 1);
    if (!canvas) return nullptr;
    const CGContextRef& c = canvas.context();
    // Moving the origin to the middle of the box and drawing the image centred on it makes the
    // rotation go about the image's centre.
    CGContextTranslateCTM(c, box.width / 2, box.height / 2);
    CGContextRotateCTM(c, radians);
    CGContextDrawImage(c, CGRectMake(-size.width / 2, -size.height / 2, size.width, size.height), image->CGImage());
    return canvas.image();
}

// ------------------------------------------------------------------ encoding and reading

std::shared_ptr<UIImage> getImageLessThanFileSize(const std::shared_ptr<UIImage>& image, uint64_t maxBytes) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    // Converting a non-finite value to an integer is undefined, so it becomes 0 here.
    auto width = static_cast<long long>(std::isfinite(size.width) ? size.width : 0);
    auto height = static_cast<long long>(std::isfinite(size.height) ? size.height : 0);
    NSData data;
    // Encodes at full size first and halves both sides until the data fits: 800 x 600, 400 x 300,
    // 200 x 150 and so on. Each round scales the original again, so losses do not add up. Even an
    // image that already fits is re-encoded as JPEG, which drops transparency.
    do {
        const auto scaled = UIImage_scaleToSize(image, CGSizeMake(static_cast<CGFloat>(width),
                                                                  static_cast<CGFloat>(height)));
        data = UIImageJPEGRepresentation(scaled, 1.0).value_or(NSData{});
        width /= 2;
        height /= 2;
    } while (data.size() > maxBytes);
    return data.empty() ? nullptr : UIImage::imageWithData(data);
}

std::optional<std::string> readQRCodeFromImage(const std::shared_ptr<UIImage>& image) {
    if (!image || !image->CGImage()) return std::nullopt;
    const GreyBitmap grey = greyWithMargin(image->CGImage());
    std::optional<std::string> text = scanQR(grey, true);
    // The raw bytes are kept when they are valid UTF-8, so the reader's guess cannot alter them.
    // Only other text, such as a lone Latin-1 byte E4, is scanned a second time with conversion.
    if (text && !NSStringIsValidUTF8(*text)) text = scanQR(grey, false);
    return text;
}

// ------------------------------------------------------------------ screenshot and stretching

std::shared_ptr<UIImage> UIImage_dataWithScreenshotInPNGFormat() {
    // The screen's bounds already turn with the interface orientation, and
    // so do the windows in them: each window is drawn where it stands,
    // without turning it a second time.
    const CGSize size = UIScreen::mainScreen()->bounds().size;
    jqf::ImageContext canvas(size, false, deviceScale());
    if (!canvas) return nullptr;
    const CGContextRef& context = canvas.context();
    for (const auto& window : UIApplication::windows()) {
        if (!window) continue;
        // Each window changes the transform, so it is saved and restored per window; otherwise the
        // next one would be placed relative to this one.
        CGContextSaveGState(context);
        const CGRect bounds = window->bounds();
        // Read from the last call back: a point loses the bounds' origin, is measured from the
        // window's centre, goes through the window's transform, and is moved to where the centre
        // stands on the screen. Changing the order would turn or scale the window about the wrong
        // point.
        CGContextTranslateCTM(context, window->center().x, window->center().y);
        CGContextConcatCTM(context, window->transform());
        // The layer's anchor point is its centre.
        CGContextTranslateCTM(context, -bounds.size.width * 0.5, -bounds.size.height * 0.5);
        CGContextTranslateCTM(context, -bounds.origin.x, -bounds.origin.y);
        // Applies pending layout first, so the picture shows the current frames of the subviews.
        window->layoutIfNeeded();
        KVDrawViewInContext(context, window);
        CGContextRestoreGState(context);
    }
    return canvas.image();
}

std::shared_ptr<UIImage> jq_stretchLeftAndRightWithContainerSize(const std::shared_ptr<UIImage>& image,
                                                                 CGSize containerSize, CGFloat leftCapWidth,
                                                                 CGFloat topCapHeight) {
    if (!image) return nullptr;
    const CGSize own = image->size();
    // The cap arguments are fractions of the image's size, not points. This first pass uses the
    // complementary fractions: for a 60 x 40 image with 0.25 and 0.5 the caps are 45 and 20.
    const auto first = jq_stretchableImage(image, static_cast<long>((1 - leftCapWidth) * own.width),
                                           static_cast<long>((1 - topCapHeight) * own.height));
    if (!first) return nullptr;
    // Half of the extra width is taken up here: for 60 points in a container of 200 the canvas is
    // (200 + 60) / 2 = 130 wide, 70 of the 140 missing points. The height stays the image's own.
    const CGSize canvasSize = CGSizeMake((std::floor(containerSize.width) + own.width) / 2, own.height);
    jqf::ImageContext canvas(canvasSize, false, deviceScale());
    if (!canvas) return nullptr;
    jq_drawImageInRect(first, rectOfSize(canvasSize));
    const auto drawn = canvas.image();
    // The second pass sets the caps from the fractions themselves, 15 and 20 in the same example,
    // still measured on the original size. The remaining 70 points are gained when the caller
    // draws the result at the container's width.
    return jq_stretchableImage(drawn, static_cast<long>(own.width * leftCapWidth),
                               static_cast<long>(own.height * topCapHeight));
}
