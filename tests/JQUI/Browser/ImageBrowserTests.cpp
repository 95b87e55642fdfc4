// The local image browser: pictures fitted to the screen, the page label
// following the pager past the halfway point only, the delete button made
// once and handing the current picture over, and closing by a tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "JQUI/Browser/JQLocalImageBrowser.h"
#include "JQUI/Browser/JQWebImageBrowser.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIWindow.h"
#include "JQFoundation/JQImageContext.h"
#include "BrowserTestSupport.h"
#include "support/TestSupport.h"

namespace {

// A picture of that size: a coloured field (its shade following the width,
// so pages differ) with a lighter band across the middle.
std::shared_ptr<UIImage> picture(CGFloat w, CGFloat h) {
    // The shade is the width's remainder modulo 100, so 310 gives 0.1 and a red of 0.26. Widths a
    // whole hundred apart, such as 300 and 400, come out in the same colour.
    return jqf::drawnImage(CGSizeMake(w, h), [w, h](const CGContextRef& c) {
        const CGFloat shade = std::fmod(w, 100) / 100;
        CGContextSetFillColorWithColor(c, UIColor::colorWithRed(0.2 + 0.6 * shade, 0.4, 0.7, 1).CGColor());
        CGContextFillRect(c, CGRectMake(0, 0, w, h));
        CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(1, 0.5).CGColor());
        CGContextFillRect(c, CGRectMake(0, h * 0.4, w, h * 0.2));
    });
}

// Records the pictures handed over on deletion, so a test can check both how many came and which.
class Deleted : public JQImageBrowserAction {
public:
    void actionDidClickedAtIndex(const std::shared_ptr<UIImage>& image) override { images.push_back(image); }
    std::vector<std::shared_ptr<UIImage>> images;
};

TEST(JQImageBrowserTest, ImagesAreFittedToTheScreen) {
    KVTestDriver::prepareEnvironment();
    struct Case {
        const char* record;
        // The scale is the smaller of 375 / width and 812 / height. For 400 x 100 that is 0.9375,
        // giving 375 x 93.75; for 100 x 400 it is 2.03, giving 203 x 812, so small pictures are
        // enlarged as well.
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
    // Called for its side effect: the first call copies the UI bundle, from which the delete
    // button takes its picture.
    browsertest::env();
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    KVTestDriver driver;
    std::vector<std::shared_ptr<UIImage>> images;
    // Widths 300 to 340 give five different shades, so the pages can be told apart in the rendered
    // picture.
    for (int i = 0; i < 5; ++i) images.push_back(picture(300 + 10 * i, 200));
    auto browser = JQLocalImageBrowser::initWithImages(images, {}, true);
    auto deleted = std::make_shared<Deleted>();
    browser->actionDelegate = deleted;
    browser->show();
    driver.settle();
    // The label counts from 1, whereas selectedIndex counts from 0: index 2 is shown as \"3/5\".
    EXPECT_EQ(browser->bottomLabel()->text(), "1/5");
    auto trash = std::dynamic_pointer_cast<UIButton>(driver.findByAccessibilityLabel("local_browser_delete"));
    ASSERT_TRUE(trash);
    EXPECT_TRUE(trash->currentImage()) << "the bin picture is in the bundle";
    // Level with the page label, 15 points in from the right edge.
    EXPECT_NEAR(trash->convertPointToView(CGPointMake(9, 9), nullptr).y,
                browser->bottomLabel()->convertPointToView(CGPointMake(0, browser->bottomLabel()->bounds().size.height / 2),
                                                           nullptr).y, 0.5);
    EXPECT_EQ(CGRectGetMaxX(trash->frame()), 375 - 15);

    auto pager = browser->collectionView();
    const CGFloat w = pager->frame().size.width;
    // 0.4 of a page is nearer to page 0, so the label must stay as it is while the pager is
    // between pages.
    pager->setContentOffset(CGPointMake(w * 0.4, 0));
    EXPECT_EQ(browser->bottomLabel()->text(), "1/5") << "less than half a page";
    pager->setContentOffset(CGPointMake(w * 2, 0));
    driver.settle();
    EXPECT_EQ(browser->bottomLabel()->text(), "3/5");
    EXPECT_EQ(browser->selectedIndex, 2u);
    // Checks that the picture could be written; its content is not compared.
    EXPECT_TRUE(driver.renderToPNG((kvtest::pictureDir("JQUIBrowser") / "local-browser.png").string()));

    ASSERT_TRUE(driver.tapAccessibilityLabel("local_browser_delete"));
    driver.settle();
    ASSERT_EQ(deleted->images.size(), 1u);
    // Compares pointers, so the browser has to hand over the very object it was given for the
    // third page, not a copy.
    EXPECT_EQ(deleted->images[0], images[2]);
    EXPECT_FALSE(window->rootViewController()->presentedViewController()) << "closed after handing it over";
    KVTestDriver::resetUIState();
}

// A calling screen with one thumbnail per picture in a row, inside a
// container that is itself moved, so coordinates must be converted twice.
struct CallingScreen {
    // Holds the window and its controller for the length of a test or block. With a count of 0 the
    // list of thumbnails is empty, which is the case without a view to grow out of.
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::vector<std::shared_ptr<UIView>> thumbnails;

    explicit CallingScreen(size_t count) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        auto row = std::make_shared<UIView>(CGRectMake(10, 200, 355, 100));
        root->view()->addSubview(row);
        for (size_t i = 0; i < count; ++i) {
            // Thumbnails are 90 points apart inside the row: the third starts at x = 5 + 180 =
            // 185, which the row's own offset of 10 turns into 195 on the screen.
            auto thumb = std::make_shared<UIImageView>(CGRectMake(5 + 90 * CGFloat(i), 10, 80, 60));
            thumb->setContentMode(UIViewContentMode::ScaleAspectFill);
            row->addSubview(thumb);
            thumbnails.push_back(thumb);
        }
    }
    // A frame is given in the superview's coordinates, so the conversion starts from the row and
    // not from the thumbnail. The third one goes from (185, 10) to (195, 210), its size unchanged
    // at 80 x 60.
    CGRect thumbnailInWindow(size_t i) const {
        return thumbnails[i]->superview()->convertRectToView(thumbnails[i]->frame(), nullptr);
    }
};

// The picture views the browser lays over itself or the window for its
// animations (not the pager, not a page's own view).
std::vector<std::shared_ptr<UIImageView>> movingViews(const UIView& parent) {
    // Looks at direct subviews only. A page's own picture lies deeper, inside its cell, and is
    // therefore not counted until the browser moves it.
    std::vector<std::shared_ptr<UIImageView>> out;
    for (const auto& v : parent.subviews())
        if (auto image = std::dynamic_pointer_cast<UIImageView>(v)) out.push_back(image);
    return out;
}

// Each picture is a section with a single item, so the page number goes in as the section and the
// item is 0. The result is null if there is no such cell at the moment or it has another type.
std::shared_ptr<LWImagePreviewCell> pageCell(JQImageBrowser& browser, long page) {
    return std::dynamic_pointer_cast<LWImagePreviewCell>(
        browser.collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, page)));
}

TEST(JQImageBrowserTest, FactoriesMakeTheLocalAndTheWebBrowser) {
    KVTestDriver::prepareEnvironment();
    const auto images = std::vector<std::shared_ptr<UIImage>>{picture(40, 30), picture(50, 30)};
    auto local = std::dynamic_pointer_cast<JQLocalImageBrowser>(JQImageBrowser::browserWithImages(images, {}, true));
    ASSERT_TRUE(local);
    ASSERT_EQ(local->models.size(), 2u);
    EXPECT_EQ(local->models[1].img, images[1]);
    // The one deletion flag passed to the factory has to reach every model.
    EXPECT_TRUE(local->models[0].withDeletion && local->models[1].withDeletion);
    EXPECT_EQ(local->collectionView()->numberOfSections(), 2);

    auto web = std::dynamic_pointer_cast<JQWebImageBrowser>(
        JQImageBrowser::browserWithUrls({"https://cdn.example/a.gif", "https://cdn.example/b.gif"}, {images[0]}, {}));
    ASSERT_TRUE(web);
    ASSERT_EQ(web->models.size(), 2u);
    // Placeholders are matched to URLs by index; the second URL has no partner and keeps a null
    // placeholder.
    EXPECT_EQ(web->models[0].placeholder, images[0]);
    EXPECT_FALSE(web->models[1].placeholder) << "fewer placeholders than URLs";
    EXPECT_EQ(web->prefetchStrategy->adjacentStrategy(), 1);
    EXPECT_EQ(web->prefetchStrategy->imageUrls(),
              (std::vector<std::string>{"https://cdn.example/a.gif", "https://cdn.example/b.gif"}));
    KVTestDriver::resetUIState();
}

TEST(JQImageBrowserTest, TheStatusBarIsHiddenWhileOpenAndComesBackAsItWas) {
    KVTestDriver::prepareEnvironment();
    KVTestDriver driver;
    // Both starting states are tried, because a browser that simply showed the bar on closing
    // would pass with false and fail with true.
    for (const bool hiddenBefore : {false, true}) {
        // A new window and controller for each pass, so nothing presented in the first can affect
        // the second.
        CallingScreen screen(1);
        UIApplication::setStatusBarHidden(hiddenBefore);
        auto browser = JQImageBrowser::browserWithImages({picture(300, 200)}, {}, false);
        browser->show();
        driver.settle();
        EXPECT_TRUE(UIApplication::isStatusBarHidden()) << hiddenBefore;
        browser->dismiss();
        driver.settle();
        ASSERT_FALSE(screen.root->presentedViewController()) << hiddenBefore;
        EXPECT_EQ(UIApplication::isStatusBarHidden(), hiddenBefore) << "as the calling screen had it";
    }
    // The last pass leaves the bar hidden, as it found it. The setting belongs to the application
    // and would carry over into later tests.
    UIApplication::setStatusBarHidden(false);
    KVTestDriver::resetUIState();
}

TEST(JQImageBrowserTest, TheImageGrowsOutOfItsThumbnailAndShrinksBackIntoTheCurrentPagesOne) {
    KVTestDriver::prepareEnvironment();
    KVTestDriver driver;
    CallingScreen screen(3);
    auto browser = JQImageBrowser::browserWithImages({picture(400, 300), picture(300, 400), picture(200, 200)},
                                                     screen.thumbnails, false);
    browser->show();
    // Runs the work that is due without moving the clock through the animation, so the checks
    // below see the opening while it is under way. settle() would already have finished it.
    driver.runUntilIdle();

    // Opening: the page's own view waits hidden under a copy that takes the
    // thumbnail's look and ends over the page.
    auto first = pageCell(*browser, 0);
    ASSERT_TRUE(first);
    auto pageView = first->imagePreiew()->imageView();
    EXPECT_EQ(pageView->alpha(), 0);
    auto moving = movingViews(*browser->view());
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_EQ(moving[0]->image(), pageView->image());
    EXPECT_EQ(moving[0]->contentMode(), UIViewContentMode::ScaleAspectFill);
    EXPECT_TRUE(moving[0]->clipsToBounds());
    // The copy's frame is already its destination, because the property holds the animation's end
    // value. It is converted into the browser view's coordinates, the copy's parent.
    EXPECT_EQ(moving[0]->frame(), pageView->convertRectToView(pageView->bounds(), browser->view().get()));
    EXPECT_EQ(browser->outerView, screen.thumbnails[0]);
    // Moves the clock by exactly the animation's length; the loop then runs the completion, which
    // removes the copy and reveals the page's own view.
    driver.advance(JQImageBrowser::kAnimationSeconds);
    driver.runUntilIdle();
    EXPECT_TRUE(movingViews(*browser->view()).empty()) << "the copy goes when the animation ends";
    EXPECT_EQ(pageView->alpha(), 1);
    EXPECT_EQ(browser->collectionView()->backgroundColor(), std::optional<UIColor>(UIColor::blackColor()));

    // Closing from the third page: its picture moves onto the window and
    // shrinks into the third thumbnail while the browser fades.
    browser->collectionView()->setContentOffset(CGPointMake(browser->collectionView()->frame().size.width * 2, 0));
    driver.runUntilIdle();
    ASSERT_EQ(browser->selectedIndex, 2u);
    // Counted while the browser is open and before the picture joins the window. Once closed, the
    // count must be one lower: the browser's view has gone and the picture has not been left
    // behind.
    const size_t windowViews = screen.window->subviews().size();
    browser->dismiss();
    // Opening used the first thumbnail; closing has to pick again by the current page, otherwise
    // the picture would shrink into the wrong place.
    EXPECT_EQ(browser->outerView, screen.thumbnails[2]);
    ASSERT_TRUE(browser->currentImageView);
    EXPECT_EQ(browser->currentImageView->superview(), screen.window) << "survives the browser's fade";
    // Already the final position, in window coordinates because the window is now the parent:
    // (195, 210) with a size of 80 x 60.
    EXPECT_EQ(browser->currentImageView->frame(), screen.thumbnailInWindow(2));
    EXPECT_EQ(browser->view()->alpha(), 0);
    EXPECT_TRUE(screen.root->presentedViewController()) << "gone only when the animation ends";
    driver.advance(JQImageBrowser::kAnimationSeconds);
    driver.runUntilIdle();
    EXPECT_FALSE(screen.root->presentedViewController());
    // The test still holds the picture through the browser, so its removal is checked by the
    // missing superview and not by its release.
    EXPECT_FALSE(browser->currentImageView->superview());
    EXPECT_EQ(screen.window->subviews().size(), windowViews - 1);
    KVTestDriver::resetUIState();
}

TEST(JQImageBrowserTest, WithoutThumbnailsThePictureFadesInAndOut) {
    KVTestDriver::prepareEnvironment();
    KVTestDriver driver;
    CallingScreen screen(0);
    auto browser = JQImageBrowser::browserWithImages({picture(400, 300)}, {}, false);
    browser->show();
    driver.runUntilIdle();
    // Even without a thumbnail a copy is laid over the page for the opening, but it fades in and
    // takes no clipping from a calling view.
    auto moving = movingViews(*browser->view());
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_FALSE(moving[0]->clipsToBounds()) << "no thumbnail's look to take";
    EXPECT_EQ(moving[0]->alpha(), 1);
    EXPECT_FALSE(browser->outerView);
    driver.advance(JQImageBrowser::kAnimationSeconds);
    driver.runUntilIdle();

    auto pageView = pageCell(*browser, 0)->imagePreiew()->imageView();
    // Taken before dismiss(), which moves the view from its page onto the window. In window
    // coordinates the rectangle can be compared directly with the view's frame afterwards.
    const CGRect before = pageView->convertRectToView(pageView->bounds(), nullptr);
    browser->dismiss();
    EXPECT_EQ(pageView->superview(), screen.window);
    EXPECT_EQ(pageView->frame(), before) << "stays where it was";
    // The fade's target value; the picture is still being drawn until the clock has run through
    // the animation.
    EXPECT_EQ(pageView->alpha(), 0);
    driver.advance(JQImageBrowser::kAnimationSeconds);
    driver.runUntilIdle();
    EXPECT_FALSE(screen.root->presentedViewController());
    KVTestDriver::resetUIState();
}

TEST(JQImageBrowserTest, ATapClosesOnlyOnceThePagesDoubleTapHasFailed) {
    KVTestDriver::prepareEnvironment();
    KVTestDriver driver;
    CallingScreen screen(0);
    auto browser = JQImageBrowser::browserWithImages({picture(400, 300)}, {}, false);
    browser->show();
    driver.settle();
    // About the centre of the 375 x 812 screen, so the tap lands on the fitted picture.
    const CGPoint middle = CGPointMake(187, 406);

    // A double tap zooms the page and leaves the browser open.
    ASSERT_TRUE(driver.tap(middle, 2));
    driver.settle();
    EXPECT_TRUE(screen.root->presentedViewController());
    auto preview = pageCell(*browser, 0)->imagePreiew();
    EXPECT_GT(preview->zoomScale(), 1);

    ASSERT_TRUE(driver.tap(middle));
    // Runs what is due but does not wait out the time allowed for a second tap. The browser must
    // still be fully opaque here; settle() then lets the double tap fail and the closing run to
    // its end.
    driver.runUntilIdle();
    EXPECT_EQ(browser->view()->alpha(), 1) << "still waiting for a second tap";
    driver.settle();
    EXPECT_FALSE(screen.root->presentedViewController());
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
    // Both insets equal the view's width of 60: the pull counts at that distance and the view
    // rests there.
    EXPECT_EQ(edge->refreshableInset(), std::optional<CGFloat>(60));
    EXPECT_EQ(edge->refreshingInset(), std::optional<CGFloat>(60));
    // The arrow stands 4 points above the text.
    EXPECT_NEAR(CGRectGetMaxY(edge->imageView()->frame()), edge->tipLabel()->frame().origin.y - 4, 0.01);

    edge->refreshStateChanged(LWRefreshStatePastThreshold);
    // The state change starts the turn but leaves the text alone; the new wording comes when the
    // animation has ended, within the 0.3 s that follow.
    EXPECT_EQ(edge->tipLabel()->text(), JQCommodityBrowserRightView::kSlideText) << "only when the turn ends";
    driver.advance(0.3);
    EXPECT_EQ(edge->tipLabel()->text(), JQCommodityBrowserRightView::kReleaseText);
    // A rotation has a = cos and b = sin of its angle, so half a turn gives -1 and 0. Checking a
    // alone would not say that the turn is complete.
    EXPECT_NEAR(edge->imageView()->transform().b, 0, 1e-9);
    EXPECT_NEAR(edge->imageView()->transform().a, -1, 1e-9) << "half a turn";

    edge->refreshStateChanged(LWRefreshStateUnderThreshold);
    driver.advance(0.3);
    EXPECT_EQ(edge->tipLabel()->text(), JQCommodityBrowserRightView::kSlideText);
    EXPECT_NEAR(edge->imageView()->transform().a, 1, 1e-9);

    edge->refreshStateChanged(LWRefreshStatePastThreshold);
    driver.advance(0.3);
    // The clock is not advanced after this state, so text and arrow have to be back at once and
    // not through the turning animation.
    edge->refreshStateChanged(LWRefreshStateEnded);
    EXPECT_EQ(edge->tipLabel()->text(), JQCommodityBrowserRightView::kSlideText);
    EXPECT_NEAR(edge->imageView()->transform().a, 1, 1e-9);
    // The view is 300 points high, so the arrow now starts exactly at its bottom edge, outside the
    // visible height.
    EXPECT_EQ(edge->imageView()->frame().origin.y, 300);
}

}  // namespace

#include "JQUI/Browser/JQWebImageBrowser.h"
#include "support/WebImageTestEnvironment.h"

namespace {

TEST(JQWebImageBrowserTest, PagesLoadTheirThumbnailsAndAFailedOneSaysSo) {
    KVTestDriver::prepareEnvironment();
    auto& env = browsertest::env();
    env.reset();
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    KVTestDriver driver;

    const std::string good = env.publishBanner(1, 750, 467);
    // Nothing is published at this path by the test, so the second page's load ends in a failure.
    const std::string missing = env.server().baseURL(KVServerHost::CDN) + "/qv-backend/images/none.jpg";
    // Never shown: this browser serves to check what construction alone decides for one URL and no
    // thumbnails.
    auto single = JQWebImageBrowser::initWithUrls({good}, {}, {});
    EXPECT_FALSE(single->pageControl) << "one page: no dots";
    EXPECT_TRUE(single->needOriginalImage) << "no views on the calling screen";
    EXPECT_EQ(single->thumbnailUrlOriginalUrl("https://cdn.example/a.gif"), "https://cdn.example/a.gif");

    auto browser = JQWebImageBrowser::initWithUrls({good, missing}, {}, {});
    ASSERT_TRUE(browser->pageControl);
    EXPECT_EQ(browser->pageControl->numberOfPages(), 2);
    browser->show();
    // The download is real work on the test server, so the test waits for the model's flag, with a
    // limit, and does not rely on a fixed step of the clock.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return browser->models[0].loaded; }, 20));
    driver.settle();
    auto page = std::dynamic_pointer_cast<LWImagePreviewCell>(
        browser->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0)));
    ASSERT_TRUE(page);
    // The flag alone does not tell success, since a failed page is marked loaded too. The picture
    // itself has to be there.
    ASSERT_TRUE(page->imagePreiew()->imageView()->image());
    EXPECT_EQ(page->imagePreiew()->imageView()->bounds().size.width, 375) << "fitted to the screen";
    auto firstSpinner = page->viewWithTag(JQWebImageBrowser::kSpinnerTag);
    ASSERT_TRUE(firstSpinner);
    EXPECT_EQ(firstSpinner->bounds().size, CGSizeMake(18, 18));
    EXPECT_EQ(firstSpinner->center(), CGPointMake(page->bounds().size.width / 2, page->bounds().size.height / 2));

    // Goes to the second page to check the dots, then back, so that the picture written below
    // shows the page that has loaded.
    browser->collectionView()->setContentOffset(CGPointMake(browser->collectionView()->frame().size.width, 0));
    driver.settle();
    EXPECT_EQ(browser->pageControl->currentPage(), 1);
    browser->collectionView()->setContentOffset(CGPointZero);
    driver.settle();
    EXPECT_TRUE(driver.renderToPNG((kvtest::pictureDir("JQUIBrowser") / "web-browser.png").string()));
    browser->collectionView()->setContentOffset(CGPointMake(browser->collectionView()->frame().size.width, 0));
    driver.settle();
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

namespace {

TEST(JQWebImageBrowserTest, CachedPagesGrowOutOfTheirThumbnailsAndPrefetchBothNeighbours) {
    KVTestDriver::prepareEnvironment();
    auto& env = browsertest::env();
    env.reset();
    KVTestDriver driver;
    CallingScreen screen(3);
    const std::vector<std::string> urls = {env.publishBanner(1), env.publishBanner(2), env.publishBanner(3)};

    // With thumbnails on the calling screen the pages load the screen-wide
    // thumbnail; a GIF stays as it is.
    auto probe = JQWebImageBrowser::initWithUrls(urls, {}, screen.thumbnails);
    EXPECT_FALSE(probe->needOriginalImage);
    EXPECT_EQ(probe->thumbnailUrlOriginalUrl("https://cdn.example/a.gif"), "https://cdn.example/a.gif");
    std::vector<std::string> thumbs;
    for (const auto& url : urls) thumbs.push_back(probe->thumbnailUrlOriginalUrl(url));
    EXPECT_EQ(thumbs[0], thumbnailUrlWithWidthWithHexColor(urls[0], 375, "#F4F4F4"));

    // The calling screen has shown them, so all three are in the cache.
    int loaded = 0;
    std::vector<std::shared_ptr<KVWebImageCombinedOperation>> loads;
    for (const auto& thumb : thumbs) {
        loads.push_back(KVWebImageManager::sharedManager()->loadImageWithURL(
            NSURL::URLWithString(thumb), 0, nullptr,
            [&](const std::shared_ptr<UIImage>& image, const std::optional<NSData>&, const NSErrorPtr&, KVImageCacheType,
                bool finished, const std::shared_ptr<NSURL>&) { loaded += finished && image ? 1 : 0; }));
    }
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return loaded == 3; }, 20));

    // Built only after the cache is filled: the models take their loaded state on construction, as
    // the check before show() proves.
    auto browser = JQWebImageBrowser::initWithUrls(urls, {}, screen.thumbnails);
    for (const auto& item : browser->models) EXPECT_TRUE(item.loaded) << item.url;
    browser->show();
    // The opening starts once the cache has answered for the first page, so the test waits for the
    // moving copy instead of assuming it is there at once.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !movingViews(*browser->view()).empty(); }, 20));
    auto moving = movingViews(*browser->view());
    EXPECT_TRUE(moving[0]->clipsToBounds()) << "grows out of the first thumbnail";
    EXPECT_EQ(moving[0]->contentMode(), UIViewContentMode::ScaleAspectFill);
    EXPECT_EQ(browser->outerView, screen.thumbnails[0]);
    auto spinner = pageCell(*browser, 0)->viewWithTag(JQWebImageBrowser::kSpinnerTag);
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isHidden()) << "nothing to wait for";

    // From page 0 of 3 the neighbours are page 1 and, wrapping round, page 2. Both lists are
    // sorted because the order in which the map is walked is not part of the check.
    std::vector<std::string> prefetched;
    for (const auto& [url, operation] : browser->prefetchStrategy->prefetchMap()) prefetched.push_back(url);
    std::sort(prefetched.begin(), prefetched.end());
    std::vector<std::string> neighbours = {thumbs[1], thumbs[2]};
    std::sort(neighbours.begin(), neighbours.end());
    EXPECT_EQ(prefetched, neighbours) << "the next page and, round the end, the last";
    driver.settle();
    // The one request per picture is the load that filled the cache; showing and prefetching must
    // add none.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(env.requestsFor("banner-" + std::to_string(n) + ".jpg").size(), 1u) << "from the cache, " << n;
    KVTestDriver::resetUIState();
}

}  // namespace

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "support/HeldAnswer.h"

namespace {

// A page cell reused for another page while something for its first page
// is on its way: neither the picture's download nor the cache's answer of
// that page may reach the new one.
TEST(JQWebImageBrowserTest, AReusedPageCellDropsWhatWasMeantForItsEarlierPage) {
    KVTestDriver::prepareEnvironment();
    auto& env = browsertest::env();
    env.reset();
    KVTestDriver driver;
    // Page 2's picture is narrower than the others, so a page shows whose it is.
    const std::vector<std::string> urls = {env.publishBanner(1), env.publishBanner(2), env.publishBanner(3, 600, 300)};
    // Loads the given addresses into the cache and waits until all have brought a picture; false
    // means the limit was reached. The callbacks write to the local counter by reference, so the
    // function waits for them before it returns.
    const auto cacheAll = [&](const std::vector<std::string>& thumbs) {
        int loaded = 0;
        std::vector<std::shared_ptr<KVWebImageCombinedOperation>> loads;
        for (const auto& thumb : thumbs)
            loads.push_back(KVWebImageManager::sharedManager()->loadImageWithURL(
                NSURL::URLWithString(thumb), 0, nullptr,
                [&](const std::shared_ptr<UIImage>& image, const std::optional<NSData>&, const NSErrorPtr&,
                    KVImageCacheType, bool finished, const std::shared_ptr<NSURL>&) { loaded += finished && image; }));
        return KVTestDriver::runUntil([&] { return loaded == int(thumbs.size()); }, 20);
    };

    // The first page's download is held; the last page is cached.
    {
        CallingScreen screen(0);
        // Without thumbnails the pages load other addresses than with them, so the addresses to
        // cache and to hold are asked from a browser built the same way.
        auto browser = JQWebImageBrowser::initWithUrls(urls, {}, {});
        ASSERT_TRUE(cacheAll({browser->thumbnailUrlOriginalUrl(urls[2])}));
        const std::string firstThumb = browser->thumbnailUrlOriginalUrl(urls[0]);
        const std::string firstPath = NSURL::URLWithString(firstThumb)->path();
        kvtest::HeldAnswer held;
        // The server's answer for the first page blocks in wait() until release(). Its picture is
        // 750 pixels wide and so can be told from the last page's 600.
        env.server().route(KVServerHost::CDN, "GET", firstPath,
                           [wait = held.waiter(), bytes = kvtest::WebImageTestEnvironment::picture(
                                                      750, 467, 9, 9, 9, true)](const KVServerRequest&) {
                               wait();
                               KVServerResponse response;
                               response.body = bytes;
                               response.contentType = "image/jpeg";
                               return response;
                           });
        // Built again now that the last page is cached, because a browser made earlier would not
        // have it marked as loaded.
        browser = JQWebImageBrowser::initWithUrls(urls, {}, {});
        browser->show();
        // The request must have reached the server before the pager moves; otherwise the scroll
        // could come first and there would be no download in flight to drop.
        ASSERT_TRUE(
            KVTestDriver::runUntil([&] { return !env.server().requests(KVServerHost::CDN, firstPath).empty(); }, 20));
        auto cell = pageCell(*browser, 0);
        ASSERT_TRUE(cell);
        browser->collectionView()->setContentOffset(CGPointMake(browser->collectionView()->frame().size.width * 2, 0));
        // Makes the pager fill the new page at once, so the cell can be compared before the loop
        // runs on.
        browser->collectionView()->layoutIfNeeded();
        // The whole test rests on this: if the pager used a second cell, a late answer could not
        // reach the wrong page and the checks below would pass for no reason.
        ASSERT_EQ(pageCell(*browser, 2), cell) << "the first page's cell shows the last page now";
        // Looks at the cell anew on each call of the wait; a cell still without a picture counts
        // as not ready.
        const auto shows600 = [&] {
            auto image = cell->imagePreiew()->imageView()->image();
            return image && image->pixelWidth() == 600;
        };
        // Not settled: the held download is work the loop would wait for.
        ASSERT_TRUE(KVTestDriver::runUntil(shows600, 20));
        // Let go only when the last page's picture is in place, so a late first picture would
        // overwrite it and show up as a width of 750.
        held.release();
        ASSERT_TRUE(RunLoop::main().runUntilIdle(10));
        driver.settle();
        ASSERT_TRUE(cell->imagePreiew()->imageView()->image());
        EXPECT_EQ(cell->imagePreiew()->imageView()->image()->pixelWidth(), 600) << "the first page's picture came in";
        // The text belongs to a failed load. Giving up the first page's load must not be reported
        // to the user as a network error.
        EXPECT_FALSE(driver.findByText("网络故障，单击退出"));
        EXPECT_FALSE(browser->models[0].loaded) << "its load was given up, not ended";
        auto spinner = cell->viewWithTag(JQWebImageBrowser::kSpinnerTag);
        ASSERT_TRUE(spinner);
        EXPECT_TRUE(spinner->isHidden());
        browser->dismiss();
        driver.settle(1);
    }
    // Clears the UI between the halves, so the second opens on a calling screen of its own.
    KVTestDriver::resetUIState();

    // Everything cached, opened from thumbnails: the first page's cache
    // answer is on its way when its cell is taken for the last page.
    {
        CallingScreen screen(3);
        // With thumbnails passed the pages use the narrower addresses, so the cache is filled
        // again for these before the browser under test is built.
        auto browser = JQWebImageBrowser::initWithUrls(urls, {}, screen.thumbnails);
        std::vector<std::string> thumbs;
        for (const auto& url : urls) thumbs.push_back(browser->thumbnailUrlOriginalUrl(url));
        ASSERT_TRUE(cacheAll(thumbs));
        browser = JQWebImageBrowser::initWithUrls(urls, {}, screen.thumbnails);
        browser->show();
        // Layout is forced without running the loop. The first page's cell exists and has asked
        // the cache, but the answer cannot arrive until the loop runs, and by then the cell
        // belongs to the last page.
        browser->view()->layoutIfNeeded();
        browser->collectionView()->layoutIfNeeded();
        auto cell = pageCell(*browser, 0);
        ASSERT_TRUE(cell);
        browser->collectionView()->setContentOffset(CGPointMake(browser->collectionView()->frame().size.width * 2, 0));
        browser->collectionView()->layoutIfNeeded();
        ASSERT_EQ(pageCell(*browser, 2), cell);
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return !movingViews(*browser->view()).empty(); }, 20));
        auto moving = movingViews(*browser->view());
        ASSERT_TRUE(moving[0]->image());
        // The copy must take the picture of the page now in view; 750 would mean the first page's
        // answer had started the opening.
        EXPECT_EQ(moving[0]->image()->pixelWidth(), 600) << "opened with the first page's picture";
        driver.settle(1);
        ASSERT_TRUE(cell->imagePreiew()->imageView()->image());
        EXPECT_EQ(cell->imagePreiew()->imageView()->image()->pixelWidth(), 600);
    }
    KVTestDriver::resetUIState();
}

TEST(JQWebImageBrowserTest, ThePageDotsAreTheBundlesPictures) {
    KVTestDriver::prepareEnvironment();
    browsertest::env();
    auto browser = JQWebImageBrowser::initWithUrls(
        {"https://cdn.example/a.gif", "https://cdn.example/b.gif", "https://cdn.example/c.gif"}, {}, {});
    ASSERT_TRUE(browser->pageControl);
    const auto dot = UIImage_jq_imageNamed("homepage_switching_point_white", "JQUI");
    const auto current = UIImage_jq_imageNamed("homepage_switching_point", "JQUI");
    ASSERT_TRUE(dot && current) << "both are in the bundle";
    // The selected dot (7 pt) and the others (6 pt), at their own sizes.
    ASSERT_EQ(current->size(), CGSizeMake(7, 7));
    ASSERT_EQ(dot->size(), CGSizeMake(6, 6));
    browser->pageControl->layoutIfNeeded();
    // Three dots stand 12 points apart from start to start, and the last adds its own 6: 2 x 12 +
    // 6 = 30. The height is that of the larger, selected dot.
    EXPECT_EQ(browser->pageControl->frame().size, CGSizeMake(6 + 12 * 2, 7));
    const auto& dots = browser->pageControl->subviews();
    ASSERT_EQ(dots.size(), 3u);
    // Nothing has been scrolled, so dot 0 is the selected one and the other two are plain.
    for (size_t i = 0; i < dots.size(); ++i) {
        auto shown = std::dynamic_pointer_cast<UIImageView>(dots[i]);
        ASSERT_TRUE(shown && shown->image()) << i;
        EXPECT_EQ(shown->image()->pixelWidth(), i == 0 ? current->pixelWidth() : dot->pixelWidth()) << i;
        EXPECT_EQ(shown->frame().size, i == 0 ? CGSizeMake(7, 7) : CGSizeMake(6, 6)) << i;
    }
    // The loop tells the two pictures apart by their pixel width, which proves something only if
    // the widths differ.
    EXPECT_NE(current->pixelWidth(), dot->pixelWidth());
    KVTestDriver::resetUIState();
}

}  // namespace
