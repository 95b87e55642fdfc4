// Image operations of the common-utility library: thumbnails and sizes read
// from files and bytes, images bounded in memory, scaling, cropping and
// solid colours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIDevice.h"
#include "LWCommonUtility/UIImage+LWUtil.h"

namespace {

// Builds an image by asking the function for the colour at each pixel. Width and height are
// pixels; the scale only changes the size in points, so 200 pixels at scale 2 are 100 points.
std::shared_ptr<UIImage> imageOf(size_t width, size_t height, const std::function<KVRGBA(size_t, size_t)>& pixel,
                                 double scale = 1) {
    std::vector<uint8_t> rgba(width * height * 4);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const KVRGBA p = pixel(x, y);
            // Rows are stored one after another without padding, four bytes per pixel: in an image
            // 400 wide, pixel (3, 2) starts at byte (2 x 400 + 3) x 4 = 3212.
            uint8_t* out = &rgba[(y * width + x) * 4];
            out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
        }
    }
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(width, height, rgba.data()), scale);
}

::testing::AssertionResult near(KVRGBA actual, KVRGBA expected, int tolerance = 2) {
    // Works on ints, so a difference may go negative before abs. The default tolerance of 2 leaves
    // room for rounding when images are resampled.
    const auto off = [&](int a, int e) { return std::abs(a - e) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a)) {
        return ::testing::AssertionFailure() << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << ","
                                             << int(actual.a);
    }
    return ::testing::AssertionSuccess();
}

// The JPEG with an EXIF block saying how the stored pixels must be turned.
NSData withExifOrientation(const NSData& jpeg, uint16_t orientation) {
    // A SHORT takes only the first two bytes of the four-byte value field, hence the two zeros
    // after the orientation.
    const std::vector<uint8_t> tiff = {'M', 'M', 0, 42, 0, 0, 0, 8,  // big-endian header, IFD at 8
                                       0, 1,                          // one entry
                                       0x01, 0x12, 0, 3, 0, 0, 0, 1,  // Orientation, SHORT, count 1
                                       static_cast<uint8_t>(orientation >> 8), static_cast<uint8_t>(orientation), 0, 0,
                                       0, 0, 0, 0};  // no next IFD
    std::vector<uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // The length field of a JPEG segment counts its own two bytes but not the marker: 6 bytes of
    // Exif prefix + 26 of TIFF + 2 = 34.
    const size_t length = app1.size() + 2;
    // The new segment goes straight after the two-byte start marker, ahead of the segments the
    // encoder wrote; the rest of the JPEG follows unchanged.
    NSData out(jpeg.begin(), jpeg.begin() + 2);  // SOI
    out.insert(out.end(), {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

class LWImageOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test programs that run side by side out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() / ("lwcu-images-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        // Done here and not at the end of a test, so a changed device profile is also undone when
        // an ASSERT ends the test early.
        KVDeviceProfile::resetCurrent();
    }
    std::string write(const std::string& name, const NSData& data) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                     static_cast<std::streamsize>(data.size()));
        return path;
    }
    std::filesystem::path dir_;
};

TEST_F(LWImageOperationTest, ThumbnailsAndSizesFromFilesAndBytes) {
    const auto image = imageOf(400, 200, [](size_t x, size_t) { return x < 200 ? KVRGBA{255, 0, 0, 255} : KVRGBA{0, 0, 255, 255}; });
    // PNG is lossless, so any colour difference found later comes from the scaling and not from
    // the encoding.
    const NSData png = *UIImagePNGRepresentation(image);
    const std::string path = write("wide.png", png);

    EXPECT_EQ(UIImage_sizeOfImageOfPath(path), CGSizeMake(400, 200));
    EXPECT_EQ(UIImage_sizeOfImageOfURL(NSURL::fileURLWithPath(path)), CGSizeMake(400, 200));
    EXPECT_EQ(UIImage_sizeOfImageOfData(png), CGSizeMake(400, 200));

    // The 100 limits the longer side: 400 x 200 shrinks by 4 to 100 x 50. Path, bytes and file URL
    // must all give the same result.
    for (const auto& thumbnail : {UIImage_thumbnailForImageOfPath(path, 100), UIImage_thumbnailForImageOfData(png, 100),
                                  UIImage_thumbnailForImageOfURL(NSURL::fileURLWithPath(path), 100)}) {
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->pixelWidth(), 100);
        EXPECT_EQ(thumbnail->pixelHeight(), 50);
        EXPECT_DOUBLE_EQ(thumbnail->scale(), 1);
        // Columns 10 and 90 correspond to about 40 and 360 in the source, well away from the
        // colour change at 200, where scaling may mix red and blue.
        EXPECT_TRUE(near(thumbnail->CGImage()->pixelAt(10, 25), {255, 0, 0, 255}));
        EXPECT_TRUE(near(thumbnail->CGImage()->pixelAt(90, 25), {0, 0, 255, 255}));
    }

    // Nothing to read, nothing to make.
    const NSData text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_EQ(UIImage_thumbnailForImageOfPath(path, 0), nullptr);
    EXPECT_EQ(UIImage_thumbnailForImageOfPath((dir_ / "missing.png").string(), 100), nullptr);
    EXPECT_EQ(UIImage_thumbnailForImageOfPath(std::nullopt, 100), nullptr);
    // A URL that does not name a file yields no thumbnail.
    EXPECT_EQ(UIImage_thumbnailForImageOfURL(NSURL::URLWithString("https://127.0.0.1/a.png"), 100), nullptr);
    EXPECT_EQ(UIImage_thumbnailForImageOfData(text, 100), nullptr);
    EXPECT_EQ(UIImage_thumbnailForImageOfData(std::nullopt, 100), nullptr);
    EXPECT_EQ(UIImage_imageFromImageSourceRef(CGImageSourceCreateWithData(png), -1), nullptr);
    // Sizes have no null value, so unreadable input is reported as CGSizeZero.
    EXPECT_EQ(UIImage_sizeOfImageOfData(text), CGSizeZero);
    EXPECT_EQ(UIImage_sizeOfImageOfPath((dir_ / "missing.png").string()), CGSizeZero);
}

TEST_F(LWImageOperationTest, TurnedPhotosReportTheirUprightSize) {
    const auto image = imageOf(60, 20, [](size_t x, size_t) { return x < 30 ? KVRGBA{255, 0, 0, 255} : KVRGBA{0, 255, 0, 255}; });
    // Orientation 6 means a quarter turn for display, so the stored 60 x 20 pixels have an upright
    // size of 20 x 60.
    const NSData jpeg = withExifOrientation(*UIImageJPEGRepresentation(image, 1), 6);
    EXPECT_EQ(UIImage_sizeOfImageOfData(jpeg), CGSizeMake(20, 60));
    // The limit applies to the upright picture: its longer side goes from 60 to 30 and the other
    // from 20 to 10.
    const auto thumbnail = UIImage_thumbnailForImageOfData(jpeg, 30);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelWidth(), 10) << "turned upright";
    EXPECT_EQ(thumbnail->pixelHeight(), 30);
    // Orientation 3 is a half turn, which leaves width and height where they are.
    EXPECT_EQ(UIImage_sizeOfImageOfData(withExifOrientation(*UIImageJPEGRepresentation(image, 1), 3)),
              CGSizeMake(60, 20));
}

TEST_F(LWImageOperationTest, ImagesBoundedInMemory) {
    const auto image = imageOf(1000, 1000, [](size_t x, size_t y) {
        // The remainder keeps the ramp within a byte; column 300, for instance, gets red 44.
        return KVRGBA{static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256), 0, 255};
    });
    const NSData png = *UIImagePNGRepresentation(image);
    const std::string path = write("big.png", png);
    // 1000 x 1000 pixels are 3906.25 KB; 400 KB allow a factor of 3.125:
    // 320 pixels a side.
    for (const auto& bounded : {UIImage_imageOfData(png, 400), UIImage_imageOfPath(path, 400)}) {
        ASSERT_TRUE(bounded);
        // Memory grows with the area, so the sides shrink by the root of the ratio: 3906.25 / 400
        // = 9.765625, whose root is 3.125.
        EXPECT_EQ(bounded->pixelWidth(), 320);
        EXPECT_EQ(bounded->pixelHeight(), 320);
    }
    // Within the limit: the whole image.
    const auto whole = UIImage_imageOfData(png, 4000);
    ASSERT_TRUE(whole);
    // 4000 KB is just above the 3906.25 KB the image needs, so nothing is scaled.
    EXPECT_EQ(whole->pixelWidth(), 1000);
    EXPECT_EQ(UIImage_imageOfPath((dir_ / "missing.png").string(), 400), nullptr);
    EXPECT_EQ(UIImage_imageOfData(std::nullopt, 400), nullptr);

    // An image in memory: 200 x 200 pixels (100 points at 2x) redrawn at
    // scale 1, shrunk by sqrt(39.0625 / 5) = 2.795 for 20 KB.
    const auto small = imageOf(200, 200, [](size_t, size_t) { return KVRGBA{0, 0, 255, 255}; }, 2);
    const auto fitted = imageOfMemorySizeLessThan(small, 20);
    ASSERT_TRUE(fitted);
    EXPECT_DOUBLE_EQ(fitted->scale(), 1);
    // The image takes 200 x 200 x 4 bytes = 156.25 KB, and 156.25 / 20 is the same ratio as
    // 39.0625 / 5. The expected side is about 71.6, so rounding either way is accepted.
    EXPECT_NEAR(fitted->size().width, 200 / std::sqrt(39.0625 / 5), 1);
    // Rounding up to 72 x 72 takes 20736 bytes, slightly over the 20480 of the limit; the extra
    // 576 bytes allow about one more pixel on each side.
    EXPECT_LE(fitted->pixelWidth() * fitted->pixelHeight() * 4, 20 * 1024 + 4 * 2 * 72);
    const auto kept = imageOfMemorySizeLessThan(small, 1000);
    // Nothing has to shrink for 1000 KB, yet the size reads 200 points where the 2x input had 100.
    EXPECT_EQ(kept->size(), CGSizeMake(200, 200));
    EXPECT_EQ(imageOfMemorySizeLessThan(nullptr, 10), nullptr);
}

TEST_F(LWImageOperationTest, ScalingAndCropping) {
    // Left half red, right half blue, 100 x 50 points at 2x.
    const auto image = imageOf(200, 100, [](size_t x, size_t) { return x < 100 ? KVRGBA{255, 0, 0, 255} : KVRGBA{0, 0, 255, 255}; }, 2);

    // The target is filled without keeping the 2:1 proportions, and 10 points become 10 pixels
    // although the source is 2x. The colours now meet at x = 5, between the two samples.
    const auto scaled = imageByScaledForSize(image, CGSizeMake(10, 10));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->pixelWidth(), 10);
    EXPECT_TRUE(near(scaled->CGImage()->pixelAt(1, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(near(scaled->CGImage()->pixelAt(8, 5), {0, 0, 255, 255}));

    // The rectangle is in points: x from 40 to 60 covers pixels 80 to 120 at 2x. The colour change
    // at pixel 100 therefore lands at 20 in the cropped image.
    const auto cropped = imageByCroppedInRect(image, CGRectMake(40, 0, 20, 10));
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->pixelWidth(), 40);
    EXPECT_EQ(cropped->pixelHeight(), 20);
    EXPECT_DOUBLE_EQ(cropped->scale(), 2);
    EXPECT_TRUE(near(cropped->CGImage()->pixelAt(5, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(near(cropped->CGImage()->pixelAt(35, 5), {0, 0, 255, 255}));
    // The rectangle starts beyond the 100-point width, so there is no overlap and no image.
    EXPECT_EQ(imageByCroppedInRect(image, CGRectMake(200, 0, 10, 10)), nullptr);

    // A square target: the image grows to the height and its middle shows.
    const auto square = imageByScalingAndCroppingForSize(image, CGSizeMake(50, 50));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->pixelWidth(), 50);
    EXPECT_TRUE(near(square->CGImage()->pixelAt(20, 25), {255, 0, 0, 255}));
    EXPECT_TRUE(near(square->CGImage()->pixelAt(30, 25), {0, 0, 255, 255}));
    // A wide target: the image grows to the width, centred vertically.
    const auto wide = imageByScalingAndCroppingForSize(image, CGSizeMake(200, 40));
    ASSERT_TRUE(wide);
    EXPECT_TRUE(near(wide->CGImage()->pixelAt(90, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(near(wide->CGImage()->pixelAt(110, 20), {0, 0, 255, 255}));
    EXPECT_TRUE(near(wide->CGImage()->pixelAt(90, 0), {255, 0, 0, 255})) << "no empty band";
}

TEST_F(LWImageOperationTest, SolidColourImages) {
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhoneX"));  // 3x
    const auto dot = UIImage_lw_imageWithColor(UIColor::redColor());
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->size(), CGSizeMake(1, 1));
    // The default size is one point, which is three pixels at 3x.
    EXPECT_EQ(dot->pixelWidth(), 3);
    const auto bar = UIImage_lw_imageWithColorPixSize(UIColor::colorWithWhite(0, 0.5), CGSizeMake(30, 3));
    ASSERT_TRUE(bar);
    // This variant takes its size in pixels, so the 3x screen does not turn 30 x 3 into 90 x 9.
    EXPECT_EQ(bar->pixelWidth(), 30);
    EXPECT_EQ(bar->pixelHeight(), 3);
    // The last pixel of the last row, so the fill has to reach the far corner. Half alpha is 127.5
    // of 255, expected as 128 within the tolerance.
    EXPECT_TRUE(near(bar->CGImage()->pixelAt(29, 2), {0, 0, 0, 128}));
    // One side of zero is enough to get no image, even with a height of 4.
    EXPECT_EQ(UIImage_lw_imageWithColorSize(UIColor::redColor(), CGSizeMake(0, 4)), nullptr);
}

}  // namespace
