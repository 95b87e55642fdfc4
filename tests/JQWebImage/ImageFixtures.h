// Test images in the four web formats, each made by its own encoder: PNG and
// JPEG by the drawing layer, GIF (two frames) by giflib, WebP by libwebp.
#pragma once

#include <gif_lib.h>
#include <webp/encode.h>

#include <string>
#include <vector>

#include "Graphics/ImageIO.h"

namespace imagetest {

// A w x h picture: red left half, blue right half.
inline std::vector<uint8_t> halves(int w, int h) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool left = x < w / 2;
            rgba.insert(rgba.end(), {static_cast<uint8_t>(left ? 255 : 0), 0, static_cast<uint8_t>(left ? 0 : 255), 255});
        }
    return rgba;
}

inline std::string asString(const NSData& data) { return std::string(data.begin(), data.end()); }

inline std::string png(int w, int h) {
    const auto rgba = halves(w, h);
    return asString(*KVImageEncodePNG(*CGImage::createWithRGBA(w, h, rgba.data())));
}

inline std::string jpeg(int w, int h) {
    const auto rgba = halves(w, h);
    return asString(*KVImageEncodeJPEG(*CGImage::createWithRGBA(w, h, rgba.data(), 0, true), 0.9));
}

inline std::string webp(int w, int h) {
    const auto rgba = halves(w, h);
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
    std::string data(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    return data;
}

inline int gifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
    return n;
}

// Two frames of 100 ms: all red, then all blue.
inline std::string animatedGif(int w, int h) {
    std::string out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &err);
    GifColorType colors[2] = {{255, 0, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colors);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 1, 0, map);
    GifFreeMapObject(map);
    for (int frame = 0; frame < 2; ++frame) {
        GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, 10, NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
        std::vector<GifPixelType> row(w, static_cast<GifPixelType>(frame));
        for (int y = 0; y < h; ++y) EGifPutLine(gif, row.data(), w);
    }
    EGifCloseFile(gif, &err);
    return out;
}

}  // namespace imagetest
