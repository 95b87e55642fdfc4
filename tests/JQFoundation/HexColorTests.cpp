/*
 * Pins down which texts three hex colour parsers accept and what they answer otherwise, then
 * checks the images filled with a single colour. The parsers differ in trimming, prefixes, alpha
 * position and failure value, so each has a table of its own. Tables hold channels as integers
 * from 0 to 255, divided by 255 for the comparison. The image tests choose a device first, because
 * its screen scale decides how many pixels a point covers.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "ImageTestSupport.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQFoundation/UIImage+JQColor.h"

namespace {

using jqtest::colourNear;

// A failed parse yields a real colour, the clear one, so the optional marks in the table which
// rows expect it.
struct HexCase {
    std::string text;
    std::optional<std::array<int, 3>> rgb;  // nullopt: the clear colour
};

const std::array<int, 3> kOrange{0xFF, 0x88, 0x00};

TEST(HexColor, SixDigitParserForms) {
    // Order matters in this parser: trim, upper-case, require at least six characters, drop "0X",
    // then drop "#", and require exactly six. "#F00" fails the first length test, "#12345" the
    // second. "#0X123456" loses only its "#", which leaves eight characters. Length counts
    // characters, not bytes.
    const HexCase cases[] = {
        {"ff8800", kOrange},
        {"FF8800", kOrange},
        {"  ff8800\n", kOrange},         // trimmed
        {"\t#ff8800 ", kOrange},
        {"#ff8800", kOrange},
        {"0xff8800", kOrange},           // upper-cased before the prefix test
        {"0X#ff8800", kOrange},          // "0X" first, then "#"
        {"7Z7Z7Z", std::array{7, 7, 7}},     // a pair reads from its start
        {"ZZZZZZ", std::array{0, 0, 0}},     // pairs without a leading digit read 0
        {"GHIJKL", std::array{0, 0, 0}},
        {"ÄÖÜäöü", std::array{0, 0, 0}},   // six characters, twelve bytes
        {"#F00", std::nullopt},          // too short before "#" is dropped
        {"F00", std::nullopt},
        {"", std::nullopt},
        {"#12345", std::nullopt},        // six long, five after "#"
        {"0X1234", std::nullopt},
        {"#ff88001", std::nullopt},
        {"#0X123456", std::nullopt},     // "#" then "0X" is not the accepted order
        {"ff 8800", std::nullopt},       // seven characters
    };
    for (const HexCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        // 0.25 is exact in single precision, so it meets the tight tolerance. It also keeps parsed
        // black, as from "ZZZZZZ", distinct from the clear colour, whose alpha is 0.
        const UIColor colour = UIColor_colorWithHexString(c.text, 0.25f);
        if (!c.rgb) {
            EXPECT_EQ(colour, UIColor::clearColor());
        } else {
            EXPECT_TRUE(colourNear(colour, (*c.rgb)[0] / 255.0, (*c.rgb)[1] / 255.0, (*c.rgb)[2] / 255.0, 0.25));
        }
    }
}

TEST(HexColor, AlphaParserForms) {
    struct AlphaCase {
        std::string text;
        std::optional<std::array<int, 4>> argb;  // nullopt: the clear colour
    };
    // Eight characters are read as alpha first, then the six colour digits; six alone are opaque.
    // The remainder follows the six-digit parser, which is why "80 00000" fails: after the alpha
    // pair, " 00000" trims to five characters.
    const AlphaCase cases[] = {
        {"80000000", std::array{128, 0, 0, 0}},
        {"FF004098", std::array{255, 0x00, 0x40, 0x98}},
        {"ff004098", std::array{255, 0x00, 0x40, 0x98}},
        {"004098", std::array{255, 0x00, 0x40, 0x98}},     // six characters: opaque
        {"ZZ004098", std::array{0, 0x00, 0x40, 0x98}},     // alpha pair without a digit
        {"1234567", std::nullopt},
        {"#FF0000", std::nullopt},                         // "#" is not dropped here
        {"#80FF0000", std::nullopt},
        {"80 00000", std::nullopt},                        // the rest trims to five
        {"", std::nullopt},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const UIColor colour = UIColor_colorWithHexAlphaColor(c.text);
        if (!c.argb) {
            EXPECT_EQ(colour, UIColor::clearColor());
            continue;
        }
        // The table puts alpha first, as the text does, so the names are bound in that order.
        const auto [a, r, g, b] = *c.argb;
        // Alpha travels in single precision.
        const double alpha = a == 255 ? 1.0 : static_cast<double>(static_cast<float>(a) / 255.0f);
        EXPECT_TRUE(colourNear(colour, r / 255.0, g / 255.0, b / 255.0, alpha));
    }
}

TEST(HexColor, StringParserForms) {
    struct StringCase {
        std::string text;
        std::optional<std::array<int, 4>> rgba;  // nullopt: no colour
    };
    // This parser is strict: after lower-casing and dropping a prefix, only 3, 6 or 8 hex digits
    // give a colour, and a bad digit gives no colour where the six-digit parser reads 0. "f80"
    // doubles to ff, 88, 00. Empty text is not a failure but transparent black.
    const StringCase cases[] = {
        {"CF2D26", std::array{0xCF, 0x2D, 0x26, 255}},
        {"#cf2d26", std::array{0xCF, 0x2D, 0x26, 255}},
        {"0xCF2D26", std::array{0xCF, 0x2D, 0x26, 255}},  // lower-cased, then "0x" dropped
        {"f80", std::array{0xFF, 0x88, 0x00, 255}},       // three digits, each doubled
        {"ff880080", std::array{0xFF, 0x88, 0x00, 0x80}}, // eight: alpha last
        {"", std::array{0, 0, 0, 0}},                      // transparent black
        {"#", std::array{0, 0, 0, 0}},                     // empty once "#" is gone
        {"ff88", std::nullopt},
        {"ff880", std::nullopt},
        {"zz8800", std::nullopt},
        {"ff 800", std::nullopt},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const std::optional<UIColor> colour = UIColor_colorWithString(c.text);
        // Both sides must agree before either is dereferenced below; a mismatch ends the test
        // here.
        ASSERT_EQ(colour.has_value(), c.rgba.has_value());
        if (!c.rgba) continue;
        const auto [r, g, b, a] = *c.rgba;
        // Alpha is compared with the double value of a / 255 here, without the float rounding the
        // alpha-first parser needs.
        EXPECT_TRUE(colourNear(*colour, r / 255.0, g / 255.0, b / 255.0, a / 255.0));
    }
}

// Adds nothing of its own; the base class restores the device profile that each test replaces.
class SolidImageTest : public jqtest::DeviceProfileTest {};

TEST_F(SolidImageTest, PixelSizeGivesExactlyThatManyPixels) {
    // The two devices have different scales, 3 and 2, so 375 pixels are 125 points on one and
    // 187.5 on the other. Neither may gain or lose a pixel through rounding, and the height of 1
    // pixel is only a fraction of a point.
    for (const char* device : {"iPhoneX", "iPhone8"}) {
        SCOPED_TRACE(device);
        ASSERT_TRUE(KVDeviceProfile::setCurrent(device));
        const auto line = UIImage_imageWithColorPixSize(UIColor_colorWithHexString("#D9D9D9", 1), CGSizeMake(375, 1));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->pixelWidth(), 375);
        EXPECT_EQ(line->pixelHeight(), 1);
        EXPECT_EQ(line->scale(), KVDeviceProfile::current().scale);
        // The last column is read because a slightly short fill would leave it partly transparent.
        EXPECT_TRUE(jqtest::pixelNear(jqtest::pixel(line, 374, 0), {0xD9, 0xD9, 0xD9, 255}));
    }
}

TEST_F(SolidImageTest, PointSizesUseTheScreenScaleAndKeepTranslucency) {
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhone8"));
    // Without a size the image is one point square, which is 2 x 2 pixels on this device. Alpha
    // 0.5 is stored as 127.5 rounded, and the comparison allows one step either way.
    const auto dot = UIImage_imageWithColor(UIColor::colorWithRed(1, 0, 0, 0.5));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->pixelWidth(), 2);
    EXPECT_EQ(dot->pixelHeight(), 2);
    EXPECT_EQ(dot->size().width, 1);
    EXPECT_TRUE(jqtest::pixelNear(jqtest::pixel(dot, 1, 1), {255, 0, 0, 128}));

    const auto block = UIImage_imageWithColorSize(UIColor::blueColor(), CGSizeMake(10, 4));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->pixelWidth(), 20);
    EXPECT_EQ(block->pixelHeight(), 8);

    // A width or height of zero or below gives a null image, not an empty one.
    EXPECT_EQ(UIImage_imageWithColorSize(UIColor::blueColor(), CGSizeMake(0, 4)), nullptr);
    EXPECT_EQ(UIImage_imageWithColorPixSize(UIColor::blueColor(), CGSizeMake(-3, 4)), nullptr);
}

}  // namespace
