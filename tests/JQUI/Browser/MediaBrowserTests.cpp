// The media browser: models prepared for loading, video pages that play in
// their player view, and playback that follows the pages (page 0 plays, any
// other page and closing pause), the play button after the end.
#include <gtest/gtest.h>

#include <filesystem>

#include "Foundation/NSNotificationCenter.h"
#include "JQFoundation/JQImageContext.h"
#include "JQUI/Browser/JQMediaBrowser.h"
#include "Media/KVMovieFile.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"
#include "support/TestSupport.h"
#include "support/WebImageTestEnvironment.h"

namespace {

// The lambda captures nothing, so it fills a 4000 x 4000 square whatever the picture's size. The
// context clips it, which covers the whole picture as long as neither side is larger than 4000;
// the largest used here is 400.
std::shared_ptr<UIImage> still(CGFloat w, CGFloat h) {
    return jqf::drawnImage(CGSizeMake(w, h), [](const CGContextRef& c) {
        CGContextSetFillColorWithColor(c, UIColor::colorWithRed(0.2, 0.5, 0.8, 1).CGColor());
        CGContextFillRect(c, CGRectMake(0, 0, 4000, 4000));
    });
}

// Leaves every field not passed here at its default. A null image means the browser has to find or
// load the picture itself, and frameUrl matters only for videos.
std::shared_ptr<JQMediaBrowserModel> model(unsigned long type, std::string url, std::shared_ptr<UIImage> image = nullptr,
                                           std::string frameUrl = "") {
    auto m = std::make_shared<JQMediaBrowserModel>();
    m->mediaType = type;
    m->url = std::move(url);
    m->image = std::move(image);
    m->videoFramePicUrl = std::move(frameUrl);
    return m;
}

class MediaBrowserTest : public ::testing::Test {
protected:
    // The environment comes first because the window and the views are built on it. The web image
    // environment is shared between tests, so it is reset to drop what an earlier test published.
    // The window needs a root controller because the browser is presented from it.
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        kvtest::WebImageTestEnvironment::shared().reset();
        window_ = std::make_shared<UIWindow>();
        window_->setRootViewController(std::make_shared<UIViewController>());
        window_->makeKeyAndVisible();
        // A folder with a space: the page must still find its file.
        std::filesystem::create_directories(dir_.path() / "my videos");
        video_ = (dir_.path() / "my videos" / "clip.mp4").string();
        // Three seconds at 10 frames a second make 30 frames, so a frame number divided by 10 is
        // the playing time the tests compare with the clock they advance.
        kvtest::writeFile(video_, KVMovieFileData(3.0));  // 10 frames a second
    }
    // The driver settles after the reset so that work still pending runs while the window exists;
    // the window is released last.
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver_.settle();
        window_.reset();
    }
    // The page number goes in as the index path's second argument, with item 0 in each. The result
    // is null when the pager has no cell for that page or the cell is of another class, so callers
    // assert it before use.
    std::shared_ptr<JQMediaBrowserCell> page(const std::shared_ptr<JQMediaBrowser>& browser, long index) {
        return std::dynamic_pointer_cast<JQMediaBrowserCell>(
            browser->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, index)));
    }
    // Reads the frame number back from the picture the player layer shows. Without a readable
    // number the optional is empty and equals no number, so a comparison fails instead of passing
    // by chance. The cell must not be null.
    static std::optional<int64_t> shownFrame(const std::shared_ptr<JQMediaBrowserCell>& cell) {
        return KVTestPatternFrameNumber(cell->playerView()->playerLayer()->kvShownImage());
    }
    // Jumps without a swipe: page n starts n pager widths from the left. Running until idle lets
    // the browser react to the new page before the caller checks anything.
    void goTo(const std::shared_ptr<JQMediaBrowser>& browser, long index) {
        auto pager = browser->collectionView();
        pager->setContentOffset(CGPointMake(pager->frame().size.width * index, 0));
        driver_.runUntilIdle();
    }

    // Declared first and so destroyed last, after the driver and the window that may still be
    // using the video in it.
    kvtest::TempDir dir_{"kv-media-browser"};
    std::string video_;
    std::shared_ptr<UIWindow> window_;
    KVTestDriver driver_;
};

TEST_F(MediaBrowserTest, ModelsArePreparedForWhatMustBeLoaded) {
    auto& env = kvtest::WebImageTestEnvironment::shared();
    const std::string cachedFrame = env.publishBanner(1, 300, 200);
    // The memory key joins the URL's cache key with a target size. The cachedVideo case depends on
    // the browser finding the picture under the original size, so both parts must match its
    // lookup.
    KVWebImageManager::sharedManager()->imageCache()->storeImageToMemory(
        still(300, 200), KVWebImageManager::memoryCacheKey(
                             KVWebImageManager::sharedManager()->cacheKeyForURL(NSURL::URLWithString(cachedFrame)),
                             KVImageTargetSize::originalSize()));
    const std::string picture = env.publishBanner(2, 750, 467);
    const auto inMemory = still(10, 10);

    // One model for each outcome: a picture with and without its image, and a video with and
    // without a cached frame picture. Only toLoad should have its url rewritten.
    auto withImage = model(JQMediaBrowserMediaTypePicture, picture, inMemory);
    auto toLoad = model(JQMediaBrowserMediaTypePicture, picture);
    auto cachedVideo = model(JQMediaBrowserMediaTypeVideo, video_, nullptr, cachedFrame);
    auto bareVideo = model(JQMediaBrowserMediaTypeVideo, video_);
    auto browser = JQMediaBrowser::initWithImages({withImage, toLoad, cachedVideo, bareVideo}, {});
    struct Case {
        const char* record;
        std::shared_ptr<JQMediaBrowserModel> model;
        std::string url;
        bool loaded;
    } cases[] = {
        {"a picture in memory", withImage, picture, true},
        {"a picture to load: its thumbnail", toLoad, thumbnailUrlWithWidthWithHexColor(picture, 375, "#F4F4F4"), false},
        {"a video whose frame picture is cached", cachedVideo, video_, true},
        {"a video without a frame picture", bareVideo, video_, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.model->url, c.url) << c.record;
        EXPECT_EQ(c.model->pictureLoaded, c.loaded) << c.record;
    }
    // Guards the table's second row: if the thumbnail function returned its input unchanged, that
    // row would pass without proving anything.
    EXPECT_NE(toLoad->url, picture);
    EXPECT_EQ(browser->models.size(), 4u);
    EXPECT_EQ(browser->models[1], toLoad) << "the caller's models are the browser's";
    EXPECT_TRUE(browser->isFirstLoad);
    EXPECT_EQ(browser->prefetchStrategy->adjacentStrategy(), 1);
    // withImage is left out although it has a URL, and bareVideo adds nothing because its frame
    // URL is empty. cachedVideo is listed by its frame picture's URL, not by the path of the
    // video.
    EXPECT_EQ(browser->prefetchStrategy->imageUrls(), (std::vector<std::string>{toLoad->url, cachedFrame}))
        << "only the non-empty keys of the models that need loading";

    // A web address passes through unchanged, while a plain path becomes a file URL with its space
    // escaped. Without the escape, the video in "my videos" could not be addressed as a URL.
    EXPECT_EQ(JQMediaBrowserCell::videoAddress("https://cdn.example/v.mp4"), "https://cdn.example/v.mp4");
    EXPECT_EQ(JQMediaBrowserCell::videoAddress("/tmp/a b/v.mp4"), "file:///tmp/a%20b/v.mp4");
}

TEST_F(MediaBrowserTest, PageZeroPlaysOtherPagesAndClosingPause) {
    // The still image stands in front of the player during the opening. The two picture pages
    // carry their images, so their empty URLs are never needed.
    auto video = model(JQMediaBrowserMediaTypeVideo, video_, still(192, 108));
    auto browser = JQMediaBrowser::initWithImages(
        {video, model(JQMediaBrowserMediaTypePicture, "", still(300, 400)),
         model(JQMediaBrowserMediaTypePicture, "", still(400, 300))},
        {});
    browser->show();
    driver_.runUntilIdle();
    auto first = page(browser, 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->playerView()->isHidden()) << "the frame picture first";
    // The clock has not been advanced since show(), so the opening is still under way. Moving it
    // by the animation's length ends the opening, and only then does the player replace the
    // picture.
    driver_.advance(JQImageBrowser::kAnimationSeconds);
    driver_.runUntilIdle();
    EXPECT_FALSE(browser->isFirstLoad);
    EXPECT_FALSE(first->playerView()->isHidden());
    EXPECT_TRUE(first->imagePreiew()->isHidden());
    ASSERT_TRUE(first->playerView()->playerItem()) << "the file behind a path with a space was found";
    EXPECT_EQ(first->playerView()->currentVideoUrl(), NSURL::fileURLWithPath(video_)->absoluteString());
    driver_.advance(1.0);
    EXPECT_EQ(shownFrame(first), 10);

    goTo(browser, 1);
    EXPECT_EQ(first->playerView()->rate(), 0) << "another page pauses the video";
    // A video still playing would be at frame 15 after this half second; staying at 10 shows that
    // the pause took effect.
    driver_.advance(0.5);
    EXPECT_EQ(shownFrame(first), 10);

    goTo(browser, 0);
    driver_.runUntilIdle();
    EXPECT_NE(first->playerView()->rate(), 0);
    // The clock has not moved since the return, so a resumed video would show frame 10. Frame 0
    // proves a restart.
    EXPECT_EQ(shownFrame(first), 0) << "back on page 0 the video starts again";

    driver_.advance(0.5);
    browser->dismiss();
    // Checked before the driver settles, so the pause has to happen inside dismiss() itself and
    // not when the animation ends.
    EXPECT_EQ(first->playerView()->rate(), 0) << "paused before the closing animation";
    driver_.settle();
    EXPECT_FALSE(window_->rootViewController()->presentedViewController());
}

TEST_F(MediaBrowserTest, AnEndedVideoOffersThePlayButtonAndComingBackResumes) {
    auto browser = JQMediaBrowser::initWithImages({model(JQMediaBrowserMediaTypeVideo, video_, still(192, 108))}, {});
    browser->show();
    driver_.advance(JQImageBrowser::kAnimationSeconds);
    driver_.runUntilIdle();
    auto cell = page(browser, 0);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->playButton()->isHidden());
    // A tenth of a second past the 3 s clip, enough to reach its end.
    driver_.advance(3.1);
    EXPECT_FALSE(cell->playButton()->isHidden()) << "the video ended";
    ASSERT_TRUE(driver_.renderToPNG((kvtest::pictureDir("JQUIBrowser") / "media-browser-ended.png").string()));
    ASSERT_TRUE(driver_.tapAccessibilityLabel("video_play_large"));
    driver_.runUntilIdle();
    EXPECT_TRUE(cell->playButton()->isHidden());
    EXPECT_EQ(shownFrame(cell), 0);
    driver_.advance(1.0);
    EXPECT_EQ(shownFrame(cell), 10);

    // Paused (as when the app went away), then back: it plays on.
    cell->playerView()->pause();
    // Becoming active resumes where the video stopped, unlike a return to page 0, which restarts
    // it: frame 10 plus 0.5 s gives 15.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidBecomeActiveNotification);
    driver_.advance(0.5);
    EXPECT_EQ(shownFrame(cell), 15);

    // Picture pages ignore the notification; a "play" = 0 pauses videos.
    NSNotificationCenter::defaultCenter()->postNotificationName(kJQMediaBrowserPlayerNotification, nullptr,
                                                                {{"play", 0}});
    // The notification center delivers during the post, so the rate can be checked at once without
    // running the driver.
    EXPECT_EQ(cell->playerView()->rate(), 0);
}

TEST_F(MediaBrowserTest, ASingleVideoStartsAfterTheOpeningOrAtOnceWithoutAFramePicture) {
    auto& env = kvtest::WebImageTestEnvironment::shared();
    const std::string frame = env.publishBanner(3, 192, 108);
    KVWebImageManager::sharedManager()->imageCache()->storeImageToMemory(
        still(192, 108), KVWebImageManager::memoryCacheKey(
                             KVWebImageManager::sharedManager()->cacheKeyForURL(NSURL::URLWithString(frame)),
                             KVImageTargetSize::originalSize()));
    struct Case {
        const char* record;
        std::string frameUrl;
        bool waitsForTheOpening;
    } cases[] = {
        {"frame picture cached", frame, true},
        {"frame picture not cached", env.server().baseURL(KVServerHost::CDN) + "/qv-backend/images/none.jpg", false},
    };
    for (const auto& c : cases) {
        // The model has no image of its own, so whether there is a picture to open with depends on
        // looking up frameUrl in the cache.
        auto browser = JQMediaBrowser::initWithImages({model(JQMediaBrowserMediaTypeVideo, video_, nullptr, c.frameUrl)}, {});
        browser->show();
        // Waits for whichever comes first: a player item, when the video starts at once, or
        // showTag turning false. The clock is not advanced here, so the next check can tell the
        // two cases apart.
        ASSERT_TRUE(KVTestDriver::runUntil([&] {
            auto cell = page(browser, 0);
            return cell && (cell->playerView()->playerItem() || !browser->showTag);
        })) << c.record;
        auto cell = page(browser, 0);
        EXPECT_EQ(!cell->playerView()->playerItem(), c.waitsForTheOpening) << c.record;
        driver_.advance(JQImageBrowser::kAnimationSeconds);
        driver_.runUntilIdle();
        EXPECT_TRUE(cell->playerView()->playerItem()) << c.record;
        EXPECT_FALSE(cell->playerView()->isHidden()) << c.record;
        EXPECT_EQ(browser->collectionView()->backgroundColor(), UIColor::blackColor()) << c.record;
        // Each case closes its browser and settles, so the next one is presented from a root
        // controller that is free again.
        browser->dismiss();
        driver_.settle();
    }
}

}  // namespace
