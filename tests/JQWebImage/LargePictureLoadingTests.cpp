// Remote pictures whose files are small and whose bitmaps are huge: an
// 8000 x 8000 PNG, WebP or GIF shown as a 375 x 234 banner, GIFs of 1,000
// frames (40 MB of them, twenty times what one may hold) shown one and
// twelve at a time, the whole picture a browser asks
// for past the pixel budget; and the download order of prefetches and the
// picture on screen. Memory is the process's peak resident growth (the
// in-process server included) over each load.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "Graphics/ImageIO.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "WebImageTestSupport.h"
#include "support/LargePictures.h"
#include "support/PeakMemory.h"

using namespace webimagetest;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The sanitizer keeps freed blocks resident in its quarantine (256 MiB by
// default) to catch late uses: the byte copies of twelve downloads would
// count as the peak of pictures long freed. A smaller quarantine still
// catches a use soon after a free, and the peak shows what is really held.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
#endif
#endif

namespace {

// A huge picture takes seconds to decode under the sanitizers, many more on a
// machine running every test at once: the bound only catches a load that
// never ends.
constexpr double kLargeLoadBound = 120;

class LargePictureLoadingTest : public WebImageTest {
protected:
    void TearDown() override {
        WebImageTest::TearDown();
        KVSetImagePixelBudget(0);
    }
};

// The banner's pixels are what cover 375 x 234 points at scale 3 (1125 x
// 1125 of a square picture), its size in points the picture's own; the peak
// stays a few megabytes above where it was.
TEST_F(LargePictureLoadingTest, AHugePictureAsABannerIsDecodedAtTheBannersSize) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
    } cases[] = {
        {"bomb.png", kvtest::largePNG(), "image/png"},
        {"bomb.webp", kvtest::largeWebP(), "image/webp"},
        {"bomb.gif", kvtest::largeGIF(), "image/gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = publish(c.name, c.bytes, c.type);
        auto banner = std::make_shared<UIImageView>(CGRectMake(0, 0, 375, 234));
        jq_setDefault(banner);
        const kvtest::PeakMemory peak;
        auto result = load(banner, url);
        wait(result, kLargeLoadBound);
        const double grown = peak.grownMiB();
        ASSERT_TRUE(result->image) << (result->error ? result->error->code : 0);
        EXPECT_EQ(banner->image(), result->image);
        EXPECT_EQ(result->image->pixelWidth(), 1125);
        EXPECT_EQ(result->image->pixelHeight(), 1125);
        EXPECT_NEAR(result->image->size().width, 8000, 1e-6);
        const auto cg = result->image->CGImage();
        kvtest::expectLargePictureCorners(cg, 100, 1000);
        EXPECT_LT(grown, 64) << "peak grew " << grown << " MiB for a " << c.bytes.size() << "-byte file";
        std::printf("[ figure ] %s banner (%zu bytes): peak +%.1f MiB\n", c.name, c.bytes.size(), grown);
    }

    // A browser asks for the whole picture: never more than the pixel budget
    // (a picture of eight times the budget shows it as well as one of 32).
    KVSetImagePixelBudget(size_t{2} * 1024 * 1024);
    auto page = std::make_shared<UIImageView>(CGRectMake(0, 0, 375, 812));
    auto whole = load(page, publish("whole.png", kvtest::largePNG(4096, 4096), "image/png"), nullptr,
                      KVWebImageRetryFailed | KVWebImageOriginalSize);
    wait(whole, kLargeLoadBound);
    ASSERT_TRUE(whole->image);
    EXPECT_LE(size_t(whole->image->pixelWidth()) * size_t(whole->image->pixelHeight()), size_t{2} * 1024 * 1024);
    EXPECT_GE(whole->image->pixelWidth(), 1400);
}

// A camera's 8000 x 6000 progressive JPEG (its coefficients need more than
// the default budget's pixels) shows as a banner; one whose coefficients
// pass what a decode may hold fails saying so.
TEST_F(LargePictureLoadingTest, AProgressiveCameraPhotoShowsAsABannerOrSaysWhyNot) {
    auto banner = std::make_shared<UIImageView>(CGRectMake(0, 0, 375, 234));
    jq_setDefault(banner);
    auto result = load(banner, publish("camera.jpg", kvtest::progressiveJPEG(8000, 6000), "image/jpeg"));
    wait(result, kLargeLoadBound);
    ASSERT_TRUE(result->image) << (result->error ? result->error->localizedDescription() : "");
    EXPECT_EQ(banner->image(), result->image);
    EXPECT_EQ(result->image->pixelWidth(), 1125);
    EXPECT_EQ(result->image->pixelHeight(), 843);
    EXPECT_NEAR(result->image->size().width, 8000, 1e-6);
    kvtest::expectLargePictureCorners(result->image->CGImage(), 100, 800);
    std::printf("[ figure ] 8000 x 6000 progressive JPEG as a banner: %d x %d\n", result->image->pixelWidth(),
                result->image->pixelHeight());

    // Under a small budget (8 MiB held), 4:4:4 coefficients of 1800 x 1200
    // (13 MB) are past it.
    KVSetImagePixelBudget(size_t{1} << 20);
    auto other = newView();
    auto refused = load(other, publish("full-chroma.jpg", kvtest::progressiveJPEG(1800, 1200, true), "image/jpeg"));
    wait(refused, kLargeLoadBound);
    EXPECT_FALSE(refused->image);
    ASSERT_TRUE(refused->error);
    EXPECT_EQ(refused->error->code, KVWebImageErrorBadImageData);
    EXPECT_EQ(refused->error->localizedDescription(),
              "Downloaded image decode failed: A progressive JPEG of 1800 x 1200 pixels needs 12 MiB held at once, "
              "more than the 8 MiB a decode may hold");
}

// A GIF of 1,000 frames of 100 x 100, and twelve of them side by side: every
// frame can be shown, a few are held at a time, and the peak stays small.
TEST_F(LargePictureLoadingTest, LongAnimationsDecodeTheirFramesAsTheyAreShown) {
    const std::string frames = kvtest::largeGIF(100, 100, 1000);
    std::printf("[ figure ] the GIF of 1,000 frames: %zu bytes\n", frames.size());
    for (const size_t count : {size_t{1}, size_t{12}}) {
        SCOPED_TRACE(std::to_string(count) + " animations");
        std::vector<std::shared_ptr<UIImageView>> views;
        std::vector<std::shared_ptr<Loaded>> loads;
        const kvtest::PeakMemory peak;
        for (size_t i = 0; i < count; ++i) {
            views.push_back(newView());
            loads.push_back(load(
                views.back(),
                publish("frames-" + std::to_string(count) + "-" + std::to_string(i) + ".gif", frames, "image/gif")));
        }
        for (const auto& l : loads) wait(l, kLargeLoadBound);
        for (size_t i = 0; i < count; ++i) {
            const auto& image = loads[i]->image;
            ASSERT_TRUE(image);
            ASSERT_EQ(image->kvFrameCount(), 1000u);
            EXPECT_NEAR(image->duration(), 1000 * 0.04, 1e-6);
            // Shown through to the end: the bands move on every frame.
            std::shared_ptr<UIImage> previous;
            for (size_t f = 0; f < 1000; f += (f < 8 ? 1 : 197)) {
                const auto frame = image->kvFrameAtIndex(f);
                ASSERT_TRUE(frame) << "frame " << f;
                if (previous) EXPECT_NE(frame->CGImage()->pixelAt(50, 10), previous->CGImage()->pixelAt(50, 10)) << f;
                previous = f < 8 ? frame : nullptr;
            }
            ASSERT_TRUE(image->kvFrameAtIndex(999));
            EXPECT_LE(image->kvDecodedFrames()->heldBytes(), KVAnimatedFrames::kHeldBytes);
            // The view shows the frame of the moment.
            if (i == 0) EXPECT_TRUE(views[i]->kvDisplayedImage());
        }
        const double grown = peak.grownMiB();
        EXPECT_LT(grown, 64) << "peak grew " << grown << " MiB";
        std::printf("[ figure ] %zu GIF(s) of 1,000 frames of 100 x 100: peak +%.1f MiB\n", count, grown);
    }
}

// With one download at a time, prefetches queued first wait for a picture
// on screen asked for after them: it starts as soon as the running one ends.
TEST_F(LargePictureLoadingTest, APictureOnScreenDownloadsBeforeWaitingPrefetches) {
    auto downloader = KVImageDownloader::sharedDownloader();
    struct Restore {
        std::shared_ptr<KVImageDownloader> d;
        ~Restore() { d->setMaxConcurrentDownloads(KVImageDownloader::kDefaultMaxConcurrentDownloads); }
    } restore{downloader};
    downloader->setMaxConcurrentDownloads(1);

    HeldAnswer held;
    auto order = std::make_shared<std::vector<std::string>>();
    auto orderMutex = std::make_shared<std::mutex>();
    const auto route = [&](const std::string& name, bool hold) {
        const std::string path = "/qv-backend/images/" + name;
        server().route(KVServerHost::CDN, "GET", path,
                       [=, wait = held.waiter(), bytes = imagetest::png(8, 8)](const KVServerRequest&) {
                           {
                               std::lock_guard lock(*orderMutex);
                               order->push_back(name);
                           }
                           if (hold) wait();
                           KVServerResponse response;
                           response.body = bytes;
                           response.contentType = "image/png";
                           return response;
                       });
        return server().baseURL(KVServerHost::CDN) + path;
    };
    const std::string running = route("prefetch-1.png", true), waiting = route("prefetch-2.png", false),
                      shown = route("page.png", false);
    auto manager = KVWebImageManager::sharedManager();
    int prefetched = 0;
    const auto prefetch = [&](const std::string& url) {
        return manager->loadImageWithURL(
            NSURL::URLWithString(url), KVWebImageRetryFailed | KVWebImageLowPriority, nullptr,
            [&prefetched](const std::shared_ptr<UIImage>&, const std::optional<NSData>&, const NSErrorPtr&,
                          KVImageCacheType, bool, const std::shared_ptr<NSURL>&) { ++prefetched; });
    };
    auto first = prefetch(running);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            std::lock_guard lock(*orderMutex);
            return !order->empty();
        },
        15));
    auto second = prefetch(waiting);
    auto view = newView();
    auto page = load(view, shown);
    // Both wait behind the held answer (each reaches the downloader after its
    // disk look-up); nothing else has reached the server.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return downloader->waitingDownloadCount() == 2; }, 15));
    {
        std::lock_guard lock(*orderMutex);
        EXPECT_EQ(*order, std::vector<std::string>{"prefetch-1.png"});
    }
    held.release();
    wait(page, kLargeLoadBound);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return prefetched == 2; }, 15));
    ASSERT_TRUE(page->image);
    std::lock_guard lock(*orderMutex);
    EXPECT_EQ(*order, (std::vector<std::string>{"prefetch-1.png", "page.png", "prefetch-2.png"}));
}

}  // namespace
