// Read-mode label text without style codes, and the navigation bar's
// default bottom line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JQDeviceKit/JQDeviceKit.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "StyleTestSupport.h"
#include "JQStyle/UILabel+JQUI.h"
#include "JQStyle/UINavigationBar+JQStyle.h"

namespace {

// Pins an iPhone 8 for each test, where the font factor is 1, so label sizes can be compared with
// the table directly.
class ReadModeLabelTest : public ::testing::Test {
protected:
    void SetUp() override { styletest::useDevice("iPhone8"); }  // 2x: sizes are design sizes
    // The iPad flag and the device profile are process-wide and are changed by the tests below, so
    // both go back.
    void TearDown() override {
        JQDeviceKit::sharedManager()->setIs_ipad(false);
        KVDeviceProfile::resetCurrent();
    }
};

TEST_F(ReadModeLabelTest, AttributesHoldOnlyTheParagraphAndTheBaseline) {
    // One lookup and its expected result; height and baseline have no meaning when found is false.
    struct Case {
        bool readMode;
        CGFloat size;
        bool found;
        double height;
        float baseline;
    };
    // The row depends on the mode as well as the size: 14 points gives a line height of 22 in read
    // mode but 20 otherwise, and 16 points has a row only outside read mode.
    const std::vector<Case> cases = {
        {true, 14, true, 22, 1.4f},  {false, 14, true, 20, 0.8f}, {false, 16, true, 24, 1.1f},
        {true, 16, false, 0, 0},     {true, 12, false, 0, 0},     {false, 13, false, 0, 0},
        {false, 14.4, true, 20, 0.8f},  // rounds to the nearest design size
    };
    for (const auto& c : cases) {
        const auto attributes =
            UILabel_getJqAttribute(c.readMode, c.size, NSTextAlignmentCenter, NSLineBreakByTruncatingMiddle);
        // Must be an ASSERT, because the lines after it read through the optional.
        ASSERT_EQ(attributes.has_value(), c.found) << c.size << " read " << c.readMode;
        if (!attributes) continue;
        // Font and colour stay unset so that the label's own can fill in.
        EXPECT_FALSE(attributes->font);
        EXPECT_FALSE(attributes->foregroundColor);
        ASSERT_TRUE(attributes->paragraphStyle);
        EXPECT_DOUBLE_EQ(attributes->paragraphStyle->minimumLineHeight, c.height);
        EXPECT_EQ(attributes->paragraphStyle->alignment, NSTextAlignmentCenter);
        EXPECT_EQ(attributes->paragraphStyle->lineBreakMode, NSLineBreakByTruncatingMiddle);
        // The expected values are floats, so the offset is narrowed before the comparison; 1.4 as
        // a double differs from 1.4f.
        EXPECT_FLOAT_EQ(static_cast<float>(*attributes->baselineOffset), c.baseline);
    }
}

TEST_F(ReadModeLabelTest, GrownFontsMapBackToTheirDesignSize) {
    styletest::useDevice("plus");  // 3x, 20-point status bar: fonts grew by 1.05
    // The size is divided by the device's factor before the lookup: 14.7 / 1.05 = 14, which has a
    // row. An unscaled 14 gives 13.33, rounds to 13 and finds none.
    auto attributes = UILabel_getJqAttribute(true, 14 * 1.05, NSTextAlignmentLeft, NSLineBreakByWordWrapping);
    ASSERT_TRUE(attributes);
    EXPECT_DOUBLE_EQ(attributes->paragraphStyle->minimumLineHeight, 22);
    EXPECT_FALSE(UILabel_getJqAttribute(true, 14, NSTextAlignmentLeft, NSLineBreakByWordWrapping))
        << "14 points is design size 13 here";

    JQDeviceKit::sharedManager()->setIs_ipad(true);  // the device kit decides the iPad
    // 15.4 / 1.1 = 14 finds the row. With the factor 1.05 of the profile still in use it would be
    // 14.67, round to 15 and find nothing, so the flag must outrank the profile.
    attributes = UILabel_getJqAttribute(true, 14 * 1.1, NSTextAlignmentLeft, NSLineBreakByWordWrapping);
    ASSERT_TRUE(attributes);
    EXPECT_DOUBLE_EQ(attributes->paragraphStyle->minimumLineHeight, 22);
}

TEST_F(ReadModeLabelTest, LabelTextTakesTheMetricsOverItsWholeLength) {
    UILabel label(CGRectMake(0, 0, 200, 40));
    // The row is chosen by the label's font size and the alignment is copied from the label, so
    // both are set before the text.
    label.setFont(UIFont::systemFontOfSize(14));
    label.setTextColor(UIColor::redColor());
    label.setTextAlignment(NSTextAlignmentRight);
    setJqTextReadMode(label, std::string("中文 text"), true);
    auto text = jqAttributedText(label);
    ASSERT_TRUE(text);
    NSRange run;
    const NSAttributes first = text->attributesAtIndex(0, &run);
    // Mixed Chinese and Latin text must still form a single run, or parts of a line could get
    // different metrics.
    EXPECT_EQ(run.length, text->length());
    EXPECT_DOUBLE_EQ(first.paragraphStyle->minimumLineHeight, 22);
    EXPECT_EQ(first.paragraphStyle->alignment, NSTextAlignmentRight);
    EXPECT_EQ(first.font->pointSize(), 14) << "the label's own font fills in";
    EXPECT_EQ(jqText(label), "中文 text");
    // The designed line height is what the label measures.
    EXPECT_DOUBLE_EQ(label.sizeThatFits(CGSizeMake(200, 0)).height, 22);

    // No row for 13 points: plain text.
    label.setFont(UIFont::systemFontOfSize(13));
    setJqText(label, std::string("plain"));
    text = label.attributedText();
    ASSERT_TRUE(text);
    // Either no paragraph style or one without a minimum height passes, since value_or supplies an
    // empty style.
    EXPECT_DOUBLE_EQ(text->attributesAtIndex(0).paragraphStyle.value_or(NSParagraphStyle{}).minimumLineHeight, 0);

    // Attributed text keeps its own attributes and gains the metrics.
    label.setFont(UIFont::systemFontOfSize(16));
    NSAttributes blue;
    blue.foregroundColor = UIColor::blueColor();
    // No mode is given here and the result is 24, the row for 16 points outside read mode; read
    // mode has no row for that size.
    setJqAttributedText(label, NSAttributedString("ab", blue));
    text = label.attributedText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->attributesAtIndex(1).foregroundColor->description(), UIColor::blueColor().description());
    EXPECT_DOUBLE_EQ(text->attributesAtIndex(1).paragraphStyle->minimumLineHeight, 24);

    // A missing text empties the label and does not leave the old text standing.
    setJqText(label, std::nullopt);
    EXPECT_EQ(label.text(), "");
}

TEST_F(ReadModeLabelTest, AttributedStringOfATextAndSize) {
    const auto styled =
        UILabel_getJqAttributeString(std::string("abc"), true, 14, NSTextAlignmentLeft, NSLineBreakByWordWrapping);
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->string(), "abc");
    EXPECT_DOUBLE_EQ(styled->attributesAtIndex(2).paragraphStyle->minimumLineHeight, 22);
    // No row for the size, or no text at all, gives no string; the caller has to handle both.
    EXPECT_FALSE(UILabel_getJqAttributeString(std::string("abc"), true, 15, NSTextAlignmentLeft,
                                              NSLineBreakByWordWrapping));
    EXPECT_FALSE(UILabel_getJqAttributeString(std::nullopt, true, 14, NSTextAlignmentLeft, NSLineBreakByWordWrapping));
}

TEST_F(ReadModeLabelTest, NavigationBarBottomLineIsOnePixelOfTheSeparatorColour) {
    UINavigationBar bar(CGRectMake(0, 0, 375, 44));
    setDefaultBottomLine(bar);
    const auto line = bar.shadowImage();
    ASSERT_TRUE(line);
    // The screen is 375 points wide at 2x, so the image has half as many pixels as the screen.
    EXPECT_EQ(line->pixelWidth(), 375);  // one pixel a point of the screen's width
    EXPECT_EQ(line->pixelHeight(), 1);
    const KVRGBA pixel = line->CGImage()->pixelAt(100, 0);
    EXPECT_EQ(pixel, (KVRGBA{0xD9, 0xD9, 0xD9, 255}));

    const auto configuration = JQStyleConfiguration::sharedInstance();
    const std::string before = configuration->separatorLine();
    configuration->setSeparatorLine("#FF0000");
    // The line is drawn from the configured colour at the time of the call, so a changed colour
    // shows only after setting it again.
    setDefaultBottomLine(bar);
    EXPECT_EQ(bar.shadowImage()->CGImage()->pixelAt(0, 0), (KVRGBA{255, 0, 0, 255}));
    // The configuration is shared, so the old colour is put back. The check before it is an
    // EXPECT, which lets the test reach this line even on a mismatch.
    configuration->setSeparatorLine(before);
}

}  // namespace
