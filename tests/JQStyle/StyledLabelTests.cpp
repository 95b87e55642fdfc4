// Line metrics and styled label text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JQStyle/JQStyleSpec.h"
#include "StyleTestSupport.h"
#include "JQStyle/UILabel+StyleSpec.h"

namespace {

// The device profile is static state shared by all the tests, so it is set before each test and
// reset after it. The point sizes expected below hold only for the profile in force when the font
// or label is made.
class StyledLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        UILabel_StyleSpecLoad();
        // An unknown device name fails fatally here, and gtest then skips the test body instead of
        // running it on the wrong font scale.
        styletest::useDevice("iPhone8");  // 2x: fonts keep their design size
    }
    void TearDown() override { KVDeviceProfile::resetCurrent(); }

    // Returns the attributes at index 0. With no text it records a non-fatal failure and returns
    // empty attributes, because ASSERT macros cannot be used in a function that returns a value.
    // Callers must therefore check an optional attribute before they dereference it.
    static NSAttributes firstAttributes(const UILabel& label) {
        const auto text = label.attributedText();
        EXPECT_TRUE(text && text->length() > 0);
        return text && text->length() > 0 ? text->attributesAtIndex(0) : NSAttributes{};
    }
};

// One row of the expected table. height and baseline are compared only when hasRow is true; the
// zeros in the other rows are fillers.
struct MetricsCase {
    long size;
    bool readMode;
    bool hasRow;
    double height;
    double baseline;
};

TEST_F(StyledLabelTest, LineMetricsTable) {
    // The same size can differ by mode: 14 gives height 20 and baseline 0.8 normally, but 22 and
    // 1.4 in read mode. Size 12 has a row of height 18 normally and none in read mode.
    const std::vector<MetricsCase> cases = {
        {9, false, true, 12, 0.4},  {10, false, true, 15, 0.8}, {11, false, true, 16, 0.8},
        {12, false, true, 18, 1},   {14, false, true, 20, 0.8}, {15, false, true, 22, 1.1},
        {16, false, true, 24, 1.1}, {18, false, true, 26, 1.2}, {22, false, true, 32, 1.5},
        {24, false, true, 36, 2},   {27, false, true, 40, 2},   {14, true, true, 22, 1.4},
        {8, false, false, 0, 0},    {13, false, false, 0, 0},   {17, false, false, 0, 0},
        {20, false, false, 0, 0},   {28, false, false, 0, 0},   {12, true, false, 0, 0},
        {16, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto row = JQStyleSpec::lineMetrics(c.size, c.readMode);
        // Presence is checked first, so a size that has no row leaves the loop body before row is
        // dereferenced.
        ASSERT_EQ(row.has_value(), c.hasRow) << c.size << " read " << c.readMode;
        if (!row) continue;
        EXPECT_DOUBLE_EQ(row->height, c.height) << c.size;
        EXPECT_DOUBLE_EQ(row->baseline, c.baseline) << c.size;

        // The attribute builder finds the same row through a font of that size.
        const auto attributes = JQStyleSpec::getAttributes(c.readMode, UIFont::systemFontOfSize(c.size),
                                                           UIColor::redColor(), NSTextAlignmentCenter);
        ASSERT_TRUE(attributes) << c.size;
        EXPECT_DOUBLE_EQ(attributes->paragraphStyle->minimumLineHeight, c.height);
        EXPECT_EQ(attributes->paragraphStyle->alignment, NSTextAlignmentCenter);
        EXPECT_NEAR(*attributes->baselineOffset, c.baseline, 1e-6);
    }
    // Attributes need both a font and a colour. Size 14 has a row, so in the second call the
    // missing colour alone is what makes the result empty.
    EXPECT_FALSE(JQStyleSpec::getAttributes(false, std::nullopt, UIColor::redColor(), NSTextAlignmentLeft));
    EXPECT_FALSE(JQStyleSpec::getAttributes(false, UIFont::systemFontOfSize(14), std::nullopt, NSTextAlignmentLeft));
}

// The metrics table is keyed by design size, while a font carries its scaled size. On the plus
// profile 14 becomes 14 * 1.05 = 14.7, and the key must still come back as 14, or the line height
// of 20 would not be found.
TEST_F(StyledLabelTest, ScaledFontsMapBackToTheirDesignRow) {
    for (const std::string device : {"plus", "iPad", "iPhoneX", "iPhone8"}) {
        styletest::useDevice(device);
        const auto font = JQStyleSpec::fontWithCode("14_gray2_regular");
        ASSERT_TRUE(font) << device;
        EXPECT_EQ(JQStyleSpec::lineMetricsKey(font->pointSize()), 14) << device << " " << font->pointSize();
        const auto attributes = JQStyleSpec::getAttributesWithCode("14_gray2_regular");
        ASSERT_TRUE(attributes) << device;
        EXPECT_DOUBLE_EQ(attributes->paragraphStyle->minimumLineHeight, 20) << device;
    }
    // The loop ends on iPhone8, so the plus profile has to be set again before the scaled size is
    // checked.
    styletest::useDevice("plus");
    EXPECT_NEAR(JQStyleSpec::fontWithCode("14_gray2_regular")->pointSize(), 14.7, 1e-9);
}

// Follows one label from styling without text through two text changes. The style code stays with
// the label, and each setText builds the attributes from it again.
TEST_F(StyledLabelTest, StyledLabelKeepsItsStyleWhenTheTextChanges) {
    auto label = std::make_shared<UILabel>();
    // Word wrapping is set before the code so that the later check can show that styling replaces
    // it with tail truncation.
    label->setLineBreakMode(NSLineBreakByWordWrapping);
    setStyleCode(label, "14_gray2_regular");
    EXPECT_EQ(styleCode(*label), "14_gray2_regular");
    // Styled before it had text: a single space carries the style.
    EXPECT_EQ(label->text(), " ");

    label->setText("abc");
    EXPECT_EQ(label->text(), "abc");
    const NSAttributes a = firstAttributes(*label);
    // Stops the test here if an attribute is missing, since the lines below dereference all four.
    ASSERT_TRUE(a.font && a.foregroundColor && a.paragraphStyle && a.baselineOffset);
    EXPECT_DOUBLE_EQ(a.font->pointSize(), 14);
    EXPECT_TRUE(styletest::isRGBA(a.foregroundColor, 0x7F, 0x7F, 0x7F));
    EXPECT_DOUBLE_EQ(a.paragraphStyle->minimumLineHeight, 20);
    EXPECT_NEAR(*a.baselineOffset, 0.8, 1e-6);
    EXPECT_EQ(label->lineBreakMode(), NSLineBreakByTruncatingTail);

    // Another text keeps every attribute.
    label->setText("a longer second text");
    EXPECT_EQ(label->text(), "a longer second text");
    // Compares the whole attribute set, so an attribute added or lost by the second setText fails
    // too, not just a changed size or colour.
    EXPECT_EQ(firstAttributes(*label), a);
}

TEST_F(StyledLabelTest, EmptyTextClearsAndTheNextTextRebuildsLeftAligned) {
    auto label = std::make_shared<UILabel>();
    // The alignment must be set before the styled text, because it is read from the label when the
    // attributes are first built.
    label->setTextAlignment(NSTextAlignmentCenter);
    setStyleCodeText(label, "14_gray2_regular_read", "first");
    NSAttributes a = firstAttributes(*label);
    EXPECT_DOUBLE_EQ(a.paragraphStyle->minimumLineHeight, 22);
    EXPECT_NEAR(*a.baselineOffset, 1.4, 1e-6);
    EXPECT_EQ(a.paragraphStyle->alignment, NSTextAlignmentCenter);

    label->setText("");
    EXPECT_EQ(label->text(), "");
    EXPECT_FALSE(label->attributedText());

    // With the old attributed text gone, the code alone drives the rebuild: the read mode height
    // of 22 returns, but the centre alignment does not, although it was set on the label earlier.
    label->setText("again");
    a = firstAttributes(*label);
    EXPECT_DOUBLE_EQ(a.paragraphStyle->minimumLineHeight, 22);
    EXPECT_EQ(a.paragraphStyle->alignment, NSTextAlignmentLeft);
}

// Size 13 has no metrics row, and 12 has none in read mode. Such a label still gets its text, font
// and colour, but no baseline offset and no minimum line height.
TEST_F(StyledLabelTest, CodesWithoutARowAreStyledPlainly) {
    for (const std::string code : {"13_gray2_regular", "12_red_bold_read"}) {
        auto label = std::make_shared<UILabel>();
        setStyleCodeText(label, code, "text");
        EXPECT_EQ(label->text(), "text") << code;
        // The second character of the code picks the expected size: '3' in "13_gray2_regular"
        // means 13, otherwise 12.
        EXPECT_EQ(label->font().pointSize(), code[1] == '3' ? 13 : 12) << code;
        EXPECT_EQ(label->textColor().description(), JQStyleSpec::colorWithCode(code)->description()) << code;
        const auto shown = label->attributedText();
        ASSERT_TRUE(shown);
        const NSAttributes a = shown->attributesAtIndex(0);
        EXPECT_FALSE(a.baselineOffset) << code;
        EXPECT_TRUE(!a.paragraphStyle || a.paragraphStyle->minimumLineHeight == 0) << code;
    }
}

TEST_F(StyledLabelTest, LabelWithoutACodeBehavesAsThePlatformLabel) {
    auto styledAware = std::make_shared<UILabel>();
    auto reference = std::make_shared<UILabel>();
    for (auto* label : {styledAware.get(), reference.get()}) {
        label->setFont(UIFont::systemFontOfSize(14));
        label->setTextColor(UIColor::blueColor());
    }
    styledAware->setText("plain");
    // Sets the reference text through the platform entry point, so the comparison shows that
    // setText on a label without a code gives the same attributed text.
    reference->kvPlatformSetText("plain");
    ASSERT_TRUE(styledAware->attributedText() && reference->attributedText());
    EXPECT_EQ(*styledAware->attributedText(), *reference->attributedText());
    EXPECT_EQ(styleCode(*styledAware), "");
}

// The steps share one label and their order counts: the green from the default colour must be in
// place for the last call to show that nothing changed.
TEST_F(StyledLabelTest, StringTextColor) {
    auto label = std::make_shared<UILabel>();
    setStringTextColor(label, std::string("#FF0000"));
    EXPECT_TRUE(styletest::isRGBA(label->textColor(), 255, 0, 0));
    setStringTextColor(label, std::string("#F00"));
    EXPECT_TRUE(styletest::isRGBA(label->textColor(), 0, 0, 0, 0));  // wrong length: clear
    setStringTextColorDefaultColor(label, std::nullopt, UIColor::greenColor());
    EXPECT_TRUE(styletest::isRGBA(label->textColor(), 0, 255, 0));
    setStringTextColor(label, std::string());  // no default: unchanged
    EXPECT_TRUE(styletest::isRGBA(label->textColor(), 0, 255, 0));
}

}  // namespace
