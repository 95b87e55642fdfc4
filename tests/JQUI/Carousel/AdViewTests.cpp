/*
 * Exercises the ad banner, a carousel of pictures with page dots and an automatic step, against a
 * local image server and a clock the tests move by hand. Each test publishes pictures, shows a
 * banner in a window and then reads the shared log of loads, scroll steps and taps, or the
 * requests the server received. Loading tests run the main run loop until enough loads are logged,
 * while timing tests advance the driver in seconds. A load is logged before the next page's
 * picture is expected to be fetched, so prefetch checks wait separately.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "JQFoundation/NSString+JQURL.h"
#include "JQUI/Carousel/JQAdView.h"
#include "LocalServer/KVBrandImageServer.h"
#include "LocalServer/KVBrandImages.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/BannerTestSupport.h"

namespace {

using Env = kvtest::WebImageTestEnvironment;

// The log, the driver and the image environment come from BannerTest; this class adds pictures and
// a banner of one fixed size.
class AdViewTest : public kvtest::BannerTest {
protected:
    // At the screen scale of 3 this is 1125 x 600 pixels, the size the thumbnail query asks for.
    static constexpr CGSize kPage{375, 200};

    // Files are numbered from 1 and pages from 0, so page 0 shows banner-1.jpg. Each call starts
    // at 1 again, so two calls in a test publish the same names.
    std::vector<std::string> publish(int n) {
        std::vector<std::string> urls;
        for (int i = 1; i <= n; ++i) urls.push_back(env().publishBanner(i));
        return urls;
    }
    // Hides the base class's show, hence the qualified call here and in the test that needs
    // another page size.
    std::shared_ptr<JQAdView> show(const std::vector<std::string>& images) {
        return BannerTest::show(std::make_shared<JQAdView>(images, kPage));
    }
    // Counts loads since the log began, not since the last wait: a second load is awaited with 2.
    // Failed loads are logged too and count.
    void waitForLoads(size_t n) {
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return log->loaded.size() >= n; }, 15));
    }
};

}  // namespace

TEST_F(AdViewTest, APageLoadsItsThumbnailThenTheNextPagesPictureIsFetchedAhead) {
    auto urls = publish(3);
    urls[1] = env().publish("doodle.gif", Env::picture(24, 6, 0, 0, 0), "image/gif");
    auto banner = show(urls);
    waitForLoads(1);
    ASSERT_EQ(log->loaded[0].index, 0);
    EXPECT_EQ(log->loaded[0].view, banner->currentImageView());
    EXPECT_TRUE(log->loaded[0].image);
    EXPECT_EQ(log->loaded[0].view->frame(), CGRectMake(0, 0, 375, 200));
    ASSERT_EQ(env().requestsFor("banner-1.jpg").size(), 1u);
    // 375 x 3 = 1125 and 200 x 3 = 600.
    EXPECT_EQ(env().requestsFor("banner-1.jpg")[0].query, "imageView&thumbnail=1125y600&quality=100&type=webp")
        << "the page's own size at screen scale";

    // After page 0, only page 1's picture is asked ahead; a GIF as it is.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return env().requestsFor("doodle.gif").size() == 1; }, 15));
    EXPECT_EQ(env().requestsFor("doodle.gif")[0].query, "");
    EXPECT_EQ(banner->prefetchStrategy()->imageUrls()[1], urls[1]);
    // Idles first so that an unwanted request for page 2 would have had time to arrive before its
    // absence is checked.
    RunLoop::main().runUntilIdle(10);
    EXPECT_TRUE(env().requestsFor("banner-3.jpg").empty());

    // Turning to page 1 finds its picture in the cache: no second request.
    banner->swipeView()->setCurrentItemIndex(1);
    waitForLoads(2);
    EXPECT_EQ(log->loaded[1].index, 1);
    EXPECT_EQ(env().requestsFor("doodle.gif").size(), 1u);
}

// The image hosts the app ships name the local image server: a page of the
// catalogue's banner asks for its own size and shows the server's
// resized and cropped WebP, not the 750 x 467 original.
TEST_F(AdViewTest, WithTheShippedImageHostsAPageShowsTheImageServersThumbnail) {
    namespace fs = std::filesystem;
    // The settings file must be replaced before useConfiguration() is called, which is what puts
    // the copied hosts into effect for the banner built below.
    fs::copy_file(fs::path(KV_TEST_BUILD_DIR) / "bin/korvane-mall.bundle/JQURLSettings.json",
                  env().root() / "korvane-mall.bundle/JQURLSettings.json", fs::copy_options::overwrite_existing);
    JQURLSettings::useConfiguration();
    KVBrandImages::install(env().server());
    auto banner = BannerTest::show(std::make_shared<JQAdView>(
        std::vector<std::string>{KVBrandImages::url(env().server(), "banner-2.jpg")}, CGSizeMake(100, 60)));
    waitForLoads(1);
    const auto asked = env().server().requests(KVServerHost::CDN, "/img/banner-2.jpg");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query, "imageView&thumbnail=300y180&quality=100&type=webp");
    ASSERT_TRUE(log->loaded[0].image);
    // 750 x 467 scaled to 300 wide would be about 187 high, so a height of 180 shows that the
    // picture was cropped to the 100 x 60 page as well as resized.
    EXPECT_EQ(log->loaded[0].image->pixelWidth(), 300);
    EXPECT_EQ(log->loaded[0].image->pixelHeight(), 180);
}

TEST_F(AdViewTest, AFailedLoadIsStillReportedAndStillFetchesTheNextPicture) {
    auto urls = publish(2);
    const std::string missing = env().server().baseURL(KVServerHost::CDN) + "/qv-backend/images/gone.jpg";
    // The first address was never published, so its request fails. The failure must still be
    // logged, with a null image, and must not stop the prefetch that follows a load.
    auto banner = show({missing, urls[1]});
    waitForLoads(1);
    EXPECT_EQ(log->loaded[0].index, 0);
    EXPECT_EQ(log->loaded[0].view, banner->currentImageView());
    EXPECT_FALSE(log->loaded[0].image);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return env().requestsFor("banner-2.jpg").size() == 1; }, 15));
}

TEST_F(AdViewTest, DotsSitCentredAboveTheBottomAndStayHiddenWithOnePicture) {
    auto banner = show(publish(3));
    banner->layoutIfNeeded();
    const auto& dots = banner->pageControl();
    EXPECT_FALSE(dots->isHidden());
    EXPECT_EQ(dots->numberOfPages(), 3);
    // 3 dots: 7 + 2 x (6 + 6) = 31 wide, 7 high; one point of slack each way.
    EXPECT_EQ(dots->frame(), CGRectMake(172, 200 - 10 - 7 - 0.5, 32, 8));
    // With interaction off, a touch on the dots goes to the page beneath them.
    EXPECT_FALSE(dots->isUserInteractionEnabled());
    driver.renderToPNG((kvtest::pictureDir("JQUICarousel") / "ad-banner.png").string());

    auto single = show(publish(1));
    EXPECT_TRUE(single->pageControl()->isHidden());
    // With a single picture there is nothing to step to, so no timer is made.
    single->startAutoScroll();
    EXPECT_FALSE(single->timer());
    single->setImages(publish(2));
    EXPECT_TRUE(single->pageControl()->isHidden()) << "once hidden, the dots stay hidden";
    EXPECT_EQ(single->pageControl()->numberOfPages(), 2);
}

TEST_F(AdViewTest, TheSameListAgainChangesNothingAndANewListReloads) {
    const auto urls = publish(3);
    auto banner = show(urls);
    const auto strategy = banner->prefetchStrategy();
    const auto page = banner->swipeView()->currentItemView();
    // Passes a copy, so the lists are equal in content but not the same object. The unchanged
    // strategy pointer shows that the banner compared contents and skipped the reload.
    banner->setImages(std::vector<std::string>(urls));
    EXPECT_EQ(banner->prefetchStrategy(), strategy);
    EXPECT_EQ(banner->swipeView()->currentItemView(), page) << "no reload";

    // Page 2 does not exist in the shorter list, so the carousel has to move to a valid page and
    // the dots must go with it.
    banner->swipeView()->setCurrentItemIndex(2);
    banner->setImages({urls[0], urls[1]});
    EXPECT_NE(banner->prefetchStrategy(), strategy);
    EXPECT_EQ(banner->prefetchStrategy()->imageUrls().size(), 2u);
    EXPECT_EQ(banner->swipeView()->numberOfItems(), 2);
    EXPECT_EQ(banner->pageControl()->numberOfPages(), 2);
    EXPECT_EQ(banner->pageControl()->currentPage(), banner->swipeView()->currentItemIndex())
        << "the dots follow the carousel after a shorter list";
}

TEST_F(AdViewTest, AutoScrollStepsEveryIntervalWrapsAndHoldsStillOutOfAWindow) {
    auto banner = show(publish(3));
    banner->startAutoScroll();
    const auto timer = banner->timer();
    ASSERT_TRUE(timer);
    banner->startAutoScroll();
    EXPECT_EQ(banner->timer(), timer) << "a running timer is kept";

    driver.advance(3.9);
    EXPECT_EQ(banner->swipeView()->currentItemIndex(), 0);
    driver.advance(0.7);  // the tick at 4, then 0.5 s of scrolling
    EXPECT_EQ(banner->swipeView()->currentItemIndex(), 1);
    EXPECT_EQ(banner->pageControl()->currentPage(), 1);
    // From 4.6 to 12.6 s, ticks come at 8 and 12. The second step ends at 12.5, so the carousel is
    // at rest on page 0.
    driver.advance(8);
    EXPECT_EQ(banner->swipeView()->currentItemIndex(), 0) << "from the last page on to the first";
    EXPECT_EQ(log->scrolledPages(), (std::vector<long>{0, 1, 2, 0}));
    EXPECT_GT(log->scrolled.size(), 12u) << "every scroll step reports the current page, not just a change";

    banner->removeFromSuperview();
    // Ticks at 16 and 20 pass while the banner has no window. They move nothing, yet the timer
    // stays valid until endAutoScroll() is called.
    driver.advance(8);
    EXPECT_EQ(banner->swipeView()->currentItemIndex(), 0);
    EXPECT_TRUE(timer->isValid());

    banner->endAutoScroll();
    EXPECT_FALSE(banner->timer());
    EXPECT_FALSE(timer->isValid());
}

TEST_F(AdViewTest, AUsersSwipePutsTheNextStepAWholeIntervalAfterItComesToRest) {
    auto banner = show(publish(3));
    banner->startAutoScroll();
    driver.advance(2);
    driver.pan(CGPointMake(300, 200), CGPointMake(100, 200), 0.3, 10);  // t = 2.3
    driver.advance(0.4);                                                // at rest about 2.6
    EXPECT_EQ(banner->swipeView()->currentItemIndex(), 1);
    EXPECT_FALSE(banner->swipeView()->isScrolling());
    // Taking the clock's starting value and the 4 s interval off the fire date leaves the moment
    // the carousel came to rest: a tick due at about 6.6 gives 2.6.
    const double rest = banner->timer()->fireDate() - 1700000000.0 - 4;
    EXPECT_NEAR(rest, 2.6, 0.05);

    driver.advance(3.5);  // t = 6.2: the old tick at 4 did not come
    EXPECT_EQ(banner->swipeView()->currentItemIndex(), 1);
    EXPECT_FALSE(banner->swipeView()->isScrolling());
    // t = 7.1, about half a second after the postponed tick at 6.6, so the step to page 2 has been
    // made.
    driver.advance(0.9);
    EXPECT_EQ(banner->swipeView()->currentItemIndex(), 2);

    // A finger still down when the tick comes holds the step back.
    driver.advance(3.5);  // the next tick is due in about 0.2 s
    driver.touchDown(CGPointMake(300, 200));
    driver.touchMove(CGPointMake(280, 200));
    driver.touchMove(CGPointMake(260, 200));
    // Carries the clock past the due tick while the finger is still down.
    driver.advance(0.5);
    EXPECT_TRUE(banner->swipeView()->isDragging());
    EXPECT_FALSE(banner->swipeView()->isScrolling()) << "no automatic step under the finger";
    driver.touchCancel();
}

TEST_F(AdViewTest, ATapReportsThePageTheDotsShow) {
    auto banner = show(publish(4));
    banner->swipeView()->scrollToItemAtIndex(3, 0.5);
    driver.advance(1);
    EXPECT_EQ(banner->pageControl()->currentPage(), 3);
    EXPECT_TRUE(driver.tap(banner));
    EXPECT_EQ(log->selected, std::vector<long>{3});
}

TEST_F(AdViewTest, ABannerThatGoesAwayLeavesItsCarouselUnwiredAndItsTimerStopped) {
    std::shared_ptr<JQSwipeView> swipe;
    std::shared_ptr<NSTimer> timer;
    {
        auto banner = show(publish(2));
        banner->startAutoScroll();
        swipe = banner->swipeView();
        timer = banner->timer();
        // Drops the window's hold on the banner, so the end of this block releases the last one.
        // The carousel and the timer are kept outside to be inspected afterwards.
        banner->removeFromSuperview();
    }
    EXPECT_FALSE(swipe->dataSource());
    EXPECT_FALSE(swipe->delegate());
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(log->selected.empty());
}
