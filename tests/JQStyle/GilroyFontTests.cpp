#include <gtest/gtest.h>

#include <filesystem>

#include "JQStyle/JQStyleSpec.h"
#include "Graphics/NSAttributedString.h"
#include "StyleTestSupport.h"
#include "support/TestSupport.h"
#include "JQStyle/UIFont+JQGilroy.h"

namespace {

using styletest::StyleTest;
using styletest::useDevice;

TEST(GilroyFont, WeightPicksTheFace) {
    const std::pair<UIFontWeight, const char*> cases[] = {
        {UIFontWeightLight, "gilroy-light"},
        {UIFontWeightLight + 0.009, "gilroy-light"},
        {UIFontWeightLight + 0.02, "gilroy-regular"},
        {UIFontWeightThin, "gilroy-regular"},
        {UIFontWeightRegular, "gilroy-regular"},
        {UIFontWeightMedium, "gilroy-regular"},
        {UIFontWeightSemibold, "gilroy-bold"},
        {UIFontWeightBold, "gilroy-bold"},
        {UIFontWeightHeavy, "gilroy-regular"},
    };
    for (const auto& [weight, face] : cases) EXPECT_STREQ(JQGilroyFaceNameForWeight(weight), face) << weight;
}

// Without the brand files installed, the family keeps its name and draws
// with the system font of the face's weight: same text, same width.
TEST(GilroyFont, MissingFacesFallBackToTheSystemFont) {
    ASSERT_EQ(UIFont::fontWithName("gilroy-bold", 16), std::nullopt) << "brand font installed on this machine";
    const std::string text = "Order 8848 取货";
    const auto width = [&](const UIFont& font) {
        NSAttributes attributes;
        attributes.font = font;
        return NSStringSizeWithAttributes(text, attributes).width;
    };

    const UIFont bold = UIFont_jq_boldGilroyFontOfSize(16);
    EXPECT_EQ(bold.familyName(), "gilroy");
    EXPECT_FALSE(bold.isSystemFont());
    EXPECT_EQ(bold.pointSize(), 16);
    EXPECT_EQ(bold.weight(), UIFontWeightBold);
    EXPECT_DOUBLE_EQ(width(bold), width(UIFont::systemFontOfSizeWeight(16, UIFontWeightBold)));

    const UIFont regular = UIFont_jq_gilroyFontOfSize(16);
    EXPECT_EQ(regular.weight(), UIFontWeightRegular);
    EXPECT_DOUBLE_EQ(width(regular), width(UIFont::systemFontOfSize(16)));
    EXPECT_LT(width(regular), width(bold));

    EXPECT_EQ(UIFont_jq_gilroyFontOfSizeWeight(16, UIFontWeightSemibold), bold);
    EXPECT_EQ(UIFont_jq_gilroyFontOfSizeWeight(16, UIFontWeightLight).weight(), UIFontWeightLight);
}

TEST_F(StyleTest, GilroyCodesScaleBeforeTheFamilyIsAsked) {
    useDevice("plus");
    const auto font = JQStyleSpec::fontWithCodeFontName("20_black_bold", kJQFontNameGilroy);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName(), "gilroy");
    EXPECT_DOUBLE_EQ(font->pointSize(), 21);
    EXPECT_EQ(font->weight(), UIFontWeightBold);
}

// Registering a face under a brand file name makes that face the one used.
// Last in this program: the registration stays for the process.
TEST(GilroyFontRegistered, InstalledFaceIsFoundByName) {
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    ASSERT_TRUE(std::filesystem::exists(source));
    // The file must outlive the registration, which lasts for the process.
    static kvtest::TempDir dir("gilroy");
    const std::filesystem::path face = dir.path() / "gilroy-bold.ttf";
    std::filesystem::copy_file(source, face);
    ASSERT_TRUE(CTFontManagerRegisterFontsForURL(face.string()));

    const UIFont bold = UIFont_jq_gilroyFontOfSizeWeight(18, UIFontWeightSemibold);
    EXPECT_EQ(bold.fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(bold.pointSize(), 18);
    // The light face is still missing and still falls back.
    EXPECT_EQ(UIFont_jq_gilroyFontOfSizeWeight(18, UIFontWeightLight).familyName(), "gilroy");
}

}  // namespace
