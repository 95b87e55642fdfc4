// Pictures whose files are small and whose bitmaps are huge, in the photo
// library: an 8000 x 8000 PNG, WebP or GIF (64 M pixels in a few hundred
// kilobytes) asked for as a grid's tile, a grid of twelve 4000 x 4000 ones,
// twelve GIFs of 5,000 frames, a whole picture asked for past the pixel
// budget, a camera's progressive JPEG, and the files whose decoders hold the
// whole picture. Memory is the process's peak resident growth over each
// request.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Dispatch/RunLoop.h"
#include "Foundation/NSPathUtilities.h"
#include "Graphics/ImageIO.h"
#include "Media/KVPhotoDecoder.h"
#include "Media/KVPhotoLibrary.h"
#include "Media/PHAsset.h"
#include "Media/PHImageManager.h"
#include "Media/PHPhotoLibrary.h"
#include "UIKit/UIImage.h"
#include "support/LargePictures.h"
#include "support/PeakMemory.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The files, made once for the program: `side` x `side` pictures, or a GIF
// of 5,000 frames of 100 x 100 ("frames").
const std::string& bomb(const std::string& extension, size_t side = 8000) {
    static std::map<std::pair<std::string, size_t>, std::string> made;
    auto& bytes = made[{extension, side}];
    if (bytes.empty()) {
        if (extension == "png")
            bytes = kvtest::largePNG(side, side);
        else if (extension == "webp")
            bytes = kvtest::largeWebP(side, side);
        else if (extension == "gif")
            bytes = kvtest::largeGIF(side, side);
        else
            bytes = kvtest::largeGIF(100, 100, 5000);  // "frames.gif"
    }
    return bytes;
}

class LargePhotosTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        KVAppContainer::setRoot(dir_.path().string());
        roll_ = fs::path(KVPhotoLibrary::libraryPath()) / KVPhotoLibrary::kCameraRoll;
        fs::create_directories(roll_);
        PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized);
        PHImageManager::kvEmptyCache();
    }
    void TearDown() override {
        RunLoop::main().runUntil([] { return PHImageManager::kvPendingRequestCount() == 0; });
        PHPhotoLibrary::kvReset();
        KVSetImagePixelBudget(0);
    }

    void add(const std::string& name, const std::string& bytes) { kvtest::writeFile(roll_ / name, bytes); }

    std::vector<PHAssetPtr> assets() {
        std::vector<PHAssetPtr> all;
        const auto result = PHAsset::fetchAssetsWithOptions(nullptr);
        for (size_t i = 0; i < result->count(); ++i) all.push_back(result->objectAtIndex(i));
        return all;
    }

    // The final pictures of requests made all at once, as a grid makes them.
    std::vector<std::shared_ptr<UIImage>> requestAll(const std::vector<PHAssetPtr>& list, CGSize size) {
        auto pictures = std::make_shared<std::vector<std::shared_ptr<UIImage>>>(list.size());
        auto done = std::make_shared<size_t>(0);
        PHImageRequestOptions options;
        options.deliveryMode = PHImageRequestOptionsDeliveryMode::HighQualityFormat;
        for (size_t i = 0; i < list.size(); ++i) {
            PHImageManager::defaultManager()->requestImageForAsset(
                list[i], size, PHImageContentMode::AspectFill, &options,
                [pictures, done, i](const std::shared_ptr<UIImage>& image, const nlohmann::json&) {
                    (*pictures)[i] = image;
                    ++*done;
                });
        }
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return *done == list.size(); }, 120));
        return *pictures;
    }

    kvtest::TempDir dir_{"kv-large-photos"};
    fs::path roll_;
};

// A 276-pixel tile of each format: the tile, with the picture's quarters
// where they belong, for a few megabytes, never the 256 MB bitmap.
TEST_F(LargePhotosTest, ATileOfAnEightThousandSquarePictureIsMadeWithoutItsBitmap) {
    for (const char* extension : {"png", "webp", "gif"}) {
        SCOPED_TRACE(extension);
        fs::remove_all(roll_);
        fs::create_directories(roll_);
        add(std::string("bomb.") + extension, bomb(extension));
        const auto list = assets();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->pixelWidth(), 8000u);
        PHImageManager::kvEmptyCache();
        const kvtest::PeakMemory peak;
        const auto tiles = requestAll(list, CGSizeMake(276, 276));
        const double grown = peak.grownMiB();
        ASSERT_TRUE(tiles[0]);
        EXPECT_EQ(tiles[0]->pixelWidth(), 276);
        EXPECT_EQ(tiles[0]->pixelHeight(), 276);
        const auto cg = tiles[0]->CGImage();
        kvtest::expectLargePictureCorners(cg, 20, 255);
        EXPECT_LT(grown, 48) << "peak grew " << grown << " MiB for one tile";
        std::printf("[ figure ] %s tile: peak +%.1f MiB\n", extension, grown);
    }
}

// Twelve huge photos asked for at once (4000 x 4000: 732 MiB of bitmaps
// between them, one of them alone 61 MiB), and twelve GIFs of 5,000 frames:
// a grid's worth of tiles within 256 MiB above where it started.
TEST_F(LargePhotosTest, AGridOfTwelveHugePicturesStaysWithinItsBudget) {
    struct Case {
        const char* what;
        std::vector<std::string> extensions;
    } cases[] = {
        {"12 of 4000 x 4000", {"png", "webp", "gif", "png", "webp", "gif", "png", "webp", "gif", "png", "webp", "gif"}},
        {"12 GIFs of 5,000 frames", std::vector<std::string>(12, "frames")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(roll_);
        fs::create_directories(roll_);
        for (size_t i = 0; i < c.extensions.size(); ++i) {
            const std::string& e = c.extensions[i];
            add("photo-" + std::to_string(i) + "." + (e == "frames" ? "gif" : e), bomb(e, 4000));
        }
        const auto list = assets();
        ASSERT_EQ(list.size(), 12u);
        PHImageManager::kvEmptyCache();
        const kvtest::PeakMemory peak;
        const auto tiles = requestAll(list, CGSizeMake(276, 276));
        const double grown = peak.grownMiB();
        for (const auto& tile : tiles) {
            ASSERT_TRUE(tile);
            EXPECT_LE(tile->pixelWidth(), 276);
        }
        EXPECT_LT(grown, 256) << "peak grew " << grown << " MiB";
        std::printf("[ figure ] grid of %s: peak +%.1f MiB\n", c.what, grown);
    }
}

// A camera's 8000 x 6000 progressive JPEG (144 MB of coefficients, past the
// 128 MiB of the default budget's pixels) shows in the grid. (The whole
// picture of such a file, reduced to the budget, is checked at a smaller
// size under a smaller budget.)
TEST_F(LargePhotosTest, ACamerasProgressivePhotoShowsInTheGrid) {
    add("camera.jpg", kvtest::progressiveJPEG(8000, 6000));
    const auto list = assets();
    ASSERT_EQ(list.size(), 1u);
    const auto tiles = requestAll(list, CGSizeMake(276, 276));
    ASSERT_TRUE(tiles[0]);
    EXPECT_EQ(tiles[0]->pixelWidth(), 368);
    EXPECT_EQ(tiles[0]->pixelHeight(), 276);
    kvtest::expectLargePictureCorners(tiles[0]->CGImage(), 20, 255);
    std::printf("[ figure ] 8000 x 6000 progressive JPEG as a 276-point tile: %d x %d\n", tiles[0]->pixelWidth(),
                tiles[0]->pixelHeight());
}

// The whole picture, where one is asked for, is never larger than the pixel
// budget however large the file claims: it comes back reduced to fit.
TEST_F(LargePhotosTest, AWholePictureIsReducedToThePixelBudget) {
    KVSetImagePixelBudget(size_t{2} * 1024 * 1024);
    add("bomb.png", bomb("png", 4000));  // eight times the budget
    const auto list = assets();
    ASSERT_EQ(list.size(), 1u);
    const auto whole = requestAll(list, PHImageManagerMaximumSize);
    ASSERT_TRUE(whole[0]);
    EXPECT_LE(size_t(whole[0]->pixelWidth()) * size_t(whole[0]->pixelHeight()), size_t{2} * 1024 * 1024);
    EXPECT_GE(whole[0]->pixelWidth(), 1400);
    EXPECT_EQ(whole[0]->pixelWidth(), whole[0]->pixelHeight());
    kvtest::expectLargePictureCorners(whole[0]->CGImage(), 100, 1300);
}

// Files whose decoders hold the whole picture while they make a smaller one
// (a progressive JPEG's coefficients, an interlaced PNG's or a lossless
// WebP's pixels) decode reduced within the budget while what they hold fits
// twice the budget's pixels; past it the library says why. Small pictures
// under a small budget (1 Mi pixels: 8 MiB held) show the same bounds as a
// camera's 48 M pixels under the default one.
TEST(LargePhotoFiles, WholePictureCodecsDecodeWithinTheirHoldOrSayWhyNot) {
    struct Restore {
        ~Restore() { KVSetImagePixelBudget(0); }
    } restore;
    KVSetImagePixelBudget(size_t{1} << 20);
    ASSERT_EQ(KVImageCodecHoldBytes(), size_t{8} << 20);
    struct Case {
        const char* what;
        std::string bytes;
        size_t width, height;
        const char* refusal;  // nullptr: decodes
    } cases[] = {
        {"progressive JPEG 4:2:0 (6.5 MB of coefficients)", kvtest::progressiveJPEG(1800, 1200), 1800, 1200, nullptr},
        {"progressive JPEG 4:4:4 (13 MB)", kvtest::progressiveJPEG(1800, 1200, true), 1800, 1200,
         "A progressive JPEG of 1800 x 1200 pixels needs 12 MiB held at once, more than the 8 MiB a decode may hold"},
        {"interlaced PNG (7.7 MB)", kvtest::interlacedPNG(1600, 1200), 1600, 1200, nullptr},
        {"interlaced PNG (12 MB)", kvtest::interlacedPNG(2000, 1500), 2000, 1500,
         "An interlaced PNG of 2000 x 1500 pixels needs 11 MiB held at once, more than the 8 MiB a decode may hold"},
        {"lossless WebP (7.7 MB)", kvtest::losslessWebP(1600, 1200), 1600, 1200, nullptr},
        {"lossless WebP (12 MB)", kvtest::losslessWebP(2000, 1500), 2000, 1500,
         "A lossless WebP of 2000 x 1500 pixels needs 11 MiB held at once, more than the 8 MiB a decode may hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const NSData data(c.bytes.begin(), c.bytes.end());
        std::string refusal;
        const auto whole = KVPhotoDecoder::decodeData(data, 0, 0, &refusal);
        const auto tile = KVPhotoDecoder::decodeData(data, 276, 184);
        if (c.refusal) {
            EXPECT_FALSE(whole);
            EXPECT_FALSE(tile);
            EXPECT_EQ(refusal, c.refusal);
            continue;
        }
        ASSERT_TRUE(whole);
        EXPECT_TRUE(refusal.empty());
        EXPECT_LE(whole->width() * whole->height(), size_t{1} << 20);
        EXPECT_NEAR(double(whole->width()) / double(whole->height()), double(c.width) / double(c.height), 0.01);
        kvtest::expectLargePictureCorners(whole, 10, whole->height() - 10);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->width(), 276u);
        kvtest::expectLargePictureCorners(tile, 10, 170);
    }
}

}  // namespace
