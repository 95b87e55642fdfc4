/*
 * Draws numbered pictures, encodes them as JPEG, PNG, GIF or WebP and writes them into album
 * folders with controlled dates. The two album writers share the drawing, JPEG and dating
 * functions; the mixed set also assembles a GIF and a bare MP4 header by hand. Both carry on after
 * a failed file and report the failure at the end. Errors from creating folders or setting dates
 * are dropped, so a missing folder shows up only as failed writes.
 */
#include "Photos/KVPhotoSet.h"

#include <webp/encode.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "Graphics/CGContext.h"
#include "Graphics/CGGradient.h"
#include "Graphics/ImageIO.h"
#include "Graphics/NSAttributes.h"
#include "Graphics/NSStringDrawing.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

namespace fs = std::filesystem;

namespace {

// Replaces an existing file. If the open fails, the stream is already in a failed state, the write
// does nothing and the result is false.
bool writeBytes(const fs::path& path, const uint8_t* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// The hue wraps around the colour circle, so callers may add an offset freely: 0.95 + 0.15 becomes
// 0.10.
UIColor hue(double h, double s, double b, double a = 1) { return UIColor::colorWithHue(std::fmod(h, 1.0), s, b, a); }

// The APP1 block of a little-endian EXIF with one IFD0 entry: orientation.
std::vector<uint8_t> exifSegment(int orientation) {
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0,  // header, IFD0 at 8
                                 1, 0,                          // one entry
                                 0x12, 0x01, 3, 0, 1, 0, 0, 0,  // 0x0112 SHORT x1
                                 uint8_t(orientation), 0, 0, 0,  // value
                                 0, 0, 0, 0};                   // no next IFD
    std::vector<uint8_t> body = {'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), tiff.begin(), tiff.end());
    // The length field counts its own two bytes but not the FF E1 marker: 6 + 26 bytes of body
    // give 34, stored high byte first although the TIFF part is little-endian.
    const size_t length = body.size() + 2;
    std::vector<uint8_t> segment = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length & 0xFF)};
    segment.insert(segment.end(), body.begin(), body.end());
    return segment;
}

// The stored pixels of a picture shown upright through `exif`.
CGImageRef stored(const CGImageRef& upright, int exif) {
    // Turning by the inverse: the orientation that undoes the tag's turn.
    static const UIImageOrientation inverse[9] = {UIImageOrientationUp,          UIImageOrientationUp,
                                                  UIImageOrientationUpMirrored,  UIImageOrientationDown,
                                                  UIImageOrientationDownMirrored, UIImageOrientationLeftMirrored,
                                                  UIImageOrientationLeft,         UIImageOrientationRightMirrored,
                                                  UIImageOrientationRight};
    // Slot 0 only pads the table so the tag can index it directly. The quarter turns 6 and 8 undo
    // each other; the mirrored cases and the half turn undo themselves. A tag outside 1 to 8 is
    // treated as upright.
    return KVImageCreateOriented(upright, inverse[exif >= 1 && exif <= 8 ? exif : 1]);
}

}  // namespace

CGImageRef KVDrawNumberedPhoto(size_t width, size_t height, int number) {
    auto c = CGBitmapContextCreate(width, height, true);
    // The same number gives the same colours, and neighbours land well apart on the circle: 7
    // gives 0.959, 8 wraps to 0.096.
    const double h = std::fmod(number * 0.137, 1.0);
    const CGFloat w = CGFloat(width), ht = CGFloat(height);
    CGContextDrawLinearGradient(c, CGGradientCreateWithColors({hue(h, 0.5, 0.95).CGColor(), hue(h + 0.15, 0.8, 0.5).CGColor()}),
                                CGPointMake(0, 0), CGPointMake(w, ht),
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    // A sun in the top left, so a picture shown turned or mirrored shows it.
    CGContextSetFillColorWithColor(c, UIColor::colorWithRed(1, 0.85, 0.2, 1).CGColor());
    const CGFloat r = std::min(w, ht) * 0.12;
    CGContextFillEllipseInRect(c, CGRectMake(r * 0.5, r * 0.5, 2 * r, 2 * r));
    // Centred, and clear of the sun at the sizes used here: at 1200 x 900 the sun ends at 270 on
    // both axes while the panel starts at 300, 342.
    const CGRect panel = CGRectMake(w * 0.25, ht * 0.38, w * 0.5, ht * 0.24);
    CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(1, 0.9).CGColor());
    CGContextFillRect(c, panel);
    NSAttributes attributes;
    attributes.font = UIFont::boldSystemFontOfSize(panel.size.height * 0.55);
    attributes.foregroundColor = hue(h + 0.15, 0.8, 0.4);
    const std::string text = std::to_string(number);
    const CGSize measured = NSStringSizeWithAttributes(text, attributes);
    // NSStringDrawAtPoint() takes no context and draws into the current one, so c is made current
    // for the call and popped again afterwards.
    UIGraphicsPushContext(c);
    NSStringDrawAtPoint(text,
                        CGPointMake(CGRectGetMidX(panel) - measured.width / 2,
                                    CGRectGetMidY(panel) - measured.height / 2),
                        attributes);
    UIGraphicsPopContext();
    return CGBitmapContextCreateImage(c);
}

bool KVWritePhotoJPEG(const fs::path& path, const CGImageRef& upright, int exifOrientation) {
    if (!upright) return false;
    // Orientation 1 and values out of range give a plain JPEG without a tag, so the pixels and the
    // tag are changed together or not at all.
    const bool turned = exifOrientation >= 2 && exifOrientation <= 8;
    auto jpeg = KVImageEncodeJPEG(*(turned ? stored(upright, exifOrientation) : upright), 0.85);
    if (!jpeg || jpeg->size() < 2) return false;
    if (turned) {
        const auto segment = exifSegment(exifOrientation);
        // The EXIF block goes right behind the two-byte start-of-image marker, which is why
        // shorter output was rejected above.
        jpeg->insert(jpeg->begin() + 2, segment.begin(), segment.end());
    }
    return writeBytes(path, jpeg->data(), jpeg->size());
}

void KVSetPhotoDate(const fs::path& path, double secondsSince1970) {
    const auto system = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(secondsSince1970)));
    std::error_code ec;
    // The file clock may count from another epoch than the system clock, hence the conversion.
    fs::last_write_time(path, std::chrono::file_clock::from_sys(system), ec);
}

bool KVWritePhotoAlbum(const fs::path& albumFolder, int count, size_t width, size_t height) {
    std::error_code ec;
    fs::create_directories(albumFolder, ec);
    bool ok = true;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        const fs::path file = albumFolder / name;
        // The write stands left of && so that it still runs after an earlier failure; the other
        // order would skip the remaining files.
        ok = KVWritePhotoJPEG(file, KVDrawNumberedPhoto(width, height, i)) && ok;
        KVSetPhotoDate(file, 1700000000.0 + i * 60);
    }
    return ok;
}

bool KVWritePhotoSet(const fs::path& folder) {
    std::error_code ec;
    const fs::path roll = folder / "100KVPIC", trip = folder / "旅行", videos = folder / "视频";
    for (const auto& f : {roll, trip, videos}) fs::create_directories(f, ec);
    bool ok = true;
    double date = 1735689600.0;  // 2025-01-01, a minute per photo
    int number = 0;
    // Moves the shared date on by a minute before using it, so the order of the blocks below is
    // the order of dates. The first file gets 1735689660.
    const auto stamp = [&](const fs::path& file) { KVSetPhotoDate(file, date += 60); };
    for (int i = 0; i < 8; ++i) {
        // Photos 2, 5 and 8 are portrait. The fourth is drawn 1200 x 900 and, being tagged 6,
        // stored as 900 x 1200.
        const bool tall = i % 3 == 1;
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", ++number);
        const fs::path file = roll / name;
        // The fourth is stored turned, tagged "rotate 90 degrees clockwise".
        ok = KVWritePhotoJPEG(file, KVDrawNumberedPhoto(tall ? 900 : 1200, tall ? 1200 : 900, number), i == 3 ? 6 : 1) && ok;
        stamp(file);
    }
    {
        auto image = KVDrawNumberedPhoto(800, 800, ++number);
        auto png = KVImageEncodePNG(*image);
        const fs::path file = roll / "IMG_0009.PNG";
        ok = png && writeBytes(file, png->data(), png->size()) && ok;
        stamp(file);
    }
    {
        // A one-frame GIF on a grey palette is enough for a library asset.
        auto image = KVDrawNumberedPhoto(640, 480, ++number);
        const auto rgba = image->rgbaData();
        const fs::path file = roll / "IMG_0010.GIF";
        // Sizes are little-endian: 0x80 0x02 is 640 and 0xE0 0x01 is 480. They must match the
        // picture drawn above, here and in the image descriptor.
        std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0x80, 0x02, 0xE0, 0x01, 0xF7, 0, 0};
        // Entry i is grey level i, so a pixel's brightness serves directly as its palette index.
        for (int i = 0; i < 256; ++i) gif.insert(gif.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
        gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 0x80, 0x02, 0xE0, 0x01, 0, 8});
        // Uncompressed LZW: a clear code before every 254 pixels keeps codes at 9 bits.
        std::vector<uint8_t> bits;
        uint32_t acc = 0;
        int nbits = 0;
        // Packs 9-bit codes lowest bit first. Fewer than 8 bits remain between calls, so acc never
        // holds more than 16.
        const auto put = [&](uint32_t code) {
            acc |= code << nbits;
            nbits += 9;
            while (nbits >= 8) {
                bits.push_back(uint8_t(acc & 0xFF));
                acc >>= 8;
                nbits -= 8;
            }
        };
        const size_t pixels = 640 * 480;
        for (size_t p = 0; p < pixels; ++p) {
            // The first code after a clear adds no table entry, so 254 pixels add 253, numbered
            // 258 to 510. Reaching 512 would make a decoder switch to 10-bit codes.
            if (p % 254 == 0) put(256);
            const uint8_t* px = &rgba[p * 4];
            // The weights add up to 100, so the result stays within 0 to 255 and cannot collide
            // with the clear code 256 or the end code 257.
            put(uint32_t((px[0] * 30 + px[1] * 59 + px[2] * 11) / 100));
        }
        put(257);
        // The codes do not fill whole bytes: 308411 codes of 9 bits leave 3 bits over, flushed
        // here.
        if (nbits > 0) bits.push_back(uint8_t(acc & 0xFF));
        // GIF data travels in blocks of at most 255 bytes, each led by its length. The zero
        // appended after the loop ends the chain, and 0x3B ends the file.
        for (size_t at = 0; at < bits.size(); at += 255) {
            const size_t n = std::min<size_t>(255, bits.size() - at);
            gif.push_back(uint8_t(n));
            gif.insert(gif.end(), bits.begin() + long(at), bits.begin() + long(at + n));
        }
        gif.insert(gif.end(), {0, 0x3B});
        ok = writeBytes(file, gif.data(), gif.size()) && ok;
        stamp(file);
    }
    {
        auto image = KVDrawNumberedPhoto(960, 720, ++number);
        const auto rgba = image->rgbaData();
        uint8_t* out = nullptr;
        const size_t size = WebPEncodeRGBA(rgba.data(), 960, 720, 960 * 4, 80, &out);
        const fs::path file = roll / "IMG_0011.WEBP";
        // A failed encode returns 0, which keeps the null buffer from being written. The buffer
        // belongs to the WebP library and goes back through WebPFree() either way.
        ok = size > 0 && writeBytes(file, out, size) && ok;
        WebPFree(out);
        stamp(file);
    }
    {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", ++number);
        const fs::path file = roll / name;
        ok = KVWritePhotoJPEG(file, KVDrawNumberedPhoto(1600, 1200, number)) && ok;
        stamp(file);
    }
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "TRIP_%02d.JPG", i + 1);
        const fs::path file = trip / name;
        // Numbered 101 to 104, so a trip picture on screen cannot be mistaken for one from the
        // roll.
        ok = KVWritePhotoJPEG(file, KVDrawNumberedPhoto(1024, 768, 100 + i + 1)) && ok;
        stamp(file);
    }
    {
        // A video's header only: the library lists it as a video, the
        // picker's album list leaves the album out.
        const uint8_t movie[] = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0,
                                 'i', 's', 'o', 'm', 'm', 'p', '4', '1'};
        // The leading 0x18 is the box's own size, 24 bytes, equal to the whole array; changing the
        // brands means changing it too.
        const fs::path file = videos / "MOV_0001.MP4";
        ok = writeBytes(file, movie, sizeof movie) && ok;
        stamp(file);
    }
    return ok;
}
