// Writing an endlessly looping GIF through giflib, for the resource builders
// that draw animated pictures (kv-make-pictures, kv-draw-bundle-images): one
// 256-colour palette for the whole file, every frame whole and disposed to the
// background before the next, `delay` hundredths of a second each. The caller
// maps each straight-RGBA pixel to its palette entry.
#pragma once

#include <gif_lib.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "Graphics/CGImage.h"

// false when the file cannot be written; frames are all of the first's size.
inline bool KVWriteLoopingGIF(const std::filesystem::path& path, const std::vector<CGImageRef>& frames, int delay,
                              std::vector<GifColorType> colours,
                              const std::function<GifByteType(const uint8_t* rgba)>& index) {
    if (frames.empty() || !frames.front()) return false;
    colours.resize(256, GifColorType{0, 0, 0});
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    const int width = static_cast<int>(frames.front()->width()), height = static_cast<int>(frames.front()->height());
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    static const char kApplication[] = "NETSCAPE2.0";
    GifByteType forever[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kApplication) == GIF_OK && EGifPutExtensionBlock(gif, 3, forever) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifByteType> line(static_cast<size_t>(width));
    for (const auto& frame : frames) {
        if (!ok) break;
        GraphicsControlBlock control{DISPOSE_BACKGROUND, false, delay, 0};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        const auto rgba = frame->rgbaData();
        for (int y = 0; ok && y < height; ++y) {
            for (int x = 0; x < width; ++x)
                line[static_cast<size_t>(x)] = index(&rgba[(static_cast<size_t>(y) * width + x) * 4]);
            ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
        }
    }
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    // giflib makes the file readable by its owner only; pictures are readable by all.
    std::error_code ec;
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 ec);
    return ok && !ec;
}
