// The comparison behind the reference pictures: what counts as the same
// screen, and the picture of the differences a failure leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "KVSnapshotCompare.h"

namespace {

using kvsnapshot::Picture;

Picture filled(unsigned width, unsigned height, uint8_t grey) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.assign(p.pixels() * 4, grey);
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

void paint(Picture& p, unsigned x, unsigned y, int delta) {
    for (int c = 0; c < 3; ++c) {
        uint8_t& v = p.rgba[(static_cast<size_t>(y) * p.width + x) * 4 + c];
        v = static_cast<uint8_t>(v + delta);
    }
}

TEST(SnapshotCompare, ToleranceAndAllowanceDecideAMatch) {
    // 100 x 100: one pixel in ten thousand is one pixel.
    struct Case {
        const char* what;
        int delta;           // how far the changed pixels move in each colour channel
        unsigned changed;    // how many pixels change
        size_t differing;    // pixels beyond the tolerance
        bool matches;
    } cases[] = {
        {"the same picture", 0, 0, 0, true},
        {"text shading within the tolerance", kvsnapshot::kTolerance, 400, 0, true},
        {"one pixel beyond it is allowed", kvsnapshot::kTolerance + 1, 1, 1, true},
        {"two pixels are not", kvsnapshot::kTolerance + 1, 2, 2, false},
        {"a missing icon", 120, 64, 64, false},
    };
    for (const Case& c : cases) {
        const Picture reference = filled(100, 100, 100);
        Picture actual = reference;
        for (unsigned i = 0; i < c.changed; ++i) paint(actual, i % 100, i / 100, c.delta);
        const auto result = kvsnapshot::compare(reference, actual);
        EXPECT_FALSE(result.sizeDiffers) << c.what;
        EXPECT_EQ(result.differing, c.differing) << c.what;
        EXPECT_EQ(kvsnapshot::matches(result, reference), c.matches) << c.what;
    }
}

TEST(SnapshotCompare, ASizeChangeNeverMatchesAndIsMarkedWhole) {
    const Picture reference = filled(40, 60, 200);
    const Picture taller = filled(40, 70, 200);
    const auto result = kvsnapshot::compare(reference, taller);
    EXPECT_TRUE(result.sizeDiffers);
    EXPECT_FALSE(kvsnapshot::matches(result, reference));
    EXPECT_EQ(result.differing, 40u * 10u) << "the rows only the new picture has";
    ASSERT_EQ(result.marked.width, 40u);
    ASSERT_EQ(result.marked.height, 70u);
    const auto at = [&](unsigned x, unsigned y) { return &result.marked.rgba[(y * 40u + x) * 4]; };
    EXPECT_EQ(at(5, 65)[0], 255);  // magenta where only one picture has pixels
    EXPECT_EQ(at(5, 65)[1], 0);
    EXPECT_NE(at(5, 5)[1], 0);     // grey where both agree
}

TEST(SnapshotCompare, PicturesSurviveAPNGRoundTrip) {
    Picture p = filled(7, 3, 10);
    paint(p, 6, 2, 200);
    p.rgba[3] = 128;  // a translucent pixel keeps its colour and alpha
    const auto path = (std::filesystem::temp_directory_path() / "kv-snapshot-compare-test.png").string();
    ASSERT_TRUE(kvsnapshot::writePNG(path, p));
    std::string error;
    const auto read = kvsnapshot::readPNG(path, &error);
    std::remove(path.c_str());
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->width, 7u);
    EXPECT_EQ(read->height, 3u);
    EXPECT_EQ(read->rgba, p.rgba);

    EXPECT_FALSE(kvsnapshot::readPNG("/nonexistent/picture.png", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
