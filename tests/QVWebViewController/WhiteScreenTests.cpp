// The white-page decision: pixels counted on the shrunk snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "Graphics/CGImage.h"
#include "QVWebViewController/QVWebWSD.h"

namespace {

// A width x height picture, white except its first `coloured` pixels.
std::shared_ptr<UIImage> picture(size_t width, size_t height, size_t coloured) {
    std::vector<uint8_t> rgba(width * height * 4, 255);
    for (size_t i = 0; i < coloured; ++i) {
        rgba[i * 4 + 0] = 10;
        rgba[i * 4 + 1] = 20;
    }
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(width, height, rgba.data()), 1);
}

TEST(QVWebWSDTest, MoreThanNinetyFivePercentWhiteIsWhite) {
    struct Case {
        size_t coloured;  // of 100 pixels
        bool white;
    };
    for (const Case& c : {Case{0, true}, Case{4, true}, Case{5, false}, Case{6, false}, Case{100, false}}) {
        SCOPED_TRACE(c.coloured);
        EXPECT_EQ(QVWebWSD::searchEveryPixel(picture(10, 10, c.coloured)), c.white);
    }
    EXPECT_FALSE(QVWebWSD::searchEveryPixel(nullptr));
}

TEST(QVWebWSDTest, ScalingKeepsAFifthOfEachSide) {
    const auto scaled = QVWebWSD::scaleImage(picture(375, 768, 0));
    ASSERT_TRUE(scaled);
    EXPECT_DOUBLE_EQ(scaled->size().width, 75);
    EXPECT_DOUBLE_EQ(scaled->size().height, 153);
    EXPECT_TRUE(QVWebWSD::searchEveryPixel(scaled));
    EXPECT_FALSE(QVWebWSD::scaleImage(picture(4, 4, 0)));  // nothing left to draw
}

}  // namespace
