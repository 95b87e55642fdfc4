// Text measurement helpers.
#include <gtest/gtest.h>

#include "JQFoundation/NSString+JQTextSize.h"

namespace {

TEST(JQTextSizeTest, OneLineSizeGrowsWithTextAndFont) {
    const UIFont font = UIFont::systemFontOfSize(14);
    const CGSize shortSize = stringSizeWithFont("abc", font);
    const CGSize longSize = stringSizeWithFont("abcabcabc", font);
    EXPECT_GT(shortSize.width, 0);
    EXPECT_GT(longSize.width, shortSize.width * 2);
    EXPECT_DOUBLE_EQ(longSize.height, shortSize.height);  // one line however long
    EXPECT_GT(stringSizeWithFont("abc", UIFont::systemFontOfSize(28)).height, shortSize.height);
}

TEST(JQTextSizeTest, TwoLinesOnlyWhenTheTextWraps) {
    const UIFont font = UIFont::systemFontOfSize(14);
    const std::string text = "a text that needs some room";
    const CGFloat oneLine = stringSizeWithFont(text, font).width;
    EXPECT_FALSE(isTwoLineWithFont(text, font, oneLine + 10));
    EXPECT_TRUE(isTwoLineWithFont(text, font, oneLine / 2));
    EXPECT_FALSE(isTwoLineWithFont("", font, 100));
}

}  // namespace
