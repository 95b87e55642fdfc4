/*
 * Drives the home banner through a window: pages are published to a test web environment, loaded,
 * scrolled by the timer or by call, and tapped. The fixture's log collects what the banner
 * reports, and the tests compare it with the carousel's own state. Loads need real waiting through
 * waitForLoadOf or the run loop, while scrolling and timers move when the driver advances time.
 * Settings made before a list is given must show up on the pages built from it.
 */
#include <gtest/gtest.h>

#include "Foundation/NSBundle.h"
#include "QVHome/Banner/QVBannerView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/BannerTestSupport.h"

namespace {

using Env = kvtest::WebImageTestEnvironment;

// Adds the page size and a hit test to the shared banner fixture. The size is the picture size
// halved: 750 / 2 = 375 and 467 / 2 = 233.5.
class BannerViewTest : public kvtest::BannerTest {
protected:
    // The home rows' banner pictures are 750 x 467 pixels.
    static constexpr CGSize kPage{375, 233.5};

    std::string publish(int n) { return env().publishBanner(n); }
    // The page under the middle of the banner, by the carousel's index of it.
    long pageOnScreen(const QVBannerView& banner) {
        // The point is in window coordinates and takes the banner's top to be at y 100, so it must
        // agree with where show() places it. Asking the window what lies there gives an answer
        // independent of the index the banner reports.
        auto hit = window->hitTest(CGPointMake(kPage.width / 2, 100 + kPage.height / 2), nullptr);
        return banner.swipeView()->indexOfItemViewOrSubview(hit.get());
    }
};

}  // namespace

TEST_F(BannerViewTest, EntriesLoadAsTheyStandAndAResourceNameIsAlsoThePlaceholder) {
    const auto bundle = NSBundle::mainBundle()->bundlePath();
    // A @3x picture of 30 x 18 pixels measures 10 x 6 points, the size checked further down; that
    // tells it apart from a loaded page picture.
    kvtest::writeFile(std::filesystem::path(bundle) / "home_banner_default@3x.png", Env::picture(30, 18, 9, 9, 9));
    const std::vector<std::string> entries = {publish(1), "home_banner_default", publish(3)};

    // Built without pages, so the border and corner settings are in place before setImages
    // supplies the entries.
    auto banner = std::make_shared<QVBannerView>(std::vector<std::string>{}, kPage, UIEdgeInsetsMake(5, 10, 5, 10), 0.5f,
                                                 4.0f);
    banner->setBorderWidth(1);
    banner->setBorderColor(UIColor::whiteColor());
    banner->setCornerRadius(8);
    banner->setImages(entries);
    show(banner);
    ASSERT_TRUE(waitForLoadOf(0));
    ASSERT_EQ(env().requestsFor("banner-1.jpg").size(), 1u);
    EXPECT_EQ(env().requestsFor("banner-1.jpg")[0].query, "") << "no thumbnail query, even on an image host";
    // The list goes to the prefetcher unchanged, including the entry that is a bundle name and not
    // an address.
    EXPECT_EQ(banner->prefetchStrategy()->imageUrls(), entries);

    const auto view = banner->currentImageView();
    // The insets are top 5, left 10, bottom 5 and right 10: the width is 375 - 20 = 355 and the
    // height 233.5 - 10 = 223.5.
    EXPECT_EQ(view->frame(), CGRectMake(10, 5, 355, 223.5));
    EXPECT_EQ(view->layer()->borderWidth(), 1);
    EXPECT_EQ(view->layer()->cornerRadius(), 8);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_EQ(view->backgroundColor(), UIColor::clearColor());
    // Writes a picture for looking at; no check depends on it.
    driver.renderToPNG((kvtest::pictureDir("QVHome") / "banner-view.png").string());

    banner->swipeView()->setCurrentItemIndex(1);
    ASSERT_TRUE(waitForLoadOf(1)) << "the loader tried the name too, and the end of that try is reported";
    // Read after the load has ended, so it shows what is left once the loader is done with the
    // name, not a passing state.
    const auto placeholder = banner->currentImageView()->image();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->size(), CGSizeMake(10, 6)) << "the resource picture stays shown";
    // The prefetcher asked for page 2's picture after page 1 ended.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return env().requestsFor("banner-3.jpg").size() == 1; }, 15));
}

// Walks one banner from empty to two entries to one. The timer follows startAutoScroll and not
// setImages, so after a change of list the caller has to call startAutoScroll again to bring the
// timer in line with the number of pages.
TEST_F(BannerViewTest, AnEmptyBannerHasNoPagesNoDotsAndNoTimerAndItsDotsStayHidden) {
    auto banner = show(std::make_shared<QVBannerView>(std::vector<std::string>{}, kPage));
    EXPECT_EQ(banner->swipeView()->numberOfItems(), 0);
    EXPECT_TRUE(banner->pageControl()->isHidden());
    EXPECT_FALSE(banner->prefetchStrategy()) << "an empty list on an empty banner does nothing";
    banner->setImages({});
    EXPECT_FALSE(banner->prefetchStrategy());
    banner->startAutoScroll();
    EXPECT_FALSE(banner->timer());

    banner->setImages({publish(1), publish(2)});
    EXPECT_EQ(banner->swipeView()->numberOfItems(), 2);
    EXPECT_TRUE(banner->pageControl()->isHidden()) << "the home rows draw their own indicator";
    banner->startAutoScroll();
    // A separate reference keeps the timer object alive after the banner drops it, so that
    // isValid() can still be asked at the end.
    const auto timer = banner->timer();
    ASSERT_TRUE(timer);
    banner->setImages({publish(3)});
    EXPECT_EQ(banner->timer(), timer) << "a new list leaves the timer alone";
    banner->startAutoScroll();
    EXPECT_FALSE(banner->timer()) << "one entry: starting stops it";
    EXPECT_FALSE(timer->isValid());
}

TEST_F(BannerViewTest, TheDelegateHearsOfPageChangesNotOfEveryScrollStep) {
    auto banner = show(std::make_shared<QVBannerView>(std::vector<std::string>{publish(1), publish(2), publish(3)}, kPage));
    banner->startAutoScroll();
    // The times fit one page turn every four seconds: 4.5 seconds hold the turn at 4, and the next
    // 8 seconds hold those at 8 and 12. The spare half second gives the last scroll time to
    // finish. The starting page 0 is not reported, so the log begins with 1.
    driver.advance(4.5);
    EXPECT_EQ(log->scrolled, std::vector<long>{1});
    driver.advance(8);
    EXPECT_EQ(log->scrolled, (std::vector<long>{1, 2, 0})) << "from the last page to the first";
    EXPECT_EQ(banner->pageControl()->currentPage(), 0);
}

TEST_F(BannerViewTest, ATapReportsThePageOnScreenAlsoForPagesWithoutAPictureAndAfterTheListShrinks) {
    // An entry without a picture keeps its page, so later pages keep their index.
    auto banner = show(std::make_shared<QVBannerView>(std::vector<std::string>{"", publish(2), publish(3)}, kPage));
    struct Step {
        long goTo;
        const char* record;
    } steps[] = {{0, "the empty page"}, {2, "the page after the empty one"}, {1, "back one"}};
    for (const auto& s : steps) {
        // The scroll takes half a second and the clock moves a whole one, so the page is at rest
        // when the tap comes.
        banner->swipeView()->scrollToItemAtIndex(s.goTo, 0.5);
        driver.advance(1);
        // Cleared before each tap, so the count of one proves that a single tap gives a single
        // report.
        log->selected.clear();
        EXPECT_TRUE(driver.tap(banner)) << s.record;
        ASSERT_EQ(log->selected.size(), 1u) << s.record;
        EXPECT_EQ(log->selected[0], s.goTo) << s.record;
        // Compares with what is really under the banner's middle; a report based on a stale page
        // number would fail here.
        EXPECT_EQ(pageOnScreen(*banner), s.goTo) << s.record;
    }

    // A duration of 0 jumps straight to the last page, so the shorter list arrives while the shown
    // index, 2, is about to stop existing.
    banner->swipeView()->scrollToItemAtIndex(2, 0);
    banner->setImages({publish(1), publish(2)});  // page 2 is gone
    log->selected.clear();
    EXPECT_TRUE(driver.tap(banner));
    ASSERT_EQ(log->selected.size(), 1u);
    // Which of the two remaining pages comes up is left open; the report must match the screen and
    // be below the new count.
    EXPECT_EQ(log->selected[0], pageOnScreen(*banner)) << "the dots follow the carousel to a page that exists";
    EXPECT_LT(log->selected[0], 2);
}
