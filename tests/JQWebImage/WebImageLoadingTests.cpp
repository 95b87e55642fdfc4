/*
 * Loads pictures from the in-process server into image views and buttons, then checks what each
 * view shows, which cache answered, which error came back and how often the server was asked. A
 * typical test publishes bytes under a name, passes the URL to load with a view, and waits on the
 * shared result that the completion fills in. Answers come through the main run loop, so a test
 * has to run that loop before it looks. The image cache, coder list and delegate codes outlast a
 * single load, which is why several tests clear or drain them between steps. The last tests hold
 * or drain the cache's I/O queue to fix the order of events.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

#include "Foundation/NSBundle.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQWebImage/JQLifecycleWebImage.h"
#include "JQWebImage/JQWebImageProtocolManager.h"
#include "JQWebImage/Loader/KVImageCoder.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "JQWebImage/UIButton+JQWebImage.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "LocalServer/KVBrandResourceServer.h"
#include "support/AppServerEnvironment.h"
#include "WebImageTestSupport.h"

namespace fs = std::filesystem;

using namespace webimagetest;

namespace {

// The background jq_setDefault is expected to leave on a view. The colour placeholder test checks
// the same grey as bytes, 244 in each channel.
UIColor grey244() { return UIColor::colorWithRed(244 / 255.0, 244 / 255.0, 244 / 255.0, 1); }

}  // namespace

// The view is a temporary that nothing here keeps, so it can be gone before the answer comes. The
// test therefore runs the loop until idle instead of waiting on the result, whose completion is
// expected never to run. The download itself still goes ahead, hence the one request.
TEST_F(WebImageTest, AViewThatIsGoneWhenItsLoadEndsIsLeftAlone) {
    const std::string url = publish("orphan.png", imagetest::png(8, 8), "image/png");
    auto result = load(newView(), url);
    RunLoop::main().runUntilIdle(10);
    EXPECT_FALSE(result->done);
    EXPECT_EQ(requestsFor("orphan.png"), 1u);
}

TEST_F(WebImageTest, TheFourFormatsLoadFromTheServerIntoAPresetImageView) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        // The GIF fixture has two frames; the other three are still pictures and count as one.
        size_t frames;
        // True only where the red and blue halves survive to the exact byte. JPEG is lossy, and
        // the GIF's first frame is red all over, so its right side would not be blue.
        bool exactColours;
    };
    const std::vector<Case> cases = {
        {"photo.png", imagetest::png(40, 20), "image/png", 1, true},
        {"photo.jpg", imagetest::jpeg(40, 20), "image/jpeg", 1, false},
        {"anim.gif", imagetest::animatedGif(40, 20), "image/gif", 2, false},
        {"photo.webp", imagetest::webp(40, 20), "image/webp", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = newView();
        jq_setDefault(view);
        // Checked before the load starts: the preset has to choose its mode from the view being
        // empty. Once the picture arrives the mode must change to ScaleAspectFill, which is
        // checked below.
        EXPECT_EQ(view->contentMode(), UIViewContentMode::Center) << "no image yet: the placeholder mode";
        auto result = load(view, publish(c.name, c.bytes, c.type));
        wait(result);
        ASSERT_TRUE(result->image);
        EXPECT_FALSE(result->error);
        EXPECT_EQ(result->cacheType, KVImageCacheType::None);
        EXPECT_EQ(view->image(), result->image);
        EXPECT_EQ(view->image()->pixelWidth(), 40);
        EXPECT_EQ(view->image()->pixelHeight(), 20);
        EXPECT_EQ(view->image()->kvFrameCount(), c.frames);
        EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFill);
        EXPECT_TRUE(view->clipsToBounds());
        EXPECT_EQ(view->backgroundColor(), grey244());
        if (c.exactColours) {
            // In a picture 40 wide the colours meet at x = 20, so x = 5 lies well inside the red
            // half and x = 35 well inside the blue.
            EXPECT_EQ(view->image()->CGImage()->pixelAt(5, 5), (KVRGBA{255, 0, 0, 255}));
            EXPECT_EQ(view->image()->CGImage()->pixelAt(35, 5), (KVRGBA{0, 0, 255, 255}));
        }
    }
    EXPECT_TRUE(delegate->codes.empty());
}

TEST_F(WebImageTest, RepeatLoadsComeFromMemoryThenFromDiskWithinTheLaunchLimits) {
    auto cache = KVWebImageManager::sharedManager()->imageCache();
    // The limits are 30 MiB of decoded pictures in memory (30 x 1024 x 1024) and 512 MiB of files
    // on disk.
    EXPECT_EQ(cache->maxMemoryCost(), 31457280u);
    EXPECT_EQ(cache->maxDiskSize(), 536870912u);

    const std::string url = publish("cached.png", imagetest::png(30, 30), "image/png");
    // Views stay alive until their loads end: a view that is gone is left alone.
    auto firstView = newView(), secondView = newView();
    auto first = load(firstView, url);
    wait(first);
    ASSERT_TRUE(first->image);
    EXPECT_EQ(first->cacheType, KVImageCacheType::None);
    // Cost is counted in bitmap bytes, four a pixel: 30 x 30 x 4 = 3600, not the size of the PNG.
    // The equality also needs this to be the only picture in the memory cache.
    EXPECT_EQ(cache->totalMemoryCost(), 30u * 30u * 4u);
    // The file is written on the cache's I/O queue. Running the loop lets pending work finish, and
    // the empty synchronous block then returns only after the blocks queued before it, so the file
    // can be looked for without a race.
    RunLoop::main().runUntilIdle(5);
    dispatch_sync(cache->ioQueue(), [] {});
    EXPECT_TRUE(fs::exists(cache->cachePathForKey(url)));

    auto second = load(secondView, url);
    wait(second);
    EXPECT_EQ(second->cacheType, KVImageCacheType::Memory);
    // A memory hit hands back the very same image object, not a second decode of the same bytes.
    EXPECT_EQ(second->image, first->image);

    // Only the memory copy goes; the file stays, so the third load has to read and decode it. The
    // request count at the end shows that neither repeat went back to the server.
    cache->clearMemory();
    auto view = newView();
    auto third = load(view, url);
    wait(third);
    EXPECT_EQ(third->cacheType, KVImageCacheType::Disk);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 30);
    EXPECT_EQ(requestsFor("cached.png"), 1u);
}

TEST_F(WebImageTest, WebPDecodesOnlyOnceTheLaunchModuleAddedItsCoder) {
    const std::string url = publish("late.webp", imagetest::webp(10, 10), "image/webp");
    auto coders = KVImageCodersManager::sharedManager();
    // Without this coder the bytes still arrive but nothing can decode them, so the load ends with
    // a bad-data error and not a download status error.
    coders->removeCoder(KVImageWebPCoder::sharedCoder());
    auto view = newView();
    jq_setDefault(view);
    auto result = load(view, url);
    wait(result);
    EXPECT_FALSE(result->image);
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->code, KVWebImageErrorBadImageData);

    // Runs the launch step by hand, which puts the WebP coder back in the shared list. The same
    // URL and view then succeed, so the coder was all that was missing.
    std::make_shared<JQLifecycleWebImage>()->applicationWillFinishLaunchingWithOptions(nullptr, {});
    result = load(view, url);  // the helpers' default options retry failed URLs
    wait(result);
    ASSERT_TRUE(result->image);
    EXPECT_EQ(view->image(), result->image);
}

TEST_F(WebImageTest, WhenALoadEndsTheViewShowsWhatItsPresetSays) {
    const std::string good = publish("good.png", imagetest::png(8, 8), "image/png");
    // Nothing is published at this path, so loads of it fail.
    const std::string missing = server().baseURL(KVServerHost::CDN) + "/qv-backend/images/missing.png";
    const auto watermark = UIImage_jq_imageNamed("common_watermark", "JQWebImage");
    ASSERT_TRUE(watermark);
    const auto placeholder = imageWithColor(UIColor::colorWithRed(0, 1, 0, 1));
    const auto custom = imageWithColor(UIColor::colorWithRed(1, 0, 1, 1));
    // One row for each pairing of preset and outcome. The preset runs on a fresh view before the
    // load, and shown, mode and reported are what must hold once the load has ended. With no
    // preset, for example, a failed load keeps its placeholder and the view's ScaleToFill, while
    // jq_setDefault swaps in the watermark, centred.
    struct Case {
        const char* what;
        std::function<void(const std::shared_ptr<UIImageView>&)> preset;
        std::string url;
        std::shared_ptr<UIImage> placeholder;
        std::shared_ptr<UIImage> shown;  // nullptr: the loaded image
        UIViewContentMode mode;
        bool reported;
    };
    auto none = [](const std::shared_ptr<UIImageView>&) {};
    const std::vector<Case> cases = {
        {"default, loaded", jq_setDefault, good, nullptr, nullptr, UIViewContentMode::ScaleAspectFill, false},
        {"default, failed", jq_setDefault, missing, nullptr, watermark, UIViewContentMode::Center, true},
        {"no preset, loaded", none, good, placeholder, nullptr, UIViewContentMode::ScaleToFill, false},
        {"no preset, failed", none, missing, placeholder, placeholder, UIViewContentMode::ScaleToFill, true},
        {"no preset, not a URL", none, "http://[not a url", placeholder, placeholder, UIViewContentMode::ScaleToFill,
         true},
        {"own error image, failed", [&](const auto& v) { jq_setDefaultWithErrorImage(v, custom); }, missing, nullptr,
         custom, UIViewContentMode::ScaleAspectFill, true},
        {"without error image, failed", jq_setDefaultWithoutErrorImage, missing, placeholder, placeholder,
         UIViewContentMode::Center, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The delegate collects codes across loads, so without this a failure in one row would be
        // counted in the next.
        delegate->codes.clear();
        auto view = newView();
        c.preset(view);
        auto result = load(view, c.url, c.placeholder);
        wait(result);
        // Rows that name a picture are the failing ones, so an error is required there. A
        // cancelled load also ends with an error and could leave the same placeholder showing, so
        // that code is ruled out.
        if (c.shown) {
            ASSERT_TRUE(view->image());
            // Bundle images are read anew each time: the same file is the same image.
            if (c.shown->path().empty()) EXPECT_EQ(view->image(), c.shown);
            else EXPECT_EQ(view->image()->path(), c.shown->path());
            ASSERT_TRUE(result->error);
            EXPECT_NE(result->error->code, KVWebImageErrorCancelled);
        } else {
            ASSERT_TRUE(result->image);
            EXPECT_EQ(view->image(), result->image);
        }
        EXPECT_EQ(view->contentMode(), c.mode);
        EXPECT_EQ(delegate->codes.size(), c.reported ? 1u : 0u);
    }
}

TEST_F(WebImageTest, ALoadCancelledByTheNextOneChangesNothingAndIsNotReported) {
    // The slow image is answered only once the test lets it: the first load
    // is surely still in flight when the second one replaces it.
    const std::string slow = publish("slow.png", imagetest::png(8, 8), "image/png");
    HeldAnswer held;
    // Takes over the path published above with an answer that blocks until released. The handler
    // holds its own copies of the waiter and the bytes.
    server().route(KVServerHost::CDN, "GET", "/qv-backend/images/slow.png",
                   [wait = held.waiter(), bytes = imagetest::png(8, 8)](const KVServerRequest&) {
                       wait();
                       KVServerResponse response;
                       response.body = bytes;
                       response.contentType = "image/png";
                       return response;
                   });
    const std::string fast = publish("fast.png", imagetest::png(16, 16), "image/png");

    auto view = newView();
    jq_setDefault(view);
    auto first = load(view, slow);
    // Starting a second load on the same view cancels the first. The first then ends with the
    // cancelled code while its answer is still held at the server, so waiting for it does not
    // hang.
    auto second = load(view, fast);
    wait(first);
    wait(second);
    ASSERT_TRUE(first->error);
    EXPECT_EQ(first->error->code, KVWebImageErrorCancelled);
    EXPECT_FALSE(first->image);
    ASSERT_TRUE(second->image);
    EXPECT_EQ(view->image(), second->image);
    EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFill);
    // Past the slow answer, still the second image: once it is released, a
    // transfer of it still in flight is an activity the loop waits for.
    held.release();
    ASSERT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(view->image(), second->image);
    // A cancelled load carries an error yet must not reach the delegate, unlike the failures in
    // the preset table.
    EXPECT_TRUE(delegate->codes.empty());
}

TEST_F(WebImageTest, ColourPlaceholdersShowAtOnce) {
    auto view = newView();
    jq_setDefaultWithGrayPlaceHolder(view);
    ASSERT_TRUE(view->image());
    // The placeholder is a single pixel of the colour, which the view's content mode stretches to
    // fill it.
    EXPECT_EQ(view->image()->size(), CGSizeMake(1, 1));
    EXPECT_EQ(view->image()->CGImage()->pixelAt(0, 0), (KVRGBA{244, 244, 244, 255}));
    EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFill) << "it shows an image now: the normal mode";
    EXPECT_EQ(jq_placeholderContentMode(view), 0);
    // Here the grey comes from the placeholder picture, so the background is left clear, where
    // jq_setDefault paints it grey.
    EXPECT_EQ(view->backgroundColor(), UIColor::clearColor());

    auto shown = newView();
    const auto own = imageWithColor(UIColor::whiteColor());
    shown->setImage(own);
    jq_setDefaultWithPlaceHolderColor(shown, UIColor::colorWithRed(1, 0, 0, 1));
    EXPECT_EQ(shown->image(), own) << "a view with an image keeps it";
    EXPECT_EQ(shown->contentMode(), UIViewContentMode::ScaleAspectFill);
}

TEST_F(WebImageTest, AFailedURLIsNotAskedAgainUnlessRetryIsAsked) {
    const std::string missing = server().baseURL(KVServerHost::CDN) + "/qv-backend/images/gone.png";
    auto view = newView();
    // Two loads with no options, each waited for so that neither cancels the other. The first asks
    // the server and fails; the second fails from the memory of that failure, so the count stays
    // at one.
    for (KVWebImageOptions options : {0ul, 0ul}) wait(load(view, missing, nullptr, options));
    EXPECT_EQ(requestsFor("gone.png"), 1u);
    // Option 1 asks for a retry, so the remembered failure is passed over and the server sees a
    // second request.
    auto retried = load(view, missing, nullptr, 1);
    wait(retried);
    EXPECT_EQ(requestsFor("gone.png"), 2u);
    ASSERT_TRUE(retried->error);
    EXPECT_EQ(retried->error->code, KVWebImageErrorInvalidDownloadStatusCode);
}

// All three loads run at once on one button. Unlike two loads on one image view, they must not
// cancel each other, because each belongs to a different state or to the background. The widths
// 12, 14 and 16 differ so that a picture landing in the wrong slot shows up.
TEST_F(WebImageTest, ButtonsLoadTheImageOfEachStateOnItsOwn) {
    const std::string normal = publish("normal.png", imagetest::png(12, 12), "image/png");
    const std::string pressed = publish("pressed.webp", imagetest::webp(14, 14), "image/webp");
    const std::string background = publish("background.jpg", imagetest::jpeg(16, 8), "image/jpeg");
    auto button = std::make_shared<UIButton>();
    const auto placeholder = imageWithColor(UIColor::whiteColor());
    int done = 0;
    auto count = [&](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error, KVImageCacheType,
                     const std::shared_ptr<NSURL>&) {
        EXPECT_TRUE(image);
        EXPECT_FALSE(error);
        ++done;
    };
    jq_setImageWithURL(button, normal, UIControlStateNormal, placeholder, count);
    EXPECT_EQ(button->imageForState(UIControlStateNormal), placeholder) << "the placeholder shows at once";
    jq_setImageWithURL(button, pressed, UIControlStateHighlighted, count);
    jq_setBackgroundImageWithURL(button, background, UIControlStateNormal, count);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done == 3; }, 15));
    ASSERT_TRUE(button->imageForState(UIControlStateNormal));
    EXPECT_EQ(button->imageForState(UIControlStateNormal)->pixelWidth(), 12);
    ASSERT_TRUE(button->imageForState(UIControlStateHighlighted));
    EXPECT_EQ(button->imageForState(UIControlStateHighlighted)->pixelWidth(), 14);
    ASSERT_TRUE(button->backgroundImageForState(UIControlStateNormal));
    EXPECT_EQ(button->backgroundImageForState(UIControlStateNormal)->pixelWidth(), 16);
}

// imageScaledToSize reduces upright still pictures straight from their bitmap
// and draws the others; either way the result is the picture drawn into a
// bitmap of that size, upright, at the screen's scale.
TEST(WebImageScaling, AScaledPictureIsTheDrawnPicture) {
    const double scale = UIScreen::mainScreen()->scale();
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) rgba.insert(rgba.end(), {uint8_t(x < 12 ? 255 : 0), 0, uint8_t(x < 12 ? 0 : 255), 255});
    const auto bitmap = CGImage::createWithRGBA(24, 12, rgba.data(), 0, true);
    // Up takes the direct reduction and Right the drawing path, so both ways are held against the
    // same reference.
    for (auto orientation : {UIImageOrientationUp, UIImageOrientationRight}) {
        const auto image = UIImage::imageWithCGImage(bitmap, 1, orientation);
        // Half the picture in pixels, given in points. At a screen scale of 3, the upright 24 x 12
        // picture gives 4 x 2 points, which is 12 x 6 pixels; turned right it measures 12 x 24 and
        // gives 6 x 12 pixels.
        const CGSize size = CGSizeMake(image->size().width / 2 / scale, image->size().height / 2 / scale);
        const auto scaled = imageScaledToSize(image, size);
        UIGraphicsBeginImageContextWithOptions(size, false, scale);
        image->drawInRect(CGRectMake(0, 0, size.width, size.height));
        // The picture has to be taken before the context ends, since there is no current context
        // afterwards.
        const auto drawn = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(scaled && drawn);
        EXPECT_EQ(scaled->scale(), scale);
        ASSERT_EQ(scaled->pixelWidth(), drawn->pixelWidth()) << orientation;
        ASSERT_EQ(scaled->pixelHeight(), drawn->pixelHeight()) << orientation;
        // Away from the colour border the two agree exactly.
        for (auto [x, y] : {std::pair{1, 1}, std::pair{scaled->pixelWidth() - 2, scaled->pixelHeight() - 2}})
            EXPECT_EQ(scaled->CGImage()->pixelAt(x, y), drawn->CGImage()->pixelAt(x, y)) << orientation << " " << x;
    }
}

// A manager made for one screen can be let go while its disk look-up still
// waits on the cache's queue: the look-up and the download after it carry on
// and report, and nothing reads the gone manager.
TEST_F(WebImageTest, ALoadOutlivesTheManagerThatStartedIt) {
    const std::string url = publish("orphan.png", imagetest::png(12, 12), "image/png");
    // A cache of its own, so that blocking its queue holds back this look-up and not those of the
    // shared manager.
    auto cache = std::make_shared<KVImageCache>();
    auto manager = std::make_shared<KVWebImageManager>(cache, KVImageDownloader::sharedDownloader());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    dispatch_async(cache->ioQueue(), [released] { released.wait(); });  // holds the look-up back

    auto result = std::make_shared<Loaded>();
    // The caller keeps the operation, as a view does.
    const auto operation = manager->loadImageWithURL(NSURL::URLWithString(url), 0, nullptr,
                              [result](const std::shared_ptr<UIImage>& image, const std::optional<NSData>&,
                                       const NSErrorPtr& error, KVImageCacheType type, bool, const std::shared_ptr<NSURL>&) {
                                  result->done = true;
                                  result->image = image;
                                  result->error = error;
                                  result->cacheType = type;
                              });
    // The order matters: the manager goes while the look-up is still stuck behind the held block,
    // and only then is the queue let go. Released first, the look-up might finish while the
    // manager was still there, and the test would prove nothing.
    manager.reset();
    release.set_value();
    wait(result);
    ASSERT_TRUE(result->image) << (result->error ? result->error->localizedDescription() : "no error");
    EXPECT_EQ(result->image->pixelWidth(), 12);
    EXPECT_EQ(requestsFor("orphan.png"), 1u);
}

// A reused view asks for another picture while the answer for its first one
// is already on its way to the main queue (read from disk): that late answer
// must not replace the picture the view now shows.
TEST_F(WebImageTest, ALateAnswerForAReplacedLoadLeavesTheNewPicture) {
    auto cache = KVWebImageManager::sharedManager()->imageCache();
    const std::string first = publish("reused-first.png", imagetest::png(20, 20), "image/png");
    const std::string second = publish("reused-second.png", imagetest::png(30, 30), "image/png");
    auto warm = newView();
    // Puts both pictures on disk. Each load is waited for before the next, since they share a view
    // and would otherwise cancel one another.
    for (const auto& url : {first, second}) {
        auto loaded = load(warm, url);
        wait(loaded);
        ASSERT_TRUE(loaded->image) << url;
    }
    RunLoop::main().runUntilIdle(5);
    dispatch_sync(cache->ioQueue(), [] {});
    cache->clearMemory();
    // After the clear, only the second picture returns to memory. The first is left on disk alone,
    // so one load below must go through the I/O queue and the other can be answered on the spot.
    auto again = load(warm, second);  // the second picture back in memory
    wait(again);
    ASSERT_EQ(again->cacheType, KVImageCacheType::Disk);

    auto view = newView();
    load(view, first);  // from disk: its answer is posted to the main queue
    // Waits for the disk read to finish without running the main loop, so the first answer is
    // already posted but not yet delivered when the second load begins.
    dispatch_sync(cache->ioQueue(), [] {});
    auto now = load(view, second);  // a memory hit, shown at once
    // Done before the loop has run at all: a memory hit completes inside the call to load.
    ASSERT_TRUE(now->done);
    ASSERT_TRUE(view->image());
    const auto shown = view->image();
    // Now the late answer is delivered. If it were let through, the view would change from the
    // 30-pixel picture to the 20-pixel one.
    RunLoop::main().runUntilIdle(5);
    EXPECT_EQ(view->image(), shown) << "the first picture's late answer replaced the second";
    EXPECT_EQ(view->image()->pixelWidth(), again->image->pixelWidth());
}
