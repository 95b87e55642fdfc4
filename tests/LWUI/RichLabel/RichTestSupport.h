// Pictures and emoji bags the rich label tests make for themselves.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "UIKit/UIImage.h"
#include "support/TestSupport.h"

namespace richtest {

// A solid picture of w x h pixels.
inline std::shared_ptr<UIImage> solidImage(size_t w, size_t h, uint8_t r = 0, uint8_t g = 160, uint8_t b = 80) {
    std::vector<uint8_t> rgba(w * h * 4);
    for (size_t i = 0; i < w * h; ++i) {
        rgba[i * 4] = r;
        rgba[i * 4 + 1] = g;
        rgba[i * 4 + 2] = b;
        rgba[i * 4 + 3] = 255;
    }
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(w, h, rgba.data()));
}

inline void writePNG(const std::filesystem::path& path, size_t side) {
    auto data = UIImagePNGRepresentation(solidImage(side, side));
    kvtest::writeFile(path, std::vector<uint8_t>(data->begin(), data->end()));
}

}  // namespace richtest
