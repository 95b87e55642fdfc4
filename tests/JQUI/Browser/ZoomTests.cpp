// Zooming the browsers' pages with two fingers, and what a page reused after
// a zoom shows: the local, web and media browsers share the zoomable page,
// which a pinch zooms between 1 and 2 around the fingers; a page the pager
// reuses for another picture starts unzoomed, with that picture in place.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "BrowserTestSupport.h"
#include "JQFoundation/JQImageContext.h"
#include "JQUI/Browser/JQLocalImageBrowser.h"
#include "JQUI/Browser/JQMediaBrowser.h"
#include "JQUI/Browser/JQWebImageBrowser.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIWindow.h"
#include "support/TestSupport.h"

namespace {

// A field of one colour, its red channel set by the caller, so each page's
// picture is told apart by its pixels.
std::shared_ptr<UIImage> plainPicture(CGFloat w, CGFloat h, double red) {
    return jqf::drawnImage(CGSizeMake(w, h), [w, h, red](const CGContextRef& c) {
        CGContextSetFillColorWithColor(c, UIColor::colorWithRed(red, 0.6, 0.3, 1).CGColor());
        CGContextFillRect(c, CGRectMake(0, 0, w, h));
    });
}

std::shared_ptr<LWImagePreviewCell> browserPage(JQImageBrowser& browser, long page) {
    return std::dynamic_pointer_cast<LWImagePreviewCell>(
        browser.collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, page)));
}


class BrowserZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        browsertest::env().reset();
        window_ = std::make_shared<UIWindow>();
        window_->setRootViewController(std::make_shared<UIViewController>());
        window_->makeKeyAndVisible();
        driver_.settle();
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver_.settle(5);
    }
    std::shared_ptr<UIWindow> window_;
    KVTestDriver driver_;
};

TEST_F(BrowserZoomTest, EachBrowsersPageZoomsByAPinchBetweenOneAndTwo) {
    auto& env = browsertest::env();
    struct Case {
        const char* record;
        std::function<std::shared_ptr<JQImageBrowser>()> open;
        std::function<bool(JQImageBrowser&)> ready;
    } cases[] = {
        {"local", [] { return JQLocalImageBrowser::initWithImages({plainPicture(300, 200, 0.9)}, {}, false); },
         [](JQImageBrowser&) { return true; }},
        {"web",
         [&] {
             return std::static_pointer_cast<JQImageBrowser>(
                 JQWebImageBrowser::initWithUrls({env.publishBanner(1, 750, 467)}, {}, {}));
         },
         [](JQImageBrowser& b) { return static_cast<JQWebImageBrowser&>(b).models[0].loaded; }},
        {"media",
         [] {
             auto picture = std::make_shared<JQMediaBrowserModel>();
             picture->image = plainPicture(300, 200, 0.5);
             return std::static_pointer_cast<JQImageBrowser>(JQMediaBrowser::initWithImages({picture}, {}));
         },
         [](JQImageBrowser&) { return true; }},
    };
    for (const auto& c : cases) {
        auto browser = c.open();
        browser->show();
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return c.ready(*browser); }, 20)) << c.record;
        driver_.settle();
        auto page = browserPage(*browser, 0);
        ASSERT_TRUE(page) << c.record;
        auto preview = page->imagePreiew();
        auto view = preview->imageView();
        ASSERT_TRUE(view->image()) << c.record;
        const CGSize fitted = view->bounds().size;
        EXPECT_EQ(fitted.width, 375) << c.record << ": fitted to the screen";

        // Apart, three times the spread: zoom stops at 2. The picture's point
        // under the fingers (its middle, a quarter across) stays under them.
        const CGPoint fingers = CGPointMake(94, 406);
        driver_.pinch(fingers, 60, 180);
        EXPECT_EQ(preview->zoomScale(), 2.0) << c.record;
        EXPECT_EQ(view->bounds().size, CGSizeMake(fitted.width * 2, fitted.height * 2)) << c.record;
        EXPECT_EQ(preview->contentSize(), CGSizeMake(fitted.width * 2, fitted.height * 2)) << c.record;
        EXPECT_NEAR(view->convertPointToView(CGPointMake(view->bounds().size.width / 4, view->bounds().size.height / 2),
                                             nullptr).x,
                    fingers.x, 0.5)
            << c.record;
        EXPECT_TRUE(browser->presentingViewController()) << c.record << ": a pinch is no tap that closes";

        // Together: back to 1, never below, the picture centred again.
        driver_.pinch(fingers, 180, 20);
        EXPECT_EQ(preview->zoomScale(), 1.0) << c.record;
        EXPECT_EQ(view->bounds().size, fitted) << c.record;
        EXPECT_EQ(view->center(), CGPointMake(187.5, 406)) << c.record;
        browser->dismissViewControllerAnimated(false);
        driver_.settle();
    }
}

// Zoomed in and scrolled, page 0 is left; the pager reuses its cell for page
// 2. That page shows its own picture at its own size, centred, nothing
// scrolled, and a double tap zooms it to twice that size.
TEST_F(BrowserZoomTest, APageReusedAfterAZoomShowsItsPictureUnzoomedAndInPlace) {
    const double reds[] = {0.9, 0.7, 0.2};
    auto browser = JQLocalImageBrowser::initWithImages(
        {plainPicture(300, 200, reds[0]), plainPicture(320, 240, reds[1]), plainPicture(200, 100, reds[2])}, {}, false);
    browser->show();
    driver_.settle();
    auto first = browserPage(*browser, 0);
    ASSERT_TRUE(first);
    driver_.pinch(CGPointMake(300, 500), 60, 180);
    ASSERT_EQ(first->imagePreiew()->zoomScale(), 2.0);
    ASSERT_NE(first->imagePreiew()->contentOffset(), CGPointZero) << "zoomed around a point off the middle";

    auto pager = browser->collectionView();
    pager->setContentOffset(CGPointMake(pager->frame().size.width * 2, 0));
    driver_.settle();
    auto reused = browserPage(*browser, 2);
    ASSERT_EQ(reused, first) << "the pager reuses page 0's cell for page 2";
    auto preview = reused->imagePreiew();
    auto view = preview->imageView();
    const CGSize fitted = CGSizeMake(375, 187.5);  // 200 x 100 fitted to the screen
    EXPECT_EQ(preview->zoomScale(), 1.0);
    EXPECT_EQ(preview->contentOffset(), CGPointZero);
    EXPECT_LE(preview->contentSize().width, preview->bounds().size.width) << "nothing to drag into";
    EXPECT_LE(preview->contentSize().height, preview->bounds().size.height);
    EXPECT_EQ(view->bounds().size, fitted);
    EXPECT_EQ(view->center(), CGPointMake(187.5, 406));

    // On screen: the picture's colour across its band, black above and
    // below it.
    auto screen = KVRenderScreenToContext();
    ASSERT_TRUE(screen);
    for (const CGPoint p : {CGPointMake(5, 406), CGPointMake(187, 320), CGPointMake(370, 490)}) {
        EXPECT_NEAR(screen->pixelAtPoint(p).r / 255.0, reds[2], 0.02) << "inside the picture at " << p.x << "," << p.y;
    }
    for (const CGPoint p : {CGPointMake(187, 300), CGPointMake(187, 510)}) {
        const KVRGBA pixel = screen->pixelAtPoint(p);
        EXPECT_EQ(pixel.r + pixel.g + pixel.b, 0) << "black outside the picture at " << p.x << "," << p.y;
    }
    EXPECT_TRUE(driver_.renderToPNG((kvtest::pictureDir("JQUIBrowser") / "reused-page.png").string()));

    driver_.tap(CGPointMake(187, 406), 2);
    EXPECT_EQ(preview->zoomScale(), 2.0);
    EXPECT_EQ(view->bounds().size, CGSizeMake(fitted.width * 2, fitted.height * 2)) << "twice this picture's size";
    EXPECT_TRUE(browser->presentingViewController()) << "a double tap does not close";
}

}  // namespace
