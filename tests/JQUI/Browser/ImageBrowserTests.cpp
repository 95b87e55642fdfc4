// The local image browser: pictures fitted to the screen, the page label
// following the pager past the halfway point only, the delete button made
// once and handing the current picture over, and closing by a tap.
#include <gtest/gtest.h>

#include "JQUI/Browser/JQImageBrowser.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIWindow.h"
#include "JQFoundation/JQImageContext.h"

namespace {

std::shared_ptr<UIImage> picture(CGFloat w, CGFloat h) {
    return jqf::drawnImage(CGSizeMake(w, h), [](const CGContextRef&) {});
}

class Deleted : public JQImageBrowserAction {
public:
    void actionDidClickedAtIndex(const std::shared_ptr<UIImage>& image) override { images.push_back(image); }
    std::vector<std::shared_ptr<UIImage>> images;
};

TEST(JQImageBrowserTest, ImagesAreFittedToTheScreen) {
    KVTestDriver::prepareEnvironment();
    struct Case {
        const char* record;
        CGSize size, fitted;
    } cases[] = {{"wide", {400, 100}, {375, 93.75}}, {"tall", {100, 400}, {203, 812}}, {"screen-shaped", {375, 812}, {375, 812}}};
    for (const auto& c : cases) {
        UIImageView view(picture(c.size.width, c.size.height));
        view.setBounds(CGRectMake(0, 0, c.size.width, c.size.height));
        JQFitImageViewToScreen(view);
        EXPECT_EQ(view.bounds().size, c.fitted) << c.record;
    }
    UIImageView empty(CGRectMake(0, 0, 10, 10));
    JQFitImageViewToScreen(empty);
    EXPECT_EQ(empty.bounds().size, CGSizeMake(10, 10)) << "no image: unchanged";
}

TEST(JQImageBrowserTest, TheLocalBrowserPagesDeletesAndCloses) {
    KVTestDriver::prepareEnvironment();
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    KVTestDriver driver;
    std::vector<std::shared_ptr<UIImage>> images;
    for (int i = 0; i < 5; ++i) images.push_back(picture(300 + 10 * i, 200));
    auto browser = JQLocalImageBrowser::initWithImages(images, {}, true);
    auto deleted = std::make_shared<Deleted>();
    browser->actionDelegate = deleted;
    browser->show();
    driver.settle();
    EXPECT_EQ(browser->bottomLabel()->text(), "1/5");
    EXPECT_TRUE(driver.findByAccessibilityLabel("local_browser_delete"));

    auto pager = browser->collectionView();
    const CGFloat w = pager->frame().size.width;
    pager->setContentOffset(CGPointMake(w * 0.4, 0));
    EXPECT_EQ(browser->bottomLabel()->text(), "1/5") << "less than half a page";
    pager->setContentOffset(CGPointMake(w * 2, 0));
    driver.settle();
    EXPECT_EQ(browser->bottomLabel()->text(), "3/5");
    EXPECT_EQ(browser->selectedIndex, 2u);

    ASSERT_TRUE(driver.tapAccessibilityLabel("local_browser_delete"));
    driver.settle();
    ASSERT_EQ(deleted->images.size(), 1u);
    EXPECT_EQ(deleted->images[0], images[2]);
    EXPECT_FALSE(window->rootViewController()->presentedViewController()) << "closed after handing it over";
    KVTestDriver::resetUIState();
}

}  // namespace

#include "JQUI/Browser/JQCommodityBrowserRightView.h"

namespace {

TEST(JQCommodityBrowserRightViewTest, TheArrowTurnsAndTheTextSaysToReleaseThenComesBack) {
    KVTestDriver::prepareEnvironment();
    KVTestDriver driver;
    auto edge = std::make_shared<JQCommodityBrowserRightView>();
    edge->setFrame(CGRectMake(0, 0, 60, 300));
    edge->loadSubViews();
    edge->layoutIfNeeded();
    EXPECT_EQ(edge->tipLabel()->text(), JQCommodityBrowserRightView::kSlideText);
    EXPECT_EQ(edge->refreshableInset(), std::optional<CGFloat>(60));
    EXPECT_EQ(edge->refreshingInset(), std::optional<CGFloat>(60));
    // The arrow stands 4 points above the text.
    EXPECT_NEAR(CGRectGetMaxY(edge->imageView()->frame()), edge->tipLabel()->frame().origin.y - 4, 0.01);

    edge->refreshStateChanged(LWRefreshStatePastThreshold);
    EXPECT_EQ(edge->tipLabel()->text(), JQCommodityBrowserRightView::kSlideText) << "only when the turn ends";
    driver.advance(0.3);
    EXPECT_EQ(edge->tipLabel()->text(), JQCommodityBrowserRightView::kReleaseText);
    EXPECT_NEAR(edge->imageView()->transform().b, 0, 1e-9);
    EXPECT_NEAR(edge->imageView()->transform().a, -1, 1e-9) << "half a turn";

    edge->refreshStateChanged(LWRefreshStateUnderThreshold);
    driver.advance(0.3);
    EXPECT_EQ(edge->tipLabel()->text(), JQCommodityBrowserRightView::kSlideText);
    EXPECT_NEAR(edge->imageView()->transform().a, 1, 1e-9);

    edge->refreshStateChanged(LWRefreshStatePastThreshold);
    driver.advance(0.3);
    edge->refreshStateChanged(LWRefreshStateEnded);
    EXPECT_EQ(edge->tipLabel()->text(), JQCommodityBrowserRightView::kSlideText);
    EXPECT_NEAR(edge->imageView()->transform().a, 1, 1e-9);
    EXPECT_EQ(edge->imageView()->frame().origin.y, 300);
}

}  // namespace

#include "JQUI/Browser/JQWebImageBrowser.h"
#include "support/WebImageTestEnvironment.h"

namespace {

TEST(JQWebImageBrowserTest, PagesLoadTheirThumbnailsAndAFailedOneSaysSo) {
    KVTestDriver::prepareEnvironment();
    auto& env = kvtest::WebImageTestEnvironment::shared();
    env.reset();
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    KVTestDriver driver;

    const std::string good = env.publishBanner(1, 750, 467);
    const std::string missing = env.server().baseURL(KVServerHost::CDN) + "/qv-backend/images/none.jpg";
    auto single = JQWebImageBrowser::initWithUrls({good}, {}, {});
    EXPECT_FALSE(single->pageControl) << "one page: no dots";
    EXPECT_TRUE(single->needOriginalImage) << "no views on the calling screen";
    EXPECT_EQ(single->thumbnailUrlOriginalUrl("https://cdn.example/a.gif"), "https://cdn.example/a.gif");

    auto browser = JQWebImageBrowser::initWithUrls({good, missing}, {}, {});
    ASSERT_TRUE(browser->pageControl);
    EXPECT_EQ(browser->pageControl->numberOfPages(), 2);
    browser->show();
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return browser->models[0].loaded; }, 20));
    driver.settle();
    auto page = std::dynamic_pointer_cast<LWImagePreviewCell>(
        browser->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0)));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->imagePreiew()->imageView()->image());
    EXPECT_EQ(page->imagePreiew()->imageView()->bounds().size.width, 375) << "fitted to the screen";

    browser->collectionView()->setContentOffset(CGPointMake(browser->collectionView()->frame().size.width, 0));
    driver.settle();
    EXPECT_EQ(browser->pageControl->currentPage(), 1);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return browser->models[1].loaded; }, 20));
    // A failed page: marked loaded, its spinner stopped, nothing shown (its
    // toast comes and goes on the clock the wait runs).
    auto failedPage = std::dynamic_pointer_cast<LWImagePreviewCell>(
        browser->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 1)));
    ASSERT_TRUE(failedPage);
    auto spinner = failedPage->viewWithTag(9999);
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(failedPage->imagePreiew()->imageView()->image());
    KVTestDriver::resetUIState();
}

}  // namespace
