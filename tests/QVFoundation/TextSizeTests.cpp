// Text measurement.
#include <gtest/gtest.h>

#include "QVFoundation/NSString+QVTextSize.h"

namespace {

TEST(QVTextSizeTest, MeasuresWithTheFontAndWrapsAtTheWidth) {
    const UIFont font = UIFont::systemFontOfSize(14);
    const std::string text = "measure this text";
    const CGFloat oneLineWidth = qv_widthWithFont(text, font, 100);
    const CGFloat oneLineHeight = qv_heightWithFont(text, font, 10000);
    ASSERT_GT(oneLineWidth, 0);
    ASSERT_GT(oneLineHeight, 0);

    // A narrower column wraps onto more lines.
    EXPECT_GT(qv_heightWithFont(text, font, oneLineWidth / 2), oneLineHeight * 1.5);
    // A bigger font is wider.
    EXPECT_GT(qv_widthWithFont(text, UIFont::systemFontOfSize(28), 100), oneLineWidth * 1.5);
    // The size agrees with the two one-sided measurements.
    const CGSize size = qv_sizeWithFont(text, font, CGSizeMake(10000, 10000));
    EXPECT_DOUBLE_EQ(size.width, oneLineWidth);
    EXPECT_DOUBLE_EQ(size.height, oneLineHeight);
}

TEST(QVTextSizeTest, NoFontMeasuresNothing) {
    EXPECT_EQ(qv_sizeWithFont("text", std::nullopt, CGSizeMake(100, 100)), CGSizeMake(0, 0));
    EXPECT_EQ(qv_heightWithFont("text", std::nullopt, 100), 0);
    EXPECT_EQ(qv_widthWithFont("text", std::nullopt, 100), 0);
}

}  // namespace
