#include <gtest/gtest.h>

#include "JQUI/Carousel/JQAdView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/WebImageTestEnvironment.h"

namespace {

using Env = kvtest::WebImageTestEnvironment;

// Writes down every banner message.
class BannerLog : public JQQVBannerProtocol {
public:
    bool respondsToDidSelectItemAtIndex() const override { return true; }
    void adViewDidSelectItemAtIndex(JQAdView&, long index) override { selected.push_back(index); }
    bool respondsToLoadImageViewCompleteIndex() const override { return true; }
    void adViewLoadImageViewCompleteIndex(JQAdView&, const std::shared_ptr<UIImageView>& view, long index) override {
        loaded.push_back({index, view, view ? view->image() : nullptr});
    }
    bool respondsToDidScrollAtIndex() const override { return true; }
    void adViewDidScrollAtIndex(JQAdView&, long index) override {
        if (scrolled.empty() || scrolled.back() != index) scrolled.push_back(index);
    }

    struct Load {
        long index;
        std::shared_ptr<UIImageView> view;
        std::shared_ptr<UIImage> image;
    };
    std::vector<long> selected;
    std::vector<Load> loaded;
    std::vector<long> scrolled;
};

class AdViewTest : public ::testing::Test {
protected:
    static constexpr CGSize kPage{375, 200};

    void SetUp() override {
        env().reset();
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        log = std::make_shared<BannerLog>();
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle(30);
        RunLoop::main().runUntilIdle(10);
    }
    static Env& env() { return Env::shared(); }

    std::vector<std::string> publish(int n) {
        static const uint8_t colours[][3] = {{230, 0, 18}, {0, 64, 152}, {43, 171, 82}, {255, 207, 71}};
        std::vector<std::string> urls;
        for (int i = 0; i < n; ++i) {
            const auto* c = colours[i % 4];
            urls.push_back(env().publish("banner-" + std::to_string(i + 1) + ".jpg",
                                         Env::picture(750, 400, c[0], c[1], c[2], true), "image/jpeg"));
        }
        return urls;
    }
    std::shared_ptr<JQAdView> show(const std::vector<std::string>& images) {
        auto banner = std::make_shared<JQAdView>(images, kPage);
        banner->setFrame(CGRectMake(0, 100, kPage.width, kPage.height));
        banner->setDelegate(log);
        window->addSubview(banner);
        driver.runUntilIdle();
        return banner;
    }
    void waitForLoads(size_t n) {
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return log->loaded.size() >= n; }, 15));
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<BannerLog> log;
    KVTestDriver driver;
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
    EXPECT_EQ(env().requestsFor("banner-1.jpg")[0].query, "imageView&thumbnail=1125y600&quality=100&type=webp")
        << "the page's own size at screen scale";

    // After page 0, only page 1's picture is asked ahead; a GIF as it is.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return env().requestsFor("doodle.gif").size() == 1; }, 15));
    EXPECT_EQ(env().requestsFor("doodle.gif")[0].query, "");
    EXPECT_EQ(banner->prefetchStrategy()->imageUrls()[1], urls[1]);
    RunLoop::main().runUntilIdle(10);
    EXPECT_TRUE(env().requestsFor("banner-3.jpg").empty());

    // Turning to page 1 finds its picture in the cache: no second request.
    banner->swipeView()->setCurrentItemIndex(1);
    waitForLoads(2);
    EXPECT_EQ(log->loaded[1].index, 1);
    EXPECT_EQ(env().requestsFor("doodle.gif").size(), 1u);
}

TEST_F(AdViewTest, AFailedLoadIsStillReportedAndStillFetchesTheNextPicture) {
    auto urls = publish(2);
    const std::string missing = env().server().baseURL(KVServerHost::CDN) + "/qv-backend/images/gone.jpg";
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
    EXPECT_FALSE(dots->isUserInteractionEnabled());
    driver.renderToPNG((kvtest::pictureDir("JQUICarousel") / "ad-banner.png").string());

    auto single = show(publish(1));
    EXPECT_TRUE(single->pageControl()->isHidden());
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
    banner->setImages(std::vector<std::string>(urls));
    EXPECT_EQ(banner->prefetchStrategy(), strategy);
    EXPECT_EQ(banner->swipeView()->currentItemView(), page) << "no reload";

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
    driver.advance(8);
    EXPECT_EQ(banner->swipeView()->currentItemIndex(), 0) << "from the last page on to the first";
    EXPECT_EQ(log->scrolled, (std::vector<long>{0, 1, 2, 0})) << "every scroll step reports the current page";

    banner->removeFromSuperview();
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
    const double rest = banner->timer()->fireDate() - 1700000000.0 - 4;
    EXPECT_NEAR(rest, 2.6, 0.05);

    driver.advance(3.5);  // t = 6.2: the old tick at 4 did not come
    EXPECT_EQ(banner->swipeView()->currentItemIndex(), 1);
    EXPECT_FALSE(banner->swipeView()->isScrolling());
    driver.advance(0.9);
    EXPECT_EQ(banner->swipeView()->currentItemIndex(), 2);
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
        banner->removeFromSuperview();
    }
    EXPECT_FALSE(swipe->dataSource());
    EXPECT_FALSE(swipe->delegate());
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(log->selected.empty());
}
