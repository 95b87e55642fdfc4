/*
 * Tests decoding, encoding and reshaping of images, from file bytes to single pixels. Small
 * pictures are generated from a function of (x, y), wrapped in a CGImage or written as GIF, WebP,
 * PNG or JPEG bytes, and then read back through the image source or UIImage. Lossless paths are
 * mostly compared exactly, while JPEG and resampled results get a per-channel tolerance. Sizes
 * need care throughout: CGImage and pixelAt count pixels, whereas UIImage sizes, crops and drawing
 * positions are points, which are pixels divided by the scale.
 */
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <functional>
#include <numbers>

#include "Graphics/ImageIO.h"
#include "support/TestSupport.h"
#include "UIKit/UIImage.h"

namespace {

// Its colour channels are zero too, so an exact comparison with it demands more than a zero alpha.
const KVRGBA kClear{0, 0, 0, 0};
const KVRGBA kRed{255, 0, 0, 255};
const KVRGBA kGreen{0, 255, 0, 255};
const KVRGBA kBlue{0, 0, 255, 255};

std::string str(KVRGBA p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a) + ")";
}

// The 8-bit channels are promoted to int before subtracting, so 0 against 255 gives a distance of
// 255 and does not wrap. Alpha has to be within the tolerance as well.
bool near(KVRGBA a, KVRGBA b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// Straight RGBA pixels from a function of (x, y).
template <class F>
std::vector<uint8_t> pixels(size_t w, size_t h, F&& f) {
    // Rows follow each other from the top without padding, so pixel (x, y) starts at byte (y * w +
    // x) * 4. The encoders below rely on this when they pass w * 4 as the row stride.
    std::vector<uint8_t> out;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const KVRGBA p = f(x, y);
            out.insert(out.end(), {p.r, p.g, p.b, p.a});
        }
    }
    return out;
}

// 16 x 8: left half red, right half blue.
CGImageRef halves(bool opaque = true) {
    // Alpha is 255 in both halves whatever the flag says; the flag only decides how the image is
    // marked.
    const auto px = pixels(16, 8, [](size_t x, size_t) { return x < 8 ? kRed : kBlue; });
    return CGImage::createWithRGBA(16, 8, px.data(), 0, opaque);
}

// ------------------------------------------------------------ encoders for the fixtures

struct GifFrame {
    // The rectangle is in canvas pixels and may cover just a part of the canvas, as later frames
    // of an animation often do.
    int left, top, width, height;
    // Palette indices row by row. There must be at least width * height of them, because makeGif
    // slices rows out without checking the length.
    std::vector<uint8_t> indices;
    // Hundredths of a second, the unit GIF stores: 25 means 0.25 s.
    int delayCs;
    int disposal;
    // The palette index that leaves the canvas below visible; by default no index does.
    int transparent = NO_TRANSPARENT_COLOR;
};

// Output callback for giflib, which takes a returned count other than n as a failed write.
// UserData is the pointer given to EGifOpen, here the buffer in makeGif.
int gifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
    auto* out = static_cast<NSData*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + n);
    return n;
}

// A GIF89a with a 4-colour palette (black, red, green, blue) and a
// looping extension.
NSData makeGif(int width, int height, const std::vector<GifFrame>& frames, int loops = 0) {
    // giflib keeps the address of this buffer and appends to it through gifWrite, so it has to
    // stay in place until the file is closed.
    NSData out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &err);
    EXPECT_TRUE(gif);
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // The colour count has to be a power of two, or giflib returns no map.
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Has to come before the screen descriptor, since that call writes the signature with the
    // version in it.
    EGifSetGifVersion(gif, true);
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
    // The screen descriptor call makes its own copy of the palette, so this one can be released at
    // once.
    GifFreeMapObject(map);
    // A single frame gets no looping extension. The test that patches a frame descriptor at a
    // fixed offset depends on this.
    if (frames.size() > 1) {
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        // Sub-block id 1, then the loop count with its low byte first: 3 loops become {1, 3, 0}.
        const unsigned char loop[3] = {1, static_cast<unsigned char>(loops & 0xFF), static_cast<unsigned char>(loops >> 8)};
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
    }
    for (const GifFrame& f : frames) {
        GraphicsControlBlock gcb{f.disposal, false, f.delayCs, f.transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // A control extension applies to the next image descriptor, so it has to be written just
        // ahead of each frame.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr), GIF_OK);
        for (int y = 0; y < f.height; ++y) {
            // EGifPutLine takes a pointer to mutable pixels, so each row is copied out of the
            // const frame.
            std::vector<GifPixelType> row(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
            EXPECT_EQ(EGifPutLine(gif, row.data(), f.width), GIF_OK);
        }
    }
    // Closing writes the trailer byte through the callback and frees the encoder, so it has to
    // happen before the buffer is returned.
    EGifCloseFile(gif, &err);
    return out;
}

NSData makeLosslessWebP(const std::vector<uint8_t>& rgba, int w, int h) {
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
    // The library allocated the encoded bytes, so they are copied before being released with its
    // own WebPFree.
    NSData data(out, out + size);
    WebPFree(out);
    return data;
}

// Frames shown at the given timestamps (ms), the last ending at `end`.
NSData makeAnimatedWebP(int w, int h, const std::vector<KVRGBA>& colours, const std::vector<int>& timestamps, int end,
                        int loops) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = loops;
    WebPAnimEncoder* enc = WebPAnimEncoderNew(w, h, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    // Lossless coding lets the tests compare frame colours exactly.
    config.lossless = 1;
    for (size_t i = 0; i < colours.size(); ++i) {
        const auto rgba = pixels(w, h, [&](size_t, size_t) { return colours[i]; });
        WebPPicture pic;
        WebPPictureInit(&pic);
        pic.width = w;
        pic.height = h;
        // Has to be set before the import, which otherwise converts the pixels to YUV and loses
        // exact colours.
        pic.use_argb = 1;
        WebPPictureImportRGBA(&pic, rgba.data(), w * 4);
        // A timestamp is the moment a frame starts, so the list needs one entry per colour, in
        // ascending order.
        EXPECT_TRUE(WebPAnimEncoderAdd(enc, &pic, timestamps[i], &config));
        WebPPictureFree(&pic);
    }
    // The null frame marks the end and so gives the last frame its duration. Starts {0, 100, 300}
    // with end 600 give 100, 200 and 300 ms.
    WebPAnimEncoderAdd(enc, nullptr, end, nullptr);
    WebPData data;
    WebPDataInit(&data);
    EXPECT_TRUE(WebPAnimEncoderAssemble(enc, &data));
    // Copied out because the assembled bytes belong to the WebPData, which is cleared next.
    NSData out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return out;
}

// Puts an EXIF block with the given orientation right after a JPEG's SOI marker.
NSData withExifOrientation(const NSData& jpeg, uint16_t orientation) {
    // 'I', 'I' declares little-endian order, so the bytes 0x12, 0x01 are tag 0x0112. Orientations
    // run from 1 to 8, so the low byte holds the whole value.
    const uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,                              // header, IFD0 at 8
                            1, 0,                                                     // one entry
                            0x12, 0x01, 3, 0, 1, 0, 0, 0,                             // orientation, SHORT, 1 value
                            static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};  // value, next IFD 0
    NSData app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), std::begin(tiff), std::end(tiff));
    // The segment length counts its own two bytes but not the FF E1 marker: 10 + 26 - 2 = 34.
    // Unlike the TIFF data inside, it is stored with the high byte first.
    const size_t length = app1.size() - 2;
    app1[2] = static_cast<uint8_t>(length >> 8);
    app1[3] = static_cast<uint8_t>(length & 0xFF);
    // The first two bytes are the SOI marker, which must stay in front of every other segment.
    NSData out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// ------------------------------------------------------------ formats

TEST(ImageFiles, PNGRoundTripKeepsEveryPixel) {
    // The last column is fully transparent but still has colour, such as (200, 100, 7, 0).
    // Comparing all bytes afterwards shows that the round trip neither premultiplies nor clears
    // hidden colour.
    const auto px = pixels(5, 3, [](size_t x, size_t y) {
        return KVRGBA{static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 100), 7, static_cast<uint8_t>(x == 4 ? 0 : 255)};
    });
    const CGImageRef image = CGImage::createWithRGBA(5, 3, px.data());
    const auto png = KVImageEncodePNG(*image);
    ASSERT_TRUE(png);
    const auto source = CGImageSourceCreateWithData(*png);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type(), "public.png");
    EXPECT_EQ(source->count(), 1u);
    const CGImageRef back = source->imageAtIndex(0);
    EXPECT_FALSE(back->isOpaque());
    EXPECT_EQ(back->rgbaData(), image->rgbaData());

    // An opaque image stays opaque.
    const auto opaque = CGImageSourceCreateWithData(*KVImageEncodePNG(*halves()));
    ASSERT_TRUE(opaque);
    EXPECT_TRUE(opaque->imageAtIndex(0)->isOpaque());
    EXPECT_EQ(opaque->imageAtIndex(0)->pixelAt(15, 7), kBlue);
}

TEST(ImageFiles, GreyPNGFromAnotherWriterDecodesToRGB) {
    // Written with libpng directly, because the PNG encoder used elsewhere in these tests is only
    // given RGBA images.
    const uint8_t grey[] = {0, 200, 90, 255};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed. The second call writes the file and
    // updates the size, to which the buffer is then cut.
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, grey, 0, nullptr));
    NSData data(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, data.data(), &size, 0, grey, 0, nullptr));
    data.resize(size);
    const auto decoded = UIImage::imageWithData(data);
    ASSERT_TRUE(decoded);
    // The samples are row by row, {0, 200} above {90, 255}, so (1, 0) is 200 and (0, 1) is 90.
    // Each grey value is repeated in all three channels, with full alpha.
    EXPECT_EQ(decoded->CGImage()->pixelAt(1, 0), (KVRGBA{200, 200, 200, 255}));
    EXPECT_EQ(decoded->CGImage()->pixelAt(0, 1), (KVRGBA{90, 90, 90, 255}));
}

TEST(ImageFiles, DamagedOrHostileBytesAreNoImage) {
    const NSData png = *KVImageEncodePNG(*halves());
    // The signature and header are intact here, but the pixel data breaks off. A partly decoded
    // picture must not be returned.
    EXPECT_FALSE(CGImageSourceCreateWithData(NSData(png.begin(), png.begin() + png.size() / 2)));
    EXPECT_FALSE(CGImageSourceCreateWithData({}));
    EXPECT_FALSE(UIImage::imageWithData(NSData{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}));
    const NSData jpeg = *KVImageEncodeJPEG(*halves(), 0.8);
    // Twenty bytes cannot even hold the quantization tables, let alone any picture data.
    EXPECT_FALSE(CGImageSourceCreateWithData(NSData(jpeg.begin(), jpeg.begin() + 20)));
    // A GIF claiming a 60000-pixel-wide screen is refused before any canvas is made.
    const NSData wide = makeGif(60000, 10, {{0, 0, 1, 1, {1}, 0, DISPOSE_DO_NOT}});
    EXPECT_FALSE(CGImageSourceCreateWithData(wide));
    // A frame descriptor claiming 65535 x 65535 pixels (with no data behind it)
    // is refused before a raster of that size is allocated.
    NSData huge = makeGif(4, 4, {{0, 0, 1, 1, {1}, 0, DISPOSE_DO_NOT}});
    // Header 6, screen 7, palette 12, control extension 8: the image descriptor.
    const size_t descriptor = 33;
    // Guards the computed offset: 0x2C introduces an image descriptor, so a change in what makeGif
    // writes stops the test here instead of patching the wrong bytes.
    ASSERT_EQ(huge.at(descriptor), 0x2C);
    // After the separator come left and top, two bytes each, so bytes 5 to 8 are width and height.
    // All ones make both 65535.
    for (size_t i : {5, 6, 7, 8}) huge[descriptor + i] = 0xFF;
    EXPECT_FALSE(CGImageSourceCreateWithData(huge));
    // Garbage after a WebP header.
    NSData webp = makeLosslessWebP(pixels(4, 4, [](size_t, size_t) { return kRed; }), 4, 4);
    // The first 20 bytes, the RIFF header and the first chunk header, are kept, so the data is
    // still recognised as WebP and fails in the decoder.
    std::fill(webp.begin() + 20, webp.end(), 0xAB);
    EXPECT_FALSE(CGImageSourceCreateWithData(webp));
}

TEST(ImageFiles, JPEGRoundTripIsCloseAndQualityMatters) {
    const auto jpeg = UIImageJPEGRepresentation(UIImage::imageWithCGImage(halves()), 0.9);
    ASSERT_TRUE(jpeg);
    const auto source = CGImageSourceCreateWithData(*jpeg);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type(), "public.jpeg");
    const CGImageRef back = source->imageAtIndex(0);
    EXPECT_TRUE(back->isOpaque());
    // Both sample points lie well away from the colour border at x 8, where lossy coding may mix
    // red and blue.
    EXPECT_TRUE(near(back->pixelAt(2, 4), kRed, 12)) << str(back->pixelAt(2, 4));
    EXPECT_TRUE(near(back->pixelAt(13, 4), kBlue, 12)) << str(back->pixelAt(13, 4));

    // Noise compresses very differently at low and high quality.
    const auto noisy = pixels(64, 64, [](size_t x, size_t y) {
        return KVRGBA{static_cast<uint8_t>((x * 37 + y * 91) % 256), static_cast<uint8_t>((x * y) % 256), 128, 255};
    });
    const auto noise = UIImage::imageWithCGImage(CGImage::createWithRGBA(64, 64, noisy.data(), 0, true));
    // Only the order of the sizes is checked, since exact byte counts depend on the encoder.
    EXPECT_LT(UIImageJPEGRepresentation(noise, 0.1)->size(), UIImageJPEGRepresentation(noise, 0.95)->size());
    // JPEG has no alpha: transparent pixels come out black.
    const auto see = pixels(8, 8, [](size_t, size_t) { return KVRGBA{255, 255, 255, 0}; });
    const auto clear = UIImageJPEGRepresentation(UIImage::imageWithCGImage(CGImage::createWithRGBA(8, 8, see.data())), 1);
    EXPECT_TRUE(near(CGImageSourceCreateWithData(*clear)->imageAtIndex(0)->pixelAt(4, 4), KVRGBA{0, 0, 0, 255}, 3));
    EXPECT_FALSE(UIImageJPEGRepresentation(nullptr, 1));
}

TEST(ImageFiles, JPEGOrientationIsReadAndApplied) {
    const NSData plain = *KVImageEncodeJPEG(*halves(), 1);
    // EXIF 6: the stored picture must turn clockwise to stand upright.
    const auto image = UIImage::imageWithData(withExifOrientation(plain, 6), 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageOrientation(), UIImageOrientationRight);
    // The pixel width describes the stored 16 x 8 picture, while the size in points describes it
    // as shown: 8 x 16 upright pixels at scale 2 are 4 x 8 points.
    EXPECT_EQ(image->pixelWidth(), 16);
    EXPECT_EQ(image->size(), (CGSize{4, 8}));  // points, turned
    // Encoding writes the upright picture: red on top.
    const auto upright = CGImageSourceCreateWithData(*UIImagePNGRepresentation(image))->imageAtIndex(0);
    EXPECT_EQ(upright->width(), 8u);
    EXPECT_EQ(upright->height(), 16u);
    // Turning clockwise brings the left half to the top, so rows 0..7 are red and rows 8..15 are
    // blue. The samples stay clear of the border between them.
    EXPECT_TRUE(near(upright->pixelAt(4, 2), kRed, 12)) << str(upright->pixelAt(4, 2));
    EXPECT_TRUE(near(upright->pixelAt(4, 13), kBlue, 12)) << str(upright->pixelAt(4, 13));

    // The thumbnail options of the image source.
    const auto source = CGImageSourceCreateWithData(withExifOrientation(plain, 6));
    CGImageSourceThumbnailOptions options;
    options.maxPixelSize = 4;
    EXPECT_FALSE(CGImageSourceCreateThumbnailAtIndex(source, 0, options));  // no embedded thumbnail
    // Makes the thumbnail from the full picture, and the transform option below turns it upright.
    // The same options object is changed step by step, so the order of these checks matters.
    options.createThumbnailFromImageAlways = true;
    options.createThumbnailWithTransform = true;
    const CGImageRef thumb = CGImageSourceCreateThumbnailAtIndex(source, 0, options);
    ASSERT_TRUE(thumb);
    // The limit applies to the longer side: the upright 8 x 16 is divided by 4 to give 2 x 4.
    EXPECT_EQ(thumb->width(), 2u);
    EXPECT_EQ(thumb->height(), 4u);
    options.maxPixelSize = 1000;  // never enlarged
    EXPECT_EQ(CGImageSourceCreateThumbnailAtIndex(source, 0, options)->height(), 16u);
}

TEST(ImageFiles, AnimatedGIFFramesAreComposited) {
    // Frame 0 fills the canvas with red and stays, frame 1 covers x and y 1..2, and frame 2 paints
    // only pixel (3, 3). Whatever else shows in frame 2 therefore comes from how the earlier
    // frames were disposed of.
    const std::vector<GifFrame> frames = {
        {0, 0, 4, 4, std::vector<uint8_t>(16, 1), 10, DISPOSE_DO_NOT},
        // Green square whose first pixel is transparent, cleared afterwards.
        {1, 1, 2, 2, {0, 2, 2, 2}, 0, DISPOSE_BACKGROUND, 0},
        {3, 3, 1, 1, {3}, 25, DISPOSE_DO_NOT},
    };
    const NSData gif = makeGif(4, 4, frames, 0);
    const auto source = CGImageSourceCreateWithData(gif);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type(), "com.compuserve.gif");
    ASSERT_EQ(CGImageSourceGetCount(source), 3u);
    EXPECT_DOUBLE_EQ(source->delayTimeAtIndex(0), 0.10);
    EXPECT_DOUBLE_EQ(source->delayTimeAtIndex(1), 0.10);  // no delay given: shown as 100 ms
    EXPECT_DOUBLE_EQ(source->delayTimeAtIndex(2), 0.25);
    EXPECT_EQ(source->loopCount(), 0);

    const CGImageRef f0 = source->imageAtIndex(0), f1 = source->imageAtIndex(1), f2 = source->imageAtIndex(2);
    EXPECT_EQ(f0->pixelAt(2, 2), kRed);
    // Frame 1 starts at (1, 1), so that is its first index, 0. The palette has black there, but
    // the frame declares index 0 transparent.
    EXPECT_EQ(f1->pixelAt(1, 1), kRed);  // transparent pixel shows the frame below
    EXPECT_EQ(f1->pixelAt(2, 1), kGreen);
    EXPECT_EQ(f1->pixelAt(2, 2), kGreen);
    // Restoring to background clears frame 1's rectangle to transparent; it does not bring back
    // the red that frame 0 had painted there.
    EXPECT_EQ(f2->pixelAt(2, 2), kClear);  // frame 1 restored to background
    EXPECT_EQ(f2->pixelAt(0, 0), kRed);
    EXPECT_EQ(f2->pixelAt(3, 3), kBlue);

    // As a plain image a GIF is its first frame; frames join into an animation.
    const auto still = UIImage::imageWithData(gif);
    ASSERT_TRUE(still);
    EXPECT_TRUE(still->images().empty());
    EXPECT_EQ(still->CGImage()->pixelAt(2, 2), kRed);
    std::vector<std::shared_ptr<UIImage>> images;
    double total = 0;
    for (size_t i = 0; i < source->count(); ++i) {
        images.push_back(UIImage::imageWithCGImage(source->imageAtIndex(i), 2));
        total += source->delayTimeAtIndex(i);
    }
    const auto animated = UIImage::animatedImageWithImages(images, total);
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated->images().size(), 3u);
    // 0.10 + 0.10 + 0.25, so the replaced delay of the middle frame counts towards the total.
    EXPECT_DOUBLE_EQ(animated->duration(), 0.45);
    // The frames were wrapped at scale 2, so 4 pixels are 2 points.
    EXPECT_EQ(animated->size(), (CGSize{2, 2}));
    EXPECT_FALSE(UIImage::animatedImageWithImages({}, 1));

    // A looping count is read; a single frame is a still image.
    EXPECT_EQ(CGImageSourceCreateWithData(makeGif(4, 4, frames, 3))->loopCount(), 3);
    const auto single = CGImageSourceCreateWithData(makeGif(2, 2, {{0, 0, 2, 2, {3, 3, 3, 3}, 0, DISPOSE_DO_NOT}}));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->count(), 1u);
    // The 100 ms substitute used for the animated frame above does not apply to a still image.
    EXPECT_EQ(single->delayTimeAtIndex(0), 0);
}

TEST(ImageFiles, WebPStillAndAnimated) {
    const auto px = pixels(6, 3, [](size_t x, size_t y) {
        return KVRGBA{static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 80), 200, static_cast<uint8_t>(x == 0 ? 0 : 255)};
    });
    const auto still = CGImageSourceCreateWithData(makeLosslessWebP(px, 6, 3));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->type(), "org.webmproject.webp");
    EXPECT_EQ(still->count(), 1u);
    EXPECT_FALSE(still->imageAtIndex(0)->isOpaque());
    // 3 * 40 = 120 and 2 * 80 = 160; lossless coding keeps opaque pixels exact.
    EXPECT_EQ(still->imageAtIndex(0)->pixelAt(3, 2), (KVRGBA{120, 160, 200, 255}));
    // Only alpha is checked, because the WebP encoder by default may change the colour of fully
    // transparent pixels to compress better.
    EXPECT_EQ(still->imageAtIndex(0)->pixelAt(0, 1).a, 0);

    const NSData anim = makeAnimatedWebP(4, 4, {kRed, kGreen, kBlue}, {0, 100, 300}, 600, 2);
    const auto source = CGImageSourceCreateWithData(anim);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->count(), 3u);
    // Each delay is the distance to the next timestamp, and the last one runs to the end time of
    // 600 ms.
    EXPECT_DOUBLE_EQ(source->delayTimeAtIndex(0), 0.1);
    EXPECT_DOUBLE_EQ(source->delayTimeAtIndex(1), 0.2);
    EXPECT_DOUBLE_EQ(source->delayTimeAtIndex(2), 0.3);
    EXPECT_EQ(source->loopCount(), 2);
    EXPECT_EQ(source->imageAtIndex(1)->pixelAt(2, 2), kGreen);
    EXPECT_EQ(source->imageAtIndex(2)->pixelAt(0, 3), kBlue);
    // Loaded as a plain image, an animation shows its first frame.
    EXPECT_EQ(UIImage::imageWithData(anim)->CGImage()->pixelAt(1, 1), kRed);
}

// ------------------------------------------------------------ UIImage

TEST(Images, FilesCarryTheirScaleInTheName) {
    kvtest::TempDir dir("kv-images");
    kvtest::writeFile(dir.path() / "icon@2x.png", *KVImageEncodePNG(*halves()));
    kvtest::writeFile(dir.path() / "photo.jpg", *KVImageEncodeJPEG(*halves(), 0.8));
    // The name promises a JPEG but the bytes do not, so loading it must give no image.
    kvtest::writeFile(dir.path() / "fake.jpg", std::string("not a jpeg"));
    const auto icon = UIImage::imageWithContentsOfFile((dir.path() / "icon@2x.png").string());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->scale(), 2);
    // The @2x suffix sets the scale to 2, so 16 x 8 pixels are 8 x 4 points. The photo without a
    // suffix gets scale 1.
    EXPECT_EQ(icon->size(), (CGSize{8, 4}));
    EXPECT_EQ(icon->path(), (dir.path() / "icon@2x.png").string());
    const auto photo = UIImage::imageWithContentsOfFile((dir.path() / "photo.jpg").string());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->scale(), 1);
    EXPECT_EQ(photo->pixelHeight(), 8);
    EXPECT_FALSE(UIImage::imageWithContentsOfFile((dir.path() / "fake.jpg").string()));
    // The path of an existing directory is not an image file either.
    EXPECT_FALSE(UIImage::imageWithContentsOfFile(dir.str()));
}

TEST(Images, ResizeCropAndRotate) {
    const auto image = UIImage::imageWithCGImage(halves(), 2);  // 8 x 4 points
    // The target is in points and the scale is kept, so 4 x 1 points become 8 x 2 pixels. The
    // proportions are not preserved.
    const auto small = image->resizedImage({4, 1});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->scale(), 2);
    EXPECT_EQ(small->pixelWidth(), 8);
    EXPECT_EQ(small->pixelHeight(), 2);
    EXPECT_TRUE(near(small->CGImage()->pixelAt(1, 1), kRed, 2)) << str(small->CGImage()->pixelAt(1, 1));
    EXPECT_TRUE(near(small->CGImage()->pixelAt(6, 0), kBlue, 2)) << str(small->CGImage()->pixelAt(6, 0));
    // A size without any area and one far too large for a bitmap both give no image.
    EXPECT_FALSE(image->resizedImage({0, 3}));
    EXPECT_FALSE(image->resizedImage({1e30, 3}));

    // Points at scale 2: x 3..5 is pixels 6..9, across the colour border.
    const auto crop = image->croppedImage(CGRectMake(3, 1, 2, 2));
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->size(), (CGSize{2, 2}));
    EXPECT_EQ(crop->CGImage()->pixelAt(0, 0), kRed);
    // Crop columns 1 and 2 are source columns 7 and 8, the last red and the first blue one. An
    // error of one pixel in the offset would show here.
    EXPECT_EQ(crop->CGImage()->pixelAt(1, 3), kRed);
    EXPECT_EQ(crop->CGImage()->pixelAt(2, 0), kBlue);
    // Only x 6..8 and y 2..4 of the request lie inside the 8 x 4 point picture.
    EXPECT_EQ(image->croppedImage(CGRectMake(6, 2, 10, 10))->size(), (CGSize{2, 2}));  // cut to the picture
    EXPECT_FALSE(image->croppedImage(CGRectMake(20, 20, 2, 2)));

    // A quarter turn clockwise: the red left half goes to the top.
    const auto turned = image->rotatedImage(std::numbers::pi / 2);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->size(), (CGSize{4, 8}));
    // The turned picture is 8 x 16 pixels with the colour border at row 8, so row 3 is red and row
    // 12 is blue.
    EXPECT_EQ(turned->CGImage()->pixelAt(4, 3), kRed);
    EXPECT_EQ(turned->CGImage()->pixelAt(4, 12), kBlue);
    // An eighth of a turn grows the canvas and leaves the corners clear.
    const auto tilted = image->rotatedImage(std::numbers::pi / 4);
    // The box around the tilted 8 x 4 picture is (8 + 4) * 0.707, about 8.5 points wide.
    EXPECT_GT(tilted->size().width, 8);
    EXPECT_EQ(tilted->CGImage()->pixelAt(0, 0).a, 0);
}

// Made smaller, each pixel is the mean of the area it covers: plain areas keep
// their colour exactly at any ratio, a border averages, and a half-transparent
// mixture never gets a colour brighter than its coverage.
TEST(Images, ReductionAveragesTheCoveredArea) {
    // In the row that reduces 9 to 4, this colour must survive with only its alpha at half; green
    // darkened by the alpha would fall outside the tolerance of 1.
    const KVRGBA kHalfGreen{0, 255, 0, 128};
    // Each row gives a source function, both sizes and one reduced pixel with its expected value.
    // Going from 7 to 3, a pixel covers 7 / 3 source columns, so partial weights must add up to
    // one for a plain colour to stay exact. Opaque red beside clear averages to alpha 127.5, but
    // red stays 255 because colour is weighted by alpha; an unweighted mean would halve it.
    struct Case {
        const char* record;
        size_t w, h;          // source size
        size_t tw, th;        // reduced size
        bool opaque;
        std::function<KVRGBA(size_t, size_t)> source;
        size_t x, y;          // a reduced pixel
        KVRGBA expected;
        int tolerance;
    } cases[] = {
        {"plain colour, 7 -> 3", 7, 5, 3, 2, true, [](size_t, size_t) { return KVRGBA{10, 200, 90, 255}; }, 1, 1,
         {10, 200, 90, 255}, 0},
        {"plain translucent colour, 9 -> 4", 9, 9, 4, 4, false, [&](size_t, size_t) { return kHalfGreen; }, 3, 3,
         kHalfGreen, 1},
        {"2 x 2 chequer to one pixel", 2, 2, 1, 1, true,
         [](size_t x, size_t y) { return (x + y) % 2 ? KVRGBA{255, 255, 255, 255} : KVRGBA{0, 0, 0, 255}; }, 0, 0,
         {128, 128, 128, 255}, 1},
        {"red|blue border in the middle pixel, 3 -> 1", 3, 1, 1, 1, true,
         [](size_t x, size_t) { return x == 0 ? kRed : x == 1 ? KVRGBA{128, 0, 128, 255} : kBlue; }, 0, 0,
         {128, 0, 128, 255}, 1},
        {"opaque red beside transparent: half coverage, still red", 2, 1, 1, 1, false,
         [](size_t x, size_t) { return x == 0 ? kRed : kClear; }, 0, 0, {255, 0, 0, 128}, 1},
        {"halves 16 -> 8: left stays red", 16, 8, 8, 4, true,
         [](size_t x, size_t) { return x < 8 ? kRed : kBlue; }, 0, 0, kRed, 0},
    };
    for (const auto& c : cases) {
        const auto px = pixels(c.w, c.h, c.source);
        const auto image = CGImage::createWithRGBA(c.w, c.h, px.data(), 0, c.opaque);
        // Both target sides are given in pixels, since a CGImage has no scale.
        const auto reduced = KVImageCreateScaled(image, c.tw, c.th);
        ASSERT_TRUE(reduced) << c.record;
        EXPECT_EQ(reduced->width(), c.tw) << c.record;
        EXPECT_EQ(reduced->height(), c.th) << c.record;
        const KVRGBA got = reduced->pixelAt(c.x, c.y);
        EXPECT_TRUE(near(got, c.expected, c.tolerance)) << c.record << ": " << str(got);
    }
    // Growing still draws smoothly through the general path.
    const auto grown = KVImageCreateScaled(halves(), 32, 16);
    ASSERT_TRUE(grown);
    // Doubling the size moves the colour border to x 16, and both samples are far enough away to
    // stay exact despite smoothing.
    EXPECT_EQ(grown->pixelAt(2, 2), kRed);
    EXPECT_EQ(grown->pixelAt(30, 14), kBlue);
}

TEST(Images, OrientationTurnsWhatIsShown) {
    const auto left = UIImage::imageWithCGImage(halves(), 1, UIImageOrientationLeft);
    // A quarter turn swaps the sides: 16 x 8 stored pixels are shown as 8 x 16.
    EXPECT_EQ(left->size(), (CGSize{8, 16}));
    // Turned counterclockwise: the right (blue) half comes to the top.
    const auto upright = left->uprightImage();
    EXPECT_EQ(upright->imageOrientation(), UIImageOrientationUp);
    EXPECT_EQ(upright->CGImage()->pixelAt(4, 2), kBlue);
    EXPECT_EQ(upright->CGImage()->pixelAt(4, 13), kRed);
    const auto mirrored = UIImage::imageWithCGImage(halves(), 1, UIImageOrientationUpMirrored)->uprightImage();
    // Mirroring swaps left and right, so the blue half begins at x 0.
    EXPECT_EQ(mirrored->CGImage()->pixelAt(0, 0), kBlue);
    const auto up = UIImage::imageWithCGImage(halves());
    // Compares pointers: an image that is already upright is returned itself, not as a copy.
    EXPECT_EQ(up->uprightImage(), up);
}

TEST(Images, DrawnIntoImageContexts) {
    const auto image = UIImage::imageWithCGImage(halves(false), 2);
    // The context becomes the current one for the drawing calls below, so it has to be ended
    // again, and its image must be taken before that. Scale 1 makes one point one pixel, while the
    // image at scale 2 still measures 8 x 4 points.
    UIGraphicsBeginImageContextWithOptions({20, 10}, false, 1);
    image->drawAtPoint({2, 2});  // 8 x 4 points
    image->drawInRectBlendModeAlpha(CGRectMake(12, 6, 8, 4), kCGBlendModeNormal, 0.5);
    const auto out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->CGImage()->pixelAt(1, 1), kClear);
    EXPECT_EQ(out->CGImage()->pixelAt(3, 3), kRed);
    // Drawn at (2, 2), the image covers x 2..9 and y 2..5, so this is its last pixel and (10, 3)
    // is just outside.
    EXPECT_EQ(out->CGImage()->pixelAt(9, 5), kBlue);
    EXPECT_EQ(out->CGImage()->pixelAt(10, 3), kClear);
    // Half of 255 is 127.5, so either rounding is accepted.
    EXPECT_NEAR(out->CGImage()->pixelAt(13, 7).a, 128, 1);
    // Without a current context drawing does nothing (and does not crash).
    image->drawInRect(CGRectMake(0, 0, 5, 5));
}

}  // namespace
