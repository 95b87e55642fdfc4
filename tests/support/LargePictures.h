// Pictures that are small files and huge bitmaps, written by the image
// libraries' own encoders a row (or a frame) at a time, so making them never
// holds the bitmap they claim: an 8000 x 8000 PNG, lossy WebP or GIF of a few
// hundred kilobytes, and GIFs of thousands of frames. And the files whose
// decoders hold the whole picture: progressive JPEGs (as phone cameras
// write them), interlaced PNGs and lossless WebPs, all of the same four
// quarters. Link libpng, libwebp, libjpeg and giflib.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Graphics/CGImage.h"

namespace kvtest {

namespace largepictures {

inline void pngAppend(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
inline void pngFlush(png_structp) {}

inline int gifAppend(GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
    return n;
}

inline int webpAppend(const uint8_t* data, size_t size, const WebPPicture* picture) {
    static_cast<std::string*>(picture->custom_ptr)->append(reinterpret_cast<const char*>(data), size);
    return 1;
}

}  // namespace largepictures

// Four quarters: red, green, blue, white (so a reduced picture shows where
// its quarters went).
inline uint8_t largePictureQuarter(size_t x, size_t y, size_t w, size_t h) {
    return static_cast<uint8_t>((y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0));
}

// Each channel within `tolerance` of r, g, b (a reduction and a lossy file
// move colours a little).
inline bool largePictureNear(KVRGBA a, uint8_t r, uint8_t g, uint8_t b, int tolerance = 24) {
    return std::abs(a.r - r) <= tolerance && std::abs(a.g - g) <= tolerance && std::abs(a.b - b) <= tolerance;
}

// A picture made of largePNG/largeWebP/largeGIF (one frame), at any size:
// red at (topLeft, topLeft), white at (bottomRight, bottomRight).
inline void expectLargePictureCorners(const CGImageRef& image, size_t topLeft, size_t bottomRight) {
    EXPECT_TRUE(largePictureNear(image->pixelAt(topLeft, topLeft), 230, 0, 18)) << "top left red";
    EXPECT_TRUE(largePictureNear(image->pixelAt(bottomRight, bottomRight), 255, 255, 255)) << "bottom right white";
}

// The four quarters' colours (RGB) of one row, top or bottom half.
inline std::vector<uint8_t> largePictureRow(size_t w, size_t h, bool bottom) {
    static const uint8_t colours[4][3] = {{230, 0, 18}, {43, 171, 82}, {0, 64, 152}, {255, 255, 255}};
    std::vector<uint8_t> row(w * 3);
    for (size_t x = 0; x < w; ++x) {
        const uint8_t* c = colours[largePictureQuarter(x, bottom ? h : 0, w, h)];
        row[x * 3] = c[0], row[x * 3 + 1] = c[1], row[x * 3 + 2] = c[2];
    }
    return row;
}

inline std::string largePNG(size_t w = 8000, size_t h = 8000) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, largepictures::pngAppend, largepictures::pngFlush);
    png_set_compression_level(png, 6);
    // Rows of a few flat runs need no filter: libpng's trial of every filter
    // on every row took most of the making, for a file only a little smaller.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The top half's row and the bottom half's, made once.
    const std::vector<uint8_t> rows[2] = {largePictureRow(w, h, false), largePictureRow(w, h, true)};
    for (size_t y = 0; y < h; ++y) png_write_row(png, rows[y >= h / 2].data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Lossy: the planes are filled in place (a lossless WebP's decoder holds
// every pixel, which the pixel budget refuses at this size).
inline std::string largeWebP(size_t w = 8000, size_t h = 8000) {
    WebPConfig config;
    WebPConfigInit(&config);
    config.method = 0;
    config.quality = 50;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = int(w);
    picture.height = int(h);
    picture.use_argb = 0;
    std::string out;
    if (!WebPPictureAlloc(&picture)) return out;
    // Y U V of the four quarters' colours (BT.601).
    static const uint8_t yuv[4][3] = {{76, 96, 229}, {115, 91, 72}, {54, 199, 113}, {235, 128, 128}};
    const auto fill = [](uint8_t* row, size_t n, uint8_t left, uint8_t right) {
        std::memset(row, left, n / 2);
        std::memset(row + n / 2, right, n - n / 2);
    };
    for (size_t y = 0; y < h; ++y) {
        const size_t q = y >= h / 2 ? 2 : 0;
        fill(picture.y + y * size_t(picture.y_stride), w, yuv[q][0], yuv[q + 1][0]);
    }
    const size_t uvW = (w + 1) / 2;
    for (size_t y = 0; y < (h + 1) / 2; ++y) {
        const size_t q = y * 2 >= h / 2 ? 2 : 0;
        fill(picture.u + y * size_t(picture.uv_stride), uvW, yuv[q][1], yuv[q + 1][1]);
        fill(picture.v + y * size_t(picture.uv_stride), uvW, yuv[q][2], yuv[q + 1][2]);
    }
    picture.writer = largepictures::webpAppend;
    picture.custom_ptr = &out;
    if (!WebPEncode(&config, &picture)) out.clear();
    WebPPictureFree(&picture);
    return out;
}

// `frames` frames of w x h, each a different colour band moving down, with
// a 40 ms delay, looping forever.
inline std::string largeGIF(size_t w = 8000, size_t h = 8000, size_t frames = 1) {
    std::string out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, largepictures::gifAppend, &err);
    GifColorType colours[4] = {{230, 0, 18}, {43, 171, 82}, {0, 64, 152}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, int(w), int(h), 2, 0, map);
    if (frames > 1) {
        const unsigned char loop[] = {1, 0, 0};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
    }
    std::vector<GifByteType> row(w);
    for (size_t f = 0; f < frames; ++f) {
        if (frames > 1) {
            GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, 4, NO_TRANSPARENT_COLOR};
            GifByteType ext[4];
            const size_t n = EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
        }
        EGifPutImageDesc(gif, 0, 0, int(w), int(h), false, nullptr);
        for (size_t y = 0; y < h; ++y) {
            // A new row only where the picture changes: a band's or a half's edge.
            if (y == 0 || (frames > 1 ? y * 4 / h != (y - 1) * 4 / h : y == h / 2))
                for (size_t x = 0; x < w; ++x)
                    row[x] = frames > 1 ? GifByteType((y * 4 / h + f) % 4) : largePictureQuarter(x, y, w, h);
            EGifPutLine(gif, row.data(), int(w));
        }
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

// Progressive, 4:2:0 as cameras write it (or 4:4:4 with fullChroma). The
// encoder holds the coefficients itself; the rows are handed over one by one.
inline std::string progressiveJPEG(size_t w, size_t h, bool fullChroma = false) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    if (fullChroma) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> rows[2] = {largePictureRow(w, h, false), largePictureRow(w, h, true)};
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rows[cinfo.next_scanline >= h / 2].data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

// Adam7-interlaced: the rows are handed over once per pass.
inline std::string interlacedPNG(size_t w, size_t h) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, largepictures::pngAppend, largepictures::pngFlush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<uint8_t> rows[2] = {largePictureRow(w, h, false), largePictureRow(w, h, true)};
    for (int pass = 0; pass < passes; ++pass)
        for (size_t y = 0; y < h; ++y) png_write_row(png, rows[y >= h / 2].data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Lossless, from the whole picture (libwebp's lossless encoder takes no rows).
inline std::string losslessWebP(size_t w, size_t h) {
    std::vector<uint8_t> rgb(w * h * 3);
    const std::vector<uint8_t> rows[2] = {largePictureRow(w, h, false), largePictureRow(w, h, true)};
    for (size_t y = 0; y < h; ++y) std::memcpy(&rgb[y * w * 3], rows[y >= h / 2].data(), w * 3);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.method = 0;
    config.quality = 0;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = int(w);
    picture.height = int(h);
    picture.use_argb = 1;
    std::string out;
    if (!WebPPictureImportRGB(&picture, rgb.data(), int(w * 3))) return out;
    picture.writer = largepictures::webpAppend;
    picture.custom_ptr = &out;
    if (!WebPEncode(&config, &picture)) out.clear();
    WebPPictureFree(&picture);
    return out;
}

}  // namespace kvtest
