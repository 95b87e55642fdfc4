/*
 * Checks how short text codes turn into colours, fonts, images and lengths. A style code such as
 * "14_gray2_regular" is split into size, colour and weight; the colour goes through the hook, then
 * the palette or the hex parser, while the font size is multiplied by a factor of the current
 * device before the font is made. JQStyleSpec and JQStyleConfiguration are shared instances, so
 * hooks, palette changes and the chosen device act on every later lookup. Tests that depend on the
 * device therefore choose it first.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "JQStyle/JQStyleCodes.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "StyleTestSupport.h"
#include "JQFoundation/UIImage+JQColor.h"

namespace {

using styletest::isRGBA;
using styletest::StyleTest;
using styletest::useDevice;

// One colour code and what it must give. Clear and None are separate outcomes: a malformed hex
// code still gives a colour, the transparent one, whereas an unknown name gives no value.
struct ColourCase {
    std::string code;
    enum { Colour, Clear, None } kind;
    int r = 0, g = 0, b = 0;
    // Alpha runs from 0 to 1, unlike the channels, which run to 255. The code's first byte 0x80 is
    // 128, so 128 / 255, about 0.502.
    double a = 1;
};

TEST_F(StyleTest, ColourCodes) {
    const ColourCase cases[] = {
        {"#80FF0000", ColourCase::Colour, 255, 0, 0, 128 / 255.0},  // AARRGGBB, alpha first
        {"#80ff0000", ColourCase::Colour, 255, 0, 0, 128 / 255.0},
        {"#FF0000", ColourCase::Colour, 255, 0, 0},
        {"#ff8800", ColourCase::Colour, 255, 0x88, 0},
        {"#0X#FF0000", ColourCase::Colour, 255, 0, 0},  // the 6-digit parser drops "0X" and "#"
        {"#F00", ColourCase::Clear},                     // wrong length: clear, not missing
        {"#1234567", ColourCase::Clear},
        {"#", ColourCase::Clear},
        {"clear", ColourCase::Clear},
        {"brand", ColourCase::Colour, 0xE6, 0x00, 0x12},
        {"red", ColourCase::Colour, 0xCF, 0x2D, 0x26},
        {"white", ColourCase::Colour, 0xFF, 0xFF, 0xFF},
        {"black", ColourCase::Colour, 0x33, 0x33, 0x33},  // the dark text grey
        {"blackmask", ColourCase::Colour, 0, 0, 0},
        {"gray", ColourCase::Colour, 0xBB, 0xBB, 0xBB},
        {"gold", ColourCase::Colour, 0xC5, 0xA8, 0x66},
        {"green", ColourCase::Colour, 0x2B, 0xAB, 0x52},
        {"blue", ColourCase::Colour, 0x00, 0x40, 0x98},
        {"yellow", ColourCase::Colour, 0xFF, 0xCF, 0x47},
        {"gray1", ColourCase::Colour, 0xCC, 0xCC, 0xCC},
        {"gray2", ColourCase::Colour, 0x7F, 0x7F, 0x7F},
        {"gray3", ColourCase::Colour, 0x97, 0x97, 0x97},
        {"gray4", ColourCase::Colour, 0xC4, 0xC4, 0xC4},
        {"pink", ColourCase::None},
        {"gold1", ColourCase::None},  // a property, not a palette name
        {"separatorLine", ColourCase::None},
        {"background1", ColourCase::None},
        {"Gray2", ColourCase::None},  // names are case-sensitive
        {"CLEAR", ColourCase::None},
        {"", ColourCase::None},
    };
    for (const ColourCase& c : cases) {
        // Adds the code to any failure message, which would otherwise show only the line in the
        // loop.
        SCOPED_TRACE("\"" + c.code + "\"");
        const std::optional<UIColor> colour = JQStyleSpec::colorWithColorCode(c.code);
        switch (c.kind) {
            case ColourCase::Colour: EXPECT_TRUE(isRGBA(colour, c.r, c.g, c.b, c.a)); break;
            // Compares with an engaged optional, so a missing value fails here and cannot pass for
            // transparent.
            case ColourCase::Clear: EXPECT_EQ(colour, UIColor::clearColor()); break;
            case ColourCase::None: EXPECT_EQ(colour, std::nullopt); break;
        }
    }
}

TEST_F(StyleTest, PropertyOnlyColoursResolveThroughTheirValues) {
    const auto palette = JQStyleConfiguration::sharedInstance();
    // The names of these properties are no colour codes, but the strings they hold are, so callers
    // pass the value and not the name.
    EXPECT_EQ(JQStyleSpec::colorWithColorCode(palette->clear()), UIColor::clearColor());
    EXPECT_TRUE(isRGBA(JQStyleSpec::colorWithColorCode(palette->gold1()), 0xD7, 0xA5, 0x4F));
    EXPECT_TRUE(isRGBA(JQStyleSpec::colorWithColorCode(palette->separatorLine()), 0xD9, 0xD9, 0xD9));
    EXPECT_TRUE(isRGBA(JQStyleSpec::colorWithColorCode(palette->background1()), 0xF1, 0xF1, 0xF1));
    EXPECT_TRUE(isRGBA(JQStyleSpec::colorWithColorCode(palette->background2()), 0xF8, 0xF8, 0xF8));
    EXPECT_TRUE(isRGBA(JQStyleSpec::colorWithColorCode(palette->background3()), 0xFA, 0xFA, 0xFA));
}

TEST_F(StyleTest, PaletteNamesKeepTheValuesOfTheirFirstLookup) {
    const auto palette = JQStyleConfiguration::sharedInstance();
    // The lookup has to come before the setter, because it is what fixes the value of the name.
    ASSERT_TRUE(isRGBA(JQStyleSpec::colorWithColorCode("gray2"), 0x7F, 0x7F, 0x7F));
    palette->setGray2("#000000");
    EXPECT_EQ(palette->gray2(), "#000000");
    // The name still answers the old colour while the property's new string resolves to black, so
    // changing the palette after a first lookup does not recolour code that uses names.
    EXPECT_TRUE(isRGBA(JQStyleSpec::colorWithColorCode("gray2"), 0x7F, 0x7F, 0x7F));
    EXPECT_TRUE(isRGBA(JQStyleSpec::colorWithColorCode(palette->gray2()), 0, 0, 0));
    // Puts the defaults back into the shared palette for the tests that follow.
    palette->initDefaultConfiguration();
    EXPECT_EQ(palette->gray2(), "#7F7F7F");
}

// One style code with the results of each lookup on it. Font and colour are optional
// independently: "14_gray2" has a colour but no font, and "14_pink_regular" has a font but no
// colour.
struct StyleCase {
    std::string code;
    // A size that is not a number gives a font of size 0, which is different from no font:
    // "x_white_regular" still has its weight part and so gets one.
    std::optional<float> size;  // design size; nullopt: no font
    // "bold" in a code means semibold, and a word without a mapping, such as "heavy", becomes
    // regular.
    UIFontWeight weight;
    // Channels and alpha are all 0 to 255 here; the check divides alpha by 255.
    std::optional<std::array<int, 4>> rgba;  // nullopt: no colour
    // The style code without its colour part: "14_gray2_regular_read" becomes "14_regular_read".
    // It is copied as text and not checked, so "x_regular" and "14_heavy" are kept.
    std::optional<std::string> fontCode;
    // Decided by the "_read" ending alone. "15_blue_bold_x_read" is read mode although its font
    // code is only "15_bold".
    bool readMode;
};

TEST_F(StyleTest, StyleCodesOnEveryKindOfDevice) {
    // Codes are split at underscores and empty parts count, so "14__regular" has an empty colour
    // and its weight stays in third place. Fewer than three parts give neither font nor font code.
    const StyleCase cases[] = {
        {"14_gray2_regular", 14, UIFontWeightRegular, std::array{0x7F, 0x7F, 0x7F, 255}, "14_regular", false},
        {"16_black_bold", 16, UIFontWeightSemibold, std::array{0x33, 0x33, 0x33, 255}, "16_bold", false},
        {"12_red_light", 12, UIFontWeightLight, std::array{0xCF, 0x2D, 0x26, 255}, "12_light", false},
        {"14_black_medium", 14, UIFontWeightMedium, std::array{0x33, 0x33, 0x33, 255}, "14_medium", false},
        {"14_black_heavy", 14, UIFontWeightRegular, std::array{0x33, 0x33, 0x33, 255}, "14_heavy", false},
        {"14_gray2_regular_read", 14, UIFontWeightRegular, std::array{0x7F, 0x7F, 0x7F, 255}, "14_regular_read", true},
        // Five parts: part 3 is not carried and the code does not end in "_read".
        {"14_gray2_regular_read_x", 14, UIFontWeightRegular, std::array{0x7F, 0x7F, 0x7F, 255}, "14_regular", false},
        {"15_blue_bold_x_read", 15, UIFontWeightSemibold, std::array{0x00, 0x40, 0x98, 255}, "15_bold", true},
        {"14.5_#80FF0000_bold", 14.5f, UIFontWeightSemibold, std::array{255, 0, 0, 128}, "14.5_bold", false},
        {"x_white_regular", 0, UIFontWeightRegular, std::array{255, 255, 255, 255}, "x_regular", false},
        {"14_pink_regular", 14, UIFontWeightRegular, std::nullopt, "14_regular", false},
        {"14__regular", 14, UIFontWeightRegular, std::nullopt, "14_regular", false},
        {"14_gray2", std::nullopt, 0, std::array{0x7F, 0x7F, 0x7F, 255}, std::nullopt, false},
        {"14", std::nullopt, 0, std::nullopt, std::nullopt, false},
    };
    // The factor is 1 except on the plus and the iPad. iPhoneX is 3x like the plus and yet does
    // not grow, so the pixel scale alone does not decide it.
    const std::pair<const char*, double> devices[] = {
        {"iPhone8", 1.0},   // 2x
        {"iPhoneX", 1.0},   // 3x with a notch
        {"plus", 1.05},     // 3x, 20-point status bar
        {"iPad", 1.1},
    };
    // The whole table runs again for each device, since only the point size may change with it;
    // colours, weights and font codes must stay the same.
    for (const auto& [device, factor] : devices) {
        useDevice(device);
        EXPECT_DOUBLE_EQ(JQStyleSpec::fontSizeFactor(), factor) << device;
        for (const StyleCase& c : cases) {
            SCOPED_TRACE(std::string(device) + " \"" + c.code + "\"");
            EXPECT_EQ(JQStyleSpec::fontCodeWithCode(c.code), c.fontCode);
            EXPECT_EQ(JQStyleSpec::isReadModeCode(c.code), c.readMode);
            const std::optional<UIFont> font = JQStyleSpec::fontWithCode(c.code);
            // After this ASSERT a font implies an expected size, so c.size holds a value wherever
            // it is read below.
            ASSERT_EQ(font.has_value(), c.size.has_value());
            if (font) {
                // The table's floats, 14.5 among them, are exact in binary, so the product matches
                // the double arithmetic of the code. For example 14 gives 14.7 on the plus and
                // 15.4 on the iPad.
                EXPECT_DOUBLE_EQ(font->pointSize(), factor * *c.size);
                EXPECT_EQ(font->weight(), c.weight);
                EXPECT_TRUE(font->isSystemFont());
            }
            // Looked up even when there is no font, because a code with two parts still carries a
            // colour.
            const std::optional<UIColor> colour = JQStyleSpec::colorWithCode(c.code);
            if (c.rgba) {
                const auto [r, g, b, a] = *c.rgba;
                EXPECT_TRUE(isRGBA(colour, r, g, b, a / 255.0));
            } else {
                EXPECT_EQ(colour, std::nullopt);
            }
        }
    }
}

TEST_F(StyleTest, ReadSuffixDoesNotChangeTheFont) {
    useDevice("plus");
    const auto plain = JQStyleSpec::fontWithCode("14_gray2_regular");
    const auto read = JQStyleSpec::fontWithCode("14_gray2_regular_read");
    ASSERT_TRUE(plain && read);
    EXPECT_EQ(*plain, *read);
    // 14 * 1.05: the suffix changes neither size nor weight, only the line metrics chosen
    // elsewhere.
    EXPECT_DOUBLE_EQ(read->pointSize(), 14.7);
}

TEST_F(StyleTest, FontCodesAndFamilies) {
    useDevice("iPhone8");
    const auto bold = JQStyleSpec::fontWithFontCode("18_bold");
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->pointSize(), 18);
    EXPECT_EQ(bold->weight(), UIFontWeightSemibold);
    // A third part is carried without effect.
    EXPECT_EQ(JQStyleSpec::fontWithFontCode("18_bold_read"), bold);
    // Without a weight part there is no font; no default weight is assumed.
    EXPECT_EQ(JQStyleSpec::fontWithFontCode("18"), std::nullopt);

    // Only "gilroy" leaves the system family.
    const auto brand = JQStyleSpec::fontWithCodeFontName("16_black_bold", kJQFontNameGilroy);
    ASSERT_TRUE(brand);
    EXPECT_EQ(brand->familyName(), "gilroy");
    EXPECT_EQ(brand->pointSize(), 16);
    // Family names are case-sensitive, and an unknown one ends in the system font, not in an empty
    // result.
    EXPECT_EQ(JQStyleSpec::fontWithCodeFontName("16_black_bold", "Gilroy"), JQStyleSpec::fontWithCode("16_black_bold"));
    EXPECT_EQ(JQStyleSpec::fontWithCodeFontName("16_black_bold", kJQFontNameSystem),
              UIFont::systemFontOfSizeWeight(16, UIFontWeightSemibold));
}

TEST_F(StyleTest, ScaleRuleFollowsTheDevice) {
    // Scaling needs more than a large or sharp screen: iPhoneXSMax is 414 points wide at 3x and is
    // still not scaled.
    const std::pair<const char*, bool> devices[] = {
        {"iPhone8", false}, {"iPhoneSE", false}, {"iPhoneXR", false},
        {"iPhoneX", false}, {"iPhoneXSMax", false}, {"plus", true}, {"iPad", true},
    };
    for (const auto& [device, scales] : devices) {
        useDevice(device);
        EXPECT_EQ(JQStyleSpec::hasScaleFontInCurrentDevice(), scales) << device;
    }
}

TEST_F(StyleTest, EveryPredefinedCodeResolves) {
    const std::vector<const char*> styles = {
        kJQStyle27WhiteRegular, kJQStyle24WhiteBold,   kJQStyle24BlackBold,    kJQStyle20BlackBold,
        kJQStyle20BlackRegular, kJQStyle20BlackLight,  kJQStyle18WhiteRegular, kJQStyle18BlackBold,
        kJQStyle16Gray3Bold,    kJQStyle16RedBold,     kJQStyle16WhiteBold,    kJQStyle16WhiteRegular,
        kJQStyle16BlackBold,    kJQStyle16BlackRegular, kJQStyle15BlackBold,   kJQStyle15BlackRegular,
        kJQStyle14Gray1Light,   kJQStyle14Gray2Bold,   kJQStyle14Gray2Regular, kJQStyle14Gray3Regular,
        kJQStyle14RedBold,      kJQStyle14RedRegular,  kJQStyle14WhiteBold,    kJQStyle14WhiteRegular,
        kJQStyle14BlackBold,    kJQStyle14BlackRegular, kJQStyle14BlackMedium, kJQStyle12Gray1Regular,
        kJQStyle12Gray2Bold,    kJQStyle12Gray2Regular, kJQStyle12RedBold,     kJQStyle12RedRegular,
        kJQStyle12WhiteBold,    kJQStyle12WhiteRegular, kJQStyle12BlackBold,   kJQStyle12BlackRegular,
        kJQStyle12BlackMedium,  kJQStyle12GrayRegular, kJQStyle12BlueRegular,  kJQStyle11RedRegular,
        kJQStyle11GoldRegular,  kJQStyle11BlackRegular, kJQStyle10Gray2Regular, kJQStyle10RedRegular,
    };
    // Catches an entry dropped from the list by accident. Whoever adds a code to the list has to
    // raise the number too.
    EXPECT_EQ(styles.size(), 44u);
    for (const char* code : styles) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(JQStyleSpec::colorWithCode(code));
        const auto font = JQStyleSpec::fontWithCode(code);
        ASSERT_TRUE(font);
        // A size that cannot be read gives a font of size 0 and not a missing one, so the presence
        // check alone would let a mistyped code pass.
        EXPECT_GT(font->pointSize(), 0);
    }
    for (const char* code : {kJQFont20Bold, kJQFont18Bold, kJQFont18Regular, kJQFont16Bold, kJQFont16Regular,
                             kJQFont16Medium, kJQFont15Regular, kJQFont14Bold, kJQFont14Regular, kJQFont14Medium,
                             kJQFont12Regular, kJQFont10Bold, kJQFont10Regular}) {
        // Font codes have no colour part and go through their own parser, so they are not run
        // through the loop above.
        EXPECT_TRUE(JQStyleSpec::fontWithFontCode(code)) << code;
    }
}

TEST_F(StyleTest, HooksAnswerFirstAndFallThroughWhenSilent) {
    useDevice("iPad");
    const auto spec = JQStyleSpec::sharedInstance();

    std::vector<std::string> askedColours;
    // The hook is asked before the built-in lookup, and nullopt hands the code on to it. The order
    // of the recorded codes is checked below.
    spec->setHandleColor([&](const std::string& code) -> std::optional<UIColor> {
        askedColours.push_back(code);
        if (code == "night") return UIColor::purpleColor();
        // A hook may itself look codes up.
        if (code == "alias") return JQStyleSpec::colorWithColorCode("#00FF00");
        return std::nullopt;
    });
    EXPECT_EQ(JQStyleSpec::colorWithColorCode("night"), UIColor::purpleColor());
    EXPECT_TRUE(isRGBA(JQStyleSpec::colorWithColorCode("alias"), 0, 255, 0));
    // The hook gets only the colour part, "red", and not the whole style code.
    EXPECT_TRUE(isRGBA(JQStyleSpec::colorWithCode("14_red_bold"), 0xCF, 0x2D, 0x26));
    // The nested lookup passes through the hook as well, so "#00FF00" follows "alias". It ends
    // there because the hook answers nullopt for it; a hook that looks up its own code again would
    // never return.
    EXPECT_EQ((std::vector<std::string>{"night", "alias", "#00FF00", "red"}), askedColours);

    // Keeps the arguments of one call to the font hook, so they can be compared after the lookups.
    struct FontAsk {
        std::string name;
        CGFloat size;
        UIFontWeight weight;
    };
    std::vector<FontAsk> askedFonts;
    spec->setHandleFont([&](const std::string& name, CGFloat size, UIFontWeight weight) -> std::optional<UIFont> {
        askedFonts.push_back({name, size, weight});
        // Returning nullopt for other names leaves the font to the built-in families.
        if (name == "serif") return UIFont::italicSystemFontOfSize(size);
        return std::nullopt;
    });
    const auto serif = JQStyleSpec::fontWithCodeFontName("14_black_bold", "serif");
    ASSERT_TRUE(serif);
    EXPECT_TRUE(serif->isItalic());
    const auto plain = JQStyleSpec::fontWithCode("20_black_light");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->weight(), UIFontWeightLight);
    // One request for each lookup; an ASSERT because both entries are indexed next.
    ASSERT_EQ(askedFonts.size(), 2u);
    // The hook sees the device-scaled size (1.1 on an iPad) and the weight.
    EXPECT_EQ(askedFonts[0].name, "serif");
    // 14 * 1.1 = 15.4, and below 20 * 1.1 = 22. A hook must not scale the size again.
    EXPECT_DOUBLE_EQ(askedFonts[0].size, 15.4);
    EXPECT_EQ(askedFonts[0].weight, UIFontWeightSemibold);
    // Lookups without a family name reach the hook as "system", so a hook can replace the default
    // font too.
    EXPECT_EQ(askedFonts[1].name, "system");
    EXPECT_DOUBLE_EQ(askedFonts[1].size, 22);

    const auto badge = UIImage_imageWithColor(UIColor::redColor());
    spec->setHandleImage([&](const std::string& name) { return name == "badge" ? badge : nullptr; });
    // The very image object of the hook comes back, not a copy.
    EXPECT_EQ(JQStyleSpec::getImageWithName("badge"), badge);
    EXPECT_EQ(JQStyleSpec::getImageWithName("no-such-image"), nullptr);
}

TEST_F(StyleTest, RelativeSizesKeepTheMarginAndSnapToPixels) {
    useDevice("iPhoneXSMax");  // 414 points wide, 3x
    // (414 - 40) * 100 / 335 = 111.64..., snapped to thirds.
    EXPECT_DOUBLE_EQ(JQStyleSpec::relativeSizeInWidth(100, 335), 111 + 2.0 / 3);
    // (414 - 40) * 100 / 400 would be 93.5, but the result stays 100: a reference wider than the
    // usable width does not shrink the length.
    EXPECT_DOUBLE_EQ(JQStyleSpec::relativeSizeInWidth(100, 400), 100);
    // A reference width of 0 returns the length unchanged and so avoids a division by zero.
    EXPECT_DOUBLE_EQ(JQStyleSpec::relativeSizeInWidth(100, 0), 100);
    // 16 * 414 / 375 = 17.664.
    EXPECT_DOUBLE_EQ(JQStyleSpec::relativeSize(16), 17 + 2.0 / 3);
    // Negative lengths come back truncated toward zero: -11.48 -> -11.
    EXPECT_DOUBLE_EQ(JQStyleSpec::relativeSize(-10.4), -11);

    useDevice("iPhone8");  // 375 points, 2x: only the snapping shows
    // With 375 points the width ratio is 1, and 2x snaps to halves: 7.3 * 2 = 14.6 rounds to 15,
    // giving 7.5. Likewise 15.6 becomes 16 and gives 8, and 14.4 becomes 14 and gives 7.
    EXPECT_DOUBLE_EQ(JQStyleSpec::relativeSize(7.3), 7.5);
    EXPECT_DOUBLE_EQ(JQStyleSpec::relativeSize(7.8), 8);
    EXPECT_DOUBLE_EQ(JQStyleSpec::relativeSize(7.2), 7);

    useDevice("iPad");
    // Lengths are not stretched on an iPad, in contrast to font sizes, which grow by 1.1 there.
    EXPECT_DOUBLE_EQ(JQStyleSpec::relativeSize(16), 16);
    EXPECT_DOUBLE_EQ(JQStyleSpec::relativeSizeInWidth(100, 335), 100);
}

}  // namespace
