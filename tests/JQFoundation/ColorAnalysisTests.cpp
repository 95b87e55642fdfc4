/*
 * Tests three ways of reading colour from an image: the average, a single pixel and the ranked
 * list of dominant colours with their shares. The images are generated from coordinates, so every
 * expected colour and share can be worked out from pixel counts. The dominant colour tests vary
 * the detail, which sets both the sampling grid and the tolerance within which colours merge, and
 * check that the high and low used colours match the ends of the list. Images without a bitmap go
 * through all three to pin down the empty answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "Foundation/NSLog.h"
#include "JQFoundation/UIImage+JQColorAnalysis.h"

namespace {

using jqtest::colourNear;
using jqtest::makeImage;
using jqtest::solidImage;

constexpr KVRGBA kRed{255, 0, 0, 255};
constexpr KVRGBA kBlue{0, 0, 255, 255};

// Rows 0 to split-1 in `top`, the rest in `bottom`: exactly split * 10 and
// (10 - split) * 10 pixels on the 10 x 10 grid of detail 1.
std::shared_ptr<UIImage> rows(KVRGBA top, KVRGBA bottom, size_t split) {
    return makeImage(10, 10, [=](size_t, size_t y) { return y < split ? top : bottom; });
}

// An image object that exists but holds no bitmap, as distinct from the null image pointer used
// further down.
std::shared_ptr<UIImage> imageWithoutBitmap() { return std::make_shared<UIImage>(nullptr, 1); }

TEST(AverageColour, IsTheAlphaWeightedMeanAsAStraightColour) {
    EXPECT_TRUE(colourNear(averageColor(solidImage(5, 3, {0x12, 0x80, 0xF0, 255})), 0x12 / 255.0, 0x80 / 255.0,
                           0xF0 / 255.0, 1));
    EXPECT_TRUE(colourNear(averageColor(rows(kRed, kBlue, 5)), 0.5, 0, 0.5, 1));
    EXPECT_TRUE(colourNear(averageColor(solidImage(4, 4, {0, 0, 0, 0})), 0, 0, 0, 0));
    EXPECT_TRUE(colourNear(averageColor(imageWithoutBitmap()), 0, 0, 0, 0));
    // Translucent pixels keep their colour; only the alpha averages down.
    EXPECT_TRUE(colourNear(averageColor(solidImage(3, 3, {255, 0, 0, 102})), 1, 0, 0, 0.4, 0.01));
    // Half opaque red and half clear: weighting by alpha keeps red at 1 and halves only the alpha.
    // A plain mean of the channels would give red 0.5.
    EXPECT_TRUE(colourNear(averageColor(rows(kRed, {0, 0, 0, 0}, 5)), 1, 0, 0, 0.5));
}

TEST(PixelColour, ReadsTheRoundedPixelAndLogsIt) {
    const auto image = makeImage(3, 2, [](size_t x, size_t y) {
        // Red encodes x and green encodes y in steps of 100, so a colour read back names the pixel
        // it came from.
        return KVRGBA{static_cast<uint8_t>(x * 100), static_cast<uint8_t>(y * 100), 7, 255};
    });
    std::vector<std::string> lines;
    const KVLogSink previous = KVSetLogSink([&](const std::string& line) { lines.push_back(line); });

    const auto topLeft = getPixelColorAtLocation(image, CGPointMake(0, 0));
    const auto rounded = getPixelColorAtLocation(image, CGPointMake(1.5, 0.6));  // halves round up: (2, 1)
    const auto outside = getPixelColorAtLocation(image, CGPointMake(3, 0));
    // -0.7 rounds to -1 and falls outside; cutting off the fraction would give 0 and wrongly hit
    // the first pixel.
    const auto negative = getPixelColorAtLocation(image, CGPointMake(-0.7, 0));
    // The old sink goes back before the assertions, because an early return from ASSERT would
    // otherwise leave a sink that refers to the destroyed vector.
    KVSetLogSink(previous);

    ASSERT_TRUE(topLeft);
    EXPECT_TRUE(colourNear(*topLeft, 0, 0, 7 / 255.0, 1));
    ASSERT_TRUE(rounded);
    EXPECT_TRUE(colourNear(*rounded, 200 / 255.0, 100 / 255.0, 7 / 255.0, 1));
    EXPECT_EQ(outside, std::nullopt);
    EXPECT_EQ(negative, std::nullopt);
    // Four reads but two lines: the points outside the image log nothing.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "offset: 0 colors: RGB A 0 0 7  255");
    // Pixel (2, 1) in a row of three pixels of four bytes each: 4 * (1 * 3 + 2) = 20.
    EXPECT_EQ(lines[1], "offset: 20 colors: RGB A 200 100 7  255");

    EXPECT_EQ(getPixelColorAtLocation(imageWithoutBitmap(), CGPointMake(0, 0)), std::nullopt);
    // A translucent pixel answers its own colour, not a darkened one.
    const auto translucent = getPixelColorAtLocation(solidImage(1, 1, {255, 0, 0, 102}), CGPointMake(0, 0));
    ASSERT_TRUE(translucent);
    EXPECT_TRUE(colourNear(*translucent, 1, 0, 0, 0.4, 0.01));
}

TEST(DominantColours, OneColourHasTheWholeShareAtEveryDetail) {
    const auto image = solidImage(30, 30, {100, 150, 200, 255});
    // 7 lies beyond the finest detail of 2 and must still give a usable answer.
    for (int detail : {0, 1, 2, 7}) {
        SCOPED_TRACE(detail);
        const JQColorShares shares = mainColoursOfDetail(image, detail);
        ASSERT_EQ(shares.size(), 1u);
        EXPECT_FLOAT_EQ(shares[0].second, 1.0f);
        EXPECT_TRUE(colourNear(shares[0].first, 100 / 255.0, 150 / 255.0, 200 / 255.0, 1));
    }
    EXPECT_TRUE(colourNear(jq_highUsedColor(image), 100 / 255.0, 150 / 255.0, 200 / 255.0, 1));
    EXPECT_TRUE(colourNear(jq_lowUsedColor(image), 100 / 255.0, 150 / 255.0, 200 / 255.0, 1));
}

TEST(DominantColours, DistantColoursShareByVotes) {
    // 70 red and 30 blue pixels; each casts the same number of votes for
    // its own colour, so the shares are the pixel shares.
    const auto image = rows(kRed, kBlue, 7);
    const JQColorShares shares = mainColoursOfDetail(image, 1);
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_TRUE(colourNear(shares[0].first, 1, 0, 0, 1));
    EXPECT_FLOAT_EQ(shares[0].second, 0.7f);
    EXPECT_TRUE(colourNear(shares[1].first, 0, 0, 1, 1));
    EXPECT_FLOAT_EQ(shares[1].second, 0.3f);
    // The list runs from the largest share to the smallest, so its first and last entries are the
    // high and low used colours.
    EXPECT_EQ(jq_highUsedColor(image), shares[0].first);
    EXPECT_EQ(jq_lowUsedColor(image), shares[1].first);
}

TEST(DominantColours, ColoursWithinTheToleranceMerge) {
    // Detail 1 merges colours whose channels all differ by at most 60.
    const JQColorShares merged = mainColoursOfDetail(rows({200, 0, 0, 255}, {230, 30, 50, 255}, 6), 1);
    // The channels differ by 30, 30 and 50, all within 60, so one entry remains.
    ASSERT_EQ(merged.size(), 1u);
    // The merged entry keeps the colour of the larger part, 60 of the 100 pixels, and is not a
    // blend of the two.
    EXPECT_TRUE(colourNear(merged[0].first, 200 / 255.0, 0, 0, 1));
    EXPECT_FLOAT_EQ(merged[0].second, 1.0f);

    const JQColorShares apart = mainColoursOfDetail(rows({100, 100, 100, 255}, {161, 100, 100, 255}, 6), 1);
    // 161 - 100 = 61 is just past the tolerance, and one channel is enough to keep the colours
    // apart.
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_TRUE(colourNear(apart[0].first, 100 / 255.0, 100 / 255.0, 100 / 255.0, 1));
    EXPECT_TRUE(colourNear(apart[1].first, 161 / 255.0, 100 / 255.0, 100 / 255.0, 1));
    // Only the order and the total are pinned here, not how the votes divide between the two.
    EXPECT_FLOAT_EQ(apart[0].second + apart[1].second, 1.0f);
}

TEST(DominantColours, TransparencyReadsAsBlackAndMissingBitmapsAsClear) {
    const JQColorShares shares = mainColoursOfDetail(solidImage(10, 10, {255, 255, 255, 0}), 1);
    ASSERT_EQ(shares.size(), 1u);
    // Fully transparent white comes out as opaque black: with alpha 0 its premultiplied channels
    // are all zero.
    EXPECT_TRUE(colourNear(shares[0].first, 0, 0, 0, 1));

    EXPECT_TRUE(mainColoursOfDetail(imageWithoutBitmap(), 1).empty());
    // With no shares to pick from, both functions answer the clear colour, for an empty image as
    // for a null one.
    EXPECT_EQ(jq_highUsedColor(imageWithoutBitmap()), UIColor::clearColor());
    EXPECT_EQ(jq_lowUsedColor(nullptr), UIColor::clearColor());
}

TEST(DominantColours, FinestDetailSeparatesCloseColours) {
    // Four blocks on the 100 x 100 grid of detail 2, 30 apart in one channel:
    // beyond its tolerance of 20, so all four are kept, by size.
    const auto image = makeImage(100, 100, [](size_t x, size_t y) {
        // The column adds 1 and the row adds 2, so the blocks get steps 0, 30, 60 and 90 and reds
        // 60, 90, 120 and 150. The cuts at x = 60 and y = 70 give 60 * 70 = 4200 pixels down to 40
        // * 30 = 1200, all different, which makes the order certain.
        const auto step = static_cast<uint8_t>(30 * ((x < 60 ? 0 : 1) + (y < 70 ? 0 : 2)));
        return KVRGBA{static_cast<uint8_t>(60 + step), 120, 180, 255};
    });
    const JQColorShares shares = mainColoursOfDetail(image, 2);
    ASSERT_EQ(shares.size(), 4u);
    const int reds[] = {60, 90, 120, 150};         // blocks of 4200, 2800, 1800 and 1200 pixels
    const float pixels[] = {4200, 2800, 1800, 1200};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(colourNear(shares[i].first, reds[i] / 255.0, 120 / 255.0, 180 / 255.0, 1)) << i;
        EXPECT_NEAR(shares[i].second, pixels[i] / 10000, 1e-6) << i;
    }
}

}  // namespace
