// Text measurement helpers.
#include <gtest/gtest.h>

#include <limits>

#include "Foundation/NSString.h"
#include "JQFoundation/JQFConfig.h"
#include "JQFoundation/NSMutableAttributedString+JQUtil.h"
#include "JQFoundation/NSString+JQTextSize.h"

namespace {

// Heights are compared for exact equality because repeating the text must not change the height of
// a single line, while widths only need an ordering.
TEST(JQTextSizeTest, OneLineSizeGrowsWithTextAndFont) {
    const UIFont font = UIFont::systemFontOfSize(14);
    const CGSize shortSize = stringSizeWithFont("abc", font);
    const CGSize longSize = stringSizeWithFont("abcabcabc", font);
    EXPECT_GT(shortSize.width, 0);
    // The long text is the short one three times over, so asking for more than twice the width
    // leaves slack for rounding in the measurement.
    EXPECT_GT(longSize.width, shortSize.width * 2);
    EXPECT_DOUBLE_EQ(longSize.height, shortSize.height);  // one line however long
    EXPECT_GT(stringSizeWithFont("abc", UIFont::systemFontOfSize(28)).height, shortSize.height);
}

TEST(JQTextSizeTest, TwoLinesOnlyWhenTheTextWraps) {
    const UIFont font = UIFont::systemFontOfSize(14);
    const std::string text = "a text that needs some room";
    const CGFloat oneLine = stringSizeWithFont(text, font).width;
    // Both limits come from the measured one-line width, so the test does not depend on the font's
    // metrics. Ten spare points keep rounding from causing a wrap, and half the width forces one.
    EXPECT_FALSE(isTwoLineWithFont(text, font, oneLine + 10));
    EXPECT_TRUE(isTwoLineWithFont(text, font, oneLine / 2));
    // An empty text has nothing to wrap and counts as not being two lines.
    EXPECT_FALSE(isTwoLineWithFont("", font, 100));
}

TEST(JQTextSizeTest, DigitsTakeTheNumberFontAndColour) {
    const UIFont number = UIFont::boldSystemFontOfSize(18), others = UIFont::systemFontOfSize(12);
    const UIColor red = UIColor::redColor(), gray = UIColor::grayColor();
    const auto text = getAttStrWithNumberFontWithNumberColorOthersFontOthersColor(std::string("限购2件，剩10"), number,
                                                                                  red, others, gray);
    // The assertion stops the test here, because the lines below dereference the result.
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "限购2件，剩10");
    // Indices count characters, not UTF-8 bytes: 限 is 0, 购 is 1, "2" is 2, 件 is 3, the comma is 4,
    // 剩 is 5, and "10" takes 6 and 7.
    for (size_t i : {2u, 6u, 7u}) {
        EXPECT_EQ(text->attributesAtIndex(i).font, number) << i;
        EXPECT_EQ(text->attributesAtIndex(i).foregroundColor, red) << i;
    }
    for (size_t i : {0u, 3u, 5u}) {
        EXPECT_EQ(text->attributesAtIndex(i).font, others) << i;
        EXPECT_EQ(text->attributesAtIndex(i).foregroundColor, gray) << i;
    }
    // Nothing without a text or with any argument missing.
    EXPECT_FALSE(getAttStrWithNumberFontWithNumberColorOthersFontOthersColor(std::string(), number, red, others, gray));
    EXPECT_FALSE(getAttStrWithNumberFontWithNumberColorOthersFontOthersColor(std::nullopt, number, red, others, gray));
    EXPECT_FALSE(
        getAttStrWithNumberFontWithNumberColorOthersFontOthersColor(std::string("1"), std::nullopt, red, others, gray));
    EXPECT_FALSE(getAttStrWithNumberFontWithNumberColorOthersFontOthersColor(std::string("1"), number, red, others,
                                                                             std::nullopt));
}

TEST(JQTextSizeTest, ATrailingPriceFitsInTwoLines) {
    // A highlight font no taller than the text's, so that two lines hold both.
    const UIFont font = UIFont::systemFontOfSize(14), bold = UIFont::boldSystemFontOfSize(14);
    const std::string price = "¥1499";
    const CGFloat width = 200;
    // Without the line fragment option the bounding rect would be that of a single line, and the
    // height comparison below would say nothing about wrapping.
    const unsigned options = NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine;
    const auto height = [&](const NSAttributedString& t) {
        return t.boundingRectWithSize(CGSizeMake(width, std::numeric_limits<float>::max()), options).size.height;
    };
    // The price comes last in the results, so the attributes of the final character stand for it.
    const auto priceIsHighlighted = [&](const NSAttributedString& t) {
        const NSAttributes a = t.attributesAtIndex(t.length() - 1);
        return a.font == bold && a.foregroundColor == JQFConfig::sharedInstance().red();
    };

    // One line of text: the price goes on a line of its own.
    const auto oneLine = NSString_tailedStringWithPriceWidthFontHightlightFont("典藏酒", price, width, font, bold);
    EXPECT_EQ(oneLine.string(), "典藏酒\n" + price);
    EXPECT_TRUE(priceIsHighlighted(oneLine));

    // Four lines of text: cut with "..." so that text and price take two.
    std::string longText;
    while (stringSizeWithFont(longText, font).width < width * 4) longText += "陈年佳酿限量珍藏";
    // The loop above stops once the text measures at least 800 points on one line, four times the
    // width, so it cannot share two lines with the price uncut.
    const auto cut = NSString_tailedStringWithPriceWidthFontHightlightFont(longText, price, width, font, bold);
    // The bound is one-sided: the result may be lower than two lines or exceed them by less than a
    // point of rounding.
    EXPECT_LT(height(cut) - 2 * stringSizeWithFont("岚", font).height, 1);
    EXPECT_TRUE(cut.string().ends_with("...  " + price)) << cut.string();
    // Taking off the fixed tail, dots, two blanks and price, leaves the part of the text that was
    // kept, which has to be an unaltered beginning of the original.
    const std::string head = cut.string().substr(0, cut.string().size() - ("...  " + price).size());
    EXPECT_TRUE(longText.starts_with(head));
    // A result cut down to almost nothing would pass the checks above, so a minimum length is
    // required as well.
    EXPECT_GT(NSStringLength(head), 10u);
    EXPECT_TRUE(priceIsHighlighted(cut));

    // Two lines with the price already fitting: text, two blanks, price.
    std::string twoLines;
    while (stringSizeWithFont(twoLines, font).width < width * 1.2) twoLines += "陈年";
    // The text is at least 240 points long for a width of 200, so it reaches the second line,
    // where the rest of the line has room for the price.
    const auto kept = NSString_tailedStringWithPriceWidthFontHightlightFont(twoLines, price, width, font, bold);
    EXPECT_EQ(kept.string(), twoLines + "  " + price);
}

TEST(JQTextSizeTest, AttributedTextWithLineSpacingFontAndColour) {
    const UIFont font = UIFont::systemFontOfSize(15);
    EXPECT_FALSE(NSAttributedString_jqAttributedStringWithString(std::nullopt, 4, font, UIColor::blackColor()));
    EXPECT_FALSE(NSAttributedString_jqAttributedStringWithString(std::string(), 4, font, UIColor::blackColor()));
    const auto text =
        NSAttributedString_jqAttributedStringWithString(std::string("两行\n文字"), 6, font, UIColor::redColor());
    ASSERT_TRUE(text);
    // The loop includes the newline at index 2 and the line after it, so attributes set on the
    // first paragraph alone would fail.
    for (size_t i = 0; i < text->length(); ++i) {
        const NSAttributes a = text->attributesAtIndex(i);
        EXPECT_EQ(a.font, font);
        EXPECT_EQ(a.foregroundColor, UIColor::redColor());
        ASSERT_TRUE(a.paragraphStyle);
        EXPECT_EQ(a.paragraphStyle->lineSpacing, 6);
    }
}

}  // namespace
