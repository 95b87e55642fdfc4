/*
 * Reads and writes PNG files with libpng's simplified API and compares two pictures pixel by
 * pixel. Pixels are held as four RGBA bytes with no row padding, which the index arithmetic relies
 * on. The comparison only counts and marks differences; whether the count is acceptable is left to
 * the caller.
 */
#include "KVSnapshotCompare.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kvsnapshot {

std::optional<Picture> readPNG(const std::string& path, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = image.message;
        return std::nullopt;
    }
    // Set after the header is read, which fills in the file's own format. libpng then converts to
    // RGBA, and PNG_IMAGE_SIZE below depends on this choice.
    image.format = PNG_FORMAT_RGBA;
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        if (error) *error = image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

bool writePNG(const std::string& path, const Picture& picture) {
    // libpng trusts the stated size, so a shorter buffer would be read past its end. A 7 x 3
    // picture needs 84 bytes.
    if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != picture.pixels() * 4) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

Comparison compare(const Picture& reference, const Picture& actual, int tolerance) {
    Comparison result;
    result.sizeDiffers = reference.width != actual.width || reference.height != actual.height;
    Picture& marked = result.marked;
    marked.width = std::max(reference.width, actual.width);
    marked.height = std::max(reference.height, actual.height);
    marked.rgba.assign(marked.pixels() * 4, 0);
    // Null means the pixel lies outside that picture, and it then counts as differing.
    const auto pixelOf = [](const Picture& p, unsigned x, unsigned y) -> const uint8_t* {
        return x < p.width && y < p.height ? &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4] : nullptr;
    };
    for (unsigned y = 0; y < marked.height; ++y) {
        for (unsigned x = 0; x < marked.width; ++x) {
            const uint8_t* a = pixelOf(reference, x, y);
            const uint8_t* b = pixelOf(actual, x, y);
            bool differs = !a || !b;
            // Strictly greater, alpha included: at a tolerance of 32, 100 against 132 still
            // matches and 133 does not.
            for (int c = 0; c < 4 && !differs; ++c) differs = std::abs(int(a[c]) - int(b[c])) > tolerance;
            uint8_t* out = &marked.rgba[(static_cast<size_t>(y) * marked.width + x) * 4];
            if (differs) {
                ++result.differing;
                out[0] = 255, out[1] = 0, out[2] = 255, out[3] = 255;
            } else {
                // The unchanged picture, grey and light, so the marks stand out.
                const int grey = (int(b[0]) * 3 + int(b[1]) * 6 + int(b[2])) / 10;
                // Maps grey 0-255 to 170-255, so it cannot overflow the byte.
                out[0] = out[1] = out[2] = static_cast<uint8_t>(170 + grey / 3);
                out[3] = 255;
            }
        }
    }
    return result;
}

}  // namespace kvsnapshot
