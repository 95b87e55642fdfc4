// Label and font helpers of the foundation library.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIKit/CALayer.h"
#include "JQFoundation/JQFConfig.h"
#include "JQFoundation/UILabel+JQUtil.h"

namespace {

// Checks the two ready-made tag labels with one loop, as they differ only in their measures.
TEST(JQLabelHelperTest, PinkTagLabelsAndTheirFit) {
    struct Case {
        std::shared_ptr<UILabel> label;
        // Half of the height, which makes the ends half circles: 7.5 for 15 and 7 for 14.
        double radius;
        long tag;
        // Padding that jqc_sizeToFit adds to the width of the bare text, both sides together.
        double extraWidth;
        double height;
    };
    const std::vector<Case> cases = {
        {UILabel_jqc_pinkTagLabel(), 7.5, 15, 16, 15},
        {UILabel_jqc_smallPinkTagLabel(), 7, 14, 12, 14},
    };
    for (const auto& c : cases) {
        UILabel& label = *c.label;
        EXPECT_DOUBLE_EQ(label.layer()->cornerRadius(), c.radius);
        EXPECT_EQ(label.tag(), c.tag);
        EXPECT_TRUE(label.clipsToBounds());
        EXPECT_EQ(label.textAlignment(), NSTextAlignmentCenter);
        EXPECT_DOUBLE_EQ(label.font().pointSize(), 10);
        EXPECT_EQ(label.backgroundColor()->description(), JQFConfig::sharedInstance().brand_10().description());

        label.setText("tag");
        // Measured after the text is set and before the fit. sizeThatFits only calculates, so the
        // frame is still untouched and the padding can be checked against this width.
        const CGSize natural = label.sizeThatFits(CGSizeMake(0, 0));
        jqc_sizeToFit(label);
        EXPECT_DOUBLE_EQ(label.frame().size.width, natural.width + c.extraWidth) << c.tag;
        EXPECT_DOUBLE_EQ(label.frame().size.height, c.height) << c.tag;
    }
}

TEST(JQLabelHelperTest, DigitsAndIdeographsTakeTheirOwnStyle) {
    const UIFont big = UIFont::systemFontOfSize(20);
    const UIFont small = UIFont::systemFontOfSize(10);
    UILabel label;
    // Only ASCII digits: the full-width digit stays in the other style.
    setTextWithNumberFontWithNumberColorOthersFontOthersColor(label, "a1２9", big, UIColor::redColor(), small,
                                                              UIColor::blackColor());
    auto text = label.attributedText();
    ASSERT_TRUE(text);
    // One entry per character of "a1２9": the letter and the full-width digit are small, the two
    // ASCII digits big. Indexes count characters, not UTF-8 bytes.
    const std::vector<double> sizes = {10, 20, 10, 20};
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_DOUBLE_EQ(text->attributesAtIndex(i).font->pointSize(), sizes[i]) << i;
    }
    EXPECT_EQ(text->attributesAtIndex(1).foregroundColor->description(), UIColor::redColor().description());
    // The label's own font now has the size of the other style; a label left alone reads 17, as
    // the last block shows.
    EXPECT_DOUBLE_EQ(label.font().pointSize(), 10);

    // Only the unified ideographs: Chinese punctuation stays in the other font.
    UILabel chinese;
    setTextWithChineseFontOthersFont(chinese, "中a。文", big, small);
    text = chinese.attributedText();
    ASSERT_TRUE(text);
    // The two ideographs at the ends are big, the letter and the full stop between them small.
    const std::vector<double> chineseSizes = {20, 10, 10, 20};
    for (size_t i = 0; i < chineseSizes.size(); ++i) {
        EXPECT_DOUBLE_EQ(text->attributesAtIndex(i).font->pointSize(), chineseSizes[i]) << i;
    }

    // A missing style or an empty text changes nothing.
    UILabel untouched;
    // With one font missing the whole call is dropped: not even the text is set, which the empty
    // text below proves.
    setTextWithChineseFontOthersFont(untouched, "中", std::nullopt, small);
    setTextWithNumberFontWithNumberColorOthersFontOthersColor(untouched, "", big, UIColor::redColor(), small,
                                                              UIColor::blackColor());
    EXPECT_EQ(untouched.text(), "");
    EXPECT_DOUBLE_EQ(untouched.font().pointSize(), 17);
}

TEST(JQLabelHelperTest, FontsByTypeAndCardScale) {
    // Type 2 is bold and type 1 regular, while 7 gives the light weight.
    EXPECT_TRUE(UIFont_fontWithSizeFontType(14, 2).isEqual(UIFont::boldSystemFontOfSize(14)));
    EXPECT_TRUE(UIFont_fontWithSizeFontType(14, 1).isEqual(UIFont::systemFontOfSizeWeight(14, UIFontWeightRegular)));
    EXPECT_TRUE(UIFont_fontWithSizeFontType(14, 7).isEqual(UIFont::systemFontOfSizeWeight(14, UIFontWeightLight)));
    // 20 points at a card scale of 0.5 become 10. The config is shared by the whole process, so
    // the scale must go back to 1 or later tests would measure with half sizes.
    JQFConfig::sharedInstance().setCardWidthScale(0.5);
    EXPECT_DOUBLE_EQ(UIFont_jqFontWithScaledSize(20, UIFontWeightRegular).pointSize(), 10);
    JQFConfig::sharedInstance().setCardWidthScale(1);
}

}  // namespace
