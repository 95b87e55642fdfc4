// Small helpers of the image tests: images made pixel by pixel, colours
// compared by component, device profiles put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Graphics/CGImage.h"
#include "Graphics/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIImage.h"

namespace jqtest {

// Asks the callback for each pixel, row by row from the top. Width and height count pixels, so 4 x
// 2 at scale 2 is an image of 2 x 1 points. The orientation is only recorded; the stored pixels
// stay as the callback gave them.
inline std::shared_ptr<UIImage> makeImage(size_t width, size_t height, const std::function<KVRGBA(size_t, size_t)>& pixel,
                                          double scale = 1, UIImageOrientation orientation = UIImageOrientationUp) {
    std::vector<uint8_t> rgba(width * height * 4);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const KVRGBA p = pixel(x, y);
            // Rows follow each other without gaps, four bytes per pixel: in an image 4 wide, x =
            // 1, y = 2 starts at byte (2 * 4 + 1) * 4 = 36.
            uint8_t* out = &rgba[(y * width + x) * 4];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    }
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(width, height, rgba.data()), scale, orientation);
}

inline std::shared_ptr<UIImage> solidImage(size_t width, size_t height, KVRGBA colour, double scale = 1) {
    // Capturing by reference is enough because makeImage finishes calling the lambda before it
    // returns.
    return makeImage(width, height, [&](size_t, size_t) { return colour; }, scale);
}

// Coordinates are pixels of the stored bitmap; neither scale nor orientation is applied.
inline KVRGBA pixel(const std::shared_ptr<UIImage>& image, size_t x, size_t y) {
    return image->CGImage()->pixelAt(x, y);
}

// Each pixel channel within `tolerance` of the expected one.
inline ::testing::AssertionResult pixelNear(KVRGBA actual, KVRGBA expected, int tolerance = 1) {
    // The limit is inclusive: with tolerance 1, a channel of 127 passes for 128 and 126 does not.
    const auto off = [&](uint8_t a, uint8_t e) { return std::abs(int(a) - int(e)) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a)) {
        // The int conversions make the channels print as numbers; a uint8_t would be streamed as a
        // character.
        return ::testing::AssertionFailure() << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", "
                                             << int(actual.b) << ", " << int(actual.a) << ") expected ("
                                             << int(expected.r) << ", " << int(expected.g) << ", "
                                             << int(expected.b) << ", " << int(expected.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

// RGB components and alpha within `tolerance`.
inline ::testing::AssertionResult colourNear(const UIColor& actual, double r, double g, double b, double a,
                                             double tolerance = 1e-9) {
    CGFloat cr, cg, cb, ca;
    actual.getRed(&cr, &cg, &cb, &ca);
    if (std::abs(cr - r) > tolerance || std::abs(cg - g) > tolerance || std::abs(cb - b) > tolerance ||
        std::abs(ca - a) > tolerance) {
        return ::testing::AssertionFailure() << actual.description() << " expected " << r << " " << g << " " << b
                                             << " " << a;
    }
    return ::testing::AssertionSuccess();
}

// Puts the device profile back after a test that chose another.
class DeviceProfileTest : public ::testing::Test {
protected:
    // GoogleTest also runs this after a failed assertion, so the profile does not leak into the
    // next test. A subclass with its own TearDown has to call this one.
    void TearDown() override { KVDeviceProfile::resetCurrent(); }
};

}  // namespace jqtest
