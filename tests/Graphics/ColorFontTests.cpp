#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "Graphics/KVFontPreparation.h"
#include "Graphics/NSAttributedString.h"
#include "support/TestSupport.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

namespace {

TEST(Color, ComponentsAreClampedAndReadBack) {
    const UIColor c = UIColor::colorWithRed(1.5, -0.2, 0.25, 0.5);
    CGFloat r, g, b, a;
    ASSERT_TRUE(c.getRed(&r, &g, &b, &a));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0.25);
    EXPECT_EQ(a, 0.5);
    EXPECT_EQ(c.colorWithAlphaComponent(0.1).alpha(), 0.1);
    EXPECT_EQ(c.colorWithAlphaComponent(0.1).blue(), 0.25);
}

TEST(Color, GreysAndRGBAreDifferentColours) {
    const UIColor white = UIColor::whiteColor();
    const UIColor rgbWhite = UIColor::colorWithRed(1, 1, 1, 1);
    CGFloat w = -1, a = -1, r = -1, g = -1, b = -1;
    ASSERT_TRUE(white.getWhite(&w, &a));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(a, 1);
    EXPECT_FALSE(rgbWhite.getWhite(&w, &a));
    // A grey answers RGB components too.
    ASSERT_TRUE(UIColor::grayColor().getRed(&r, &g, &b, &a));
    EXPECT_EQ(r, 0.5);
    EXPECT_EQ(b, 0.5);
    // Not equal across colour spaces, as on the platform.
    EXPECT_FALSE(white.isEqual(rgbWhite));
    EXPECT_TRUE(rgbWhite.isEqual(UIColor::colorWithRed(1, 1, 1, 1)));
    EXPECT_EQ(UIColor::clearColor().alpha(), 0);
    EXPECT_EQ(UIColor::orangeColor(), UIColor::colorWithRed(1, 0.5, 0, 1));
}

TEST(Color, CGColorRoundTrip) {
    for (const UIColor& c : {UIColor::colorWithRed(0.1, 0.2, 0.3, 0.4), UIColor::colorWithWhite(0.7, 0.2)}) {
        const CGColor cg = c.CGColor();
        EXPECT_EQ(UIColor::colorWithCGColor(cg), c);
        EXPECT_TRUE(CGColorEqualToColor(cg, UIColor(cg).CGColor()));
        EXPECT_EQ(CGColorGetAlpha(cg), c.alpha());
    }
    EXPECT_EQ(CGColorGetNumberOfComponents(UIColor::redColor().CGColor()), 4u);
    EXPECT_EQ(CGColorGetNumberOfComponents(UIColor::blackColor().CGColor()), 2u);
    EXPECT_EQ(UIColor::redColor().description(), "UIExtendedSRGBColorSpace 1 0 0 1");
    EXPECT_EQ(UIColor::whiteColor().description(), "UIExtendedGrayColorSpace 1 1");
}

TEST(Color, HueSaturationBrightnessRoundTrip) {
    const UIColor c = UIColor::colorWithHue(0.6, 0.5, 0.8, 1);
    CGFloat h, s, v, a;
    ASSERT_TRUE(c.getHue(&h, &s, &v, &a));
    EXPECT_NEAR(h, 0.6, 1e-9);
    EXPECT_NEAR(s, 0.5, 1e-9);
    EXPECT_NEAR(v, 0.8, 1e-9);
    EXPECT_EQ(UIColor::colorWithHue(0, 1, 1, 1), UIColor::redColor());
}

CGFloat widthOf(const std::string& text, const UIFont& font) {
    NSAttributes attrs;
    attrs.font = font;
    return NSStringSizeWithAttributes(text, attrs).width;
}

TEST(Font, SystemFontsBySizeAndWeight) {
    const UIFont regular = UIFont::systemFontOfSize(14);
    EXPECT_EQ(regular.pointSize(), 14);
    EXPECT_EQ(regular.weight(), UIFontWeightRegular);
    EXPECT_EQ(regular.familyName(), "System");
    EXPECT_EQ(UIFont().pointSize(), 17);
    const UIFont bold = UIFont::boldSystemFontOfSize(14);
    EXPECT_EQ(bold.weight(), UIFontWeightBold);
    EXPECT_FALSE(bold.isEqual(regular));
    EXPECT_TRUE(regular.fontWithSize(20).isEqual(UIFont::systemFontOfSize(20)));
    // The heavier face draws wider, a bigger size wider still.
    EXPECT_GT(widthOf("Hello world", bold), widthOf("Hello world", regular));
    EXPECT_GT(widthOf("Hello world", UIFont::systemFontOfSize(28)), 1.9 * widthOf("Hello world", regular));
    // Metrics grow with the size and add up.
    EXPECT_GT(regular.ascender(), 0);
    EXPECT_LT(regular.descender(), 0);
    EXPECT_NEAR(regular.lineHeight(), regular.ascender() - regular.descender() + regular.leading(), 1e-9);
    EXPECT_NEAR(UIFont::systemFontOfSize(28).lineHeight(), 2 * regular.lineHeight(), 0.05 * regular.lineHeight());
}

TEST(Font, SystemFontNamesComeBack) {
    const UIFont semibold = UIFont::systemFontOfSizeWeight(15, UIFontWeightSemibold);
    EXPECT_EQ(semibold.fontName(), "System-Semibold");
    const auto again = UIFont::fontWithName(semibold.fontName(), 15);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, semibold);
    EXPECT_EQ(again->weight(), UIFontWeightSemibold);
    // A weight between names snaps to the nearest.
    EXPECT_EQ(UIFont::systemFontOfSizeWeight(15, 0.25).fontName(), "System-Medium");
}

TEST(Font, FontsByNameAnswerOnlyInstalledFaces) {
    const auto dejavuBold = UIFont::fontWithName("dejavusans-bold", 12);
    ASSERT_TRUE(dejavuBold);
    EXPECT_EQ(dejavuBold->fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(dejavuBold->familyName(), "DejaVu Sans");
    EXPECT_EQ(dejavuBold->weight(), UIFontWeightBold);
    EXPECT_FALSE(dejavuBold->isSystemFont());
    EXPECT_FALSE(UIFont::fontWithName("no-such-font-anywhere", 12));
    EXPECT_FALSE(UIFont::fontWithName("System-Enormous", 12));

    const auto families = UIFont::familyNames();
    EXPECT_NE(std::find(families.begin(), families.end(), "WenQuanYi Micro Hei"), families.end());
    const auto faces = UIFont::fontNamesForFamilyName("DejaVu Sans");
    EXPECT_NE(std::find(faces.begin(), faces.end(), "DejaVuSans-Bold"), faces.end());
}

TEST(Font, MissingFamilyFallsBackToTheSystemFont) {
    const UIFont brand = UIFont::fontWithDescriptor({"gilroy", UIFontWeightRegular}, 16);
    EXPECT_EQ(brand.familyName(), "gilroy");
    EXPECT_EQ(brand.pointSize(), 16);
    EXPECT_EQ(widthOf("Price 128.00", brand), widthOf("Price 128.00", UIFont::systemFontOfSize(16)));
    // An installed family is used, and named by its face.
    const UIFont mono = UIFont::fontWithDescriptor({"DejaVu Sans Mono", UIFontWeightBold}, 16);
    EXPECT_EQ(mono.fontName(), "DejaVuSansMono-Bold");
    EXPECT_NE(widthOf("iiii", mono), widthOf("iiii", UIFont::boldSystemFontOfSize(16)));
}

TEST(Font, RegisteredFontFilesAreFoundByName) {
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    ASSERT_TRUE(std::filesystem::exists(source)) << "fonts-dejavu-core is not installed";
    // Registered files stay in use for the rest of the process.
    static kvtest::TempDir dir("kv-fonts");
    const auto file = dir.path() / "kvtest-mono-face.ttf";
    std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
    kvtest::writeFile(dir.path() / "not-a-font.ttf", std::string("plain text"));

    EXPECT_FALSE(UIFont::fontWithName("kvtest-mono-face", 12));
    EXPECT_FALSE(CTFontManagerRegisterFontsForURL((dir.path() / "not-a-font.ttf").string()));
    EXPECT_FALSE(CTFontManagerRegisterFontsForURL((dir.path() / "missing.ttf").string()));
    const unsigned before = KVFontConfigurationGeneration();
    ASSERT_TRUE(CTFontManagerRegisterFontsForURL(file.string()));
    EXPECT_GT(KVFontConfigurationGeneration(), before);
    const auto font = UIFont::fontWithName("KVTEST-mono-face", 12);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName(), "DejaVu Sans Mono");
    // Text still lays out after the engine was renewed.
    EXPECT_GT(widthOf("abc", *font), 0);
}

}  // namespace

// Text measured on several threads while the font configuration is still
// loading in the background waits for it and measures as usual: no thread
// sees a half-loaded configuration, and nobody loads a second one beside it.
TEST(FontPreparation, TextMeasuredWhileTheFontsLoadWaitsForThem) {
    KVPrepareFontsInBackground();
    KVPrepareFontsInBackground();  // once is enough; a second call starts nothing
    struct Measured {
        CGFloat lineHeight = 0;
        std::optional<UIFont> named;
    };
    std::vector<Measured> measured(4);
    std::vector<std::thread> threads;
    for (Measured& m : measured)
        threads.emplace_back([&m] {
            m.lineHeight = UIFont::systemFontOfSize(17).lineHeight();
            m.named = UIFont::fontWithName("dejavusans-bold", 12);
        });
    for (std::thread& t : threads) t.join();
    KVWaitForFontPreparation();
    const CGFloat expected = UIFont::systemFontOfSize(17).lineHeight();
    EXPECT_GT(expected, 17.0);
    for (const Measured& m : measured) {
        EXPECT_DOUBLE_EQ(m.lineHeight, expected);
        ASSERT_TRUE(m.named);
        EXPECT_EQ(m.named->fontName(), "DejaVuSans-Bold");
    }
}
