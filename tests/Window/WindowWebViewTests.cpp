// Web views in the window: the engine's own widget stands where the web view
// is, so the page is live (its pixels, its links, its fields take the X
// events), moving, clipping and going away with the view.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "WebKit/WKWebView.h"
#include "Window/KVWindowHost.h"

#include "Window/XWindowDriver.h"

namespace {

using namespace kvwindowtest;

// A red page whose link turns it blue (through the address's fragment, a
// real navigation in the page), with a field at its foot.
const char* const kPage = R"(<!doctype html>
<html><head><meta name="viewport" content="width=device-width">
<style>
  html, body { margin: 0; height: 100%; background: rgb(255, 0, 0); }
  a { position: absolute; left: 0; top: 0; width: 120px; height: 60px; display: block; background: rgb(0, 160, 0); }
  input { position: absolute; left: 0; top: 200px; width: 200px; height: 40px; font-size: 20px; }
</style></head>
<body><a id="link" href="#next">next</a><input id="field">
<script>
  addEventListener('hashchange', () => { document.body.style.background = 'rgb(0, 0, 255)'; });
</script></body></html>)";

class FinishRecorder : public WKNavigationDelegate {
public:
    int finished = 0;
    void webViewDidFinishNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) override { ++finished; }
};

// A navigation stack whose root shows a native bar on top and, inside a
// scroll view, the web view 300 points tall; a text field of the app's own
// sits beside it.
struct PageScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<WKWebView> web;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<FinishRecorder> recorder = std::make_shared<FinishRecorder>();

    PageScreen() {
        auto root = std::make_shared<UIViewController>();
        root->setTitle("Page");
        root->view()->setBackgroundColor(UIColor::whiteColor());
        field = std::make_shared<UITextField>();
        field->setFrame(CGRectMake(20, 100, 300, 40));
        field->setBackgroundColor(UIColor::colorWithRed(0.93, 0.93, 0.97, 1));
        root->view()->addSubview(field);
        scroll = std::make_shared<UIScrollView>(CGRectMake(0, 200, 375, 400));
        scroll->setBackgroundColor(UIColor::colorWithRed(1, 1, 0, 1));
        scroll->setContentSize(CGSizeMake(375, 1000));
        web = std::make_shared<WKWebView>(CGRectMake(20, 50, 335, 300));
        web->setNavigationDelegate(recorder);
        scroll->addSubview(web);
        root->view()->addSubview(scroll);
        nav = std::make_shared<UINavigationController>(root);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
};

class WindowWebViewTest : public ::testing::Test, protected XWindowDriver {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        screen_ = std::make_unique<PageScreen>();
        screen_->web->loadHTMLString(kPage, NSURL::URLWithString("http://127.0.0.1/page"));
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return screen_->recorder->finished > 0; }, 60)) << "the page did not load";
    }
    void TearDown() override {
        closeWindow();
        screen_.reset();
        KVTestDriver::resetUIState();
    }

    // A point of the page (CSS pixels are the view's points) on the screen.
    CGPoint pagePoint(double x, double y) const {
        const CGRect r = screen_->web->convertRectToView(screen_->web->bounds(), nullptr);
        return CGPointMake(r.origin.x + x, r.origin.y + y);
    }
    // Waits until the window's pixel at a screen point is `colour`: the page
    // paints on its own time, so each turn takes a new frame from the server.
    bool waitForPixel(CGPoint p, unsigned long colour) {
        const int x = static_cast<int>(p.x * host_->scale()), y = static_cast<int>(p.y * host_->scale());
        unsigned long last = 0;
        const bool seen = KVTestDriver::runUntil([&] {
            const auto picture = shot();
            last = picture.image ? picture.at(x, y) : 0;
            return channelDistance(last, colour) <= 8;
        });
        if (!seen) ADD_FAILURE() << std::hex << "pixel at " << x << "," << y << " is " << last << ", not " << colour;
        return seen;
    }
    std::string script(const std::string& source) {
        std::string text;
        bool done = false;
        screen_->web->evaluateJavaScript(source, [&](const nlohmann::json& result, const NSErrorPtr&) {
            text = result.is_string() ? result.get<std::string>() : result.dump();
            done = true;
        });
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return done; }));
        return text;
    }

    std::unique_ptr<PageScreen> screen_;
};

TEST_F(WindowWebViewTest, ThePageIsLiveInTheWindowAndItsLinkTakesAClick) {
    openWindow();
    ASSERT_TRUE(waitForPixel(pagePoint(200, 100), 0xff0000)) << "the page is not in the window";

    // A change the page makes shows in the window at once, where the
    // renderer's picture still has the paint taken when the load finished.
    const uint64_t paints = screen_->web->kvPaintCount();
    script("document.getElementById('field').style.background = 'rgb(0, 255, 255)'");
    EXPECT_TRUE(waitForPixel(pagePoint(100, 220), 0x00ffff)) << "the window shows a stale picture of the page";
    EXPECT_EQ(screen_->web->kvPaintCount(), paints);

    // The link is clicked through the X server: the page navigates.
    click(pagePoint(60, 30));
    ASSERT_TRUE(waitForPixel(pagePoint(200, 100), 0x0000ff)) << "the click did not reach the page";
    EXPECT_EQ(script("location.hash"), "#next");
}

TEST_F(WindowWebViewTest, AtHalfScaleThePageKeepsItsLayoutInPoints) {
    // The window has half a pixel a point: the page is zoomed, so its CSS
    // pixels stay the view's points (the field and the link where they are
    // at full scale, in half the pixels).
    openWindow(0.5);
    ASSERT_TRUE(waitForPixel(pagePoint(200, 100), 0xff0000));
    script("document.getElementById('field').style.background = 'rgb(0, 255, 255)'");
    EXPECT_TRUE(waitForPixel(pagePoint(100, 220), 0x00ffff)) << "the field is not where its points put it";
    EXPECT_TRUE(waitForPixel(pagePoint(260, 220), 0xff0000)) << "the field is wider than its 200 points";
    click(pagePoint(60, 30));
    EXPECT_TRUE(waitForPixel(pagePoint(200, 100), 0x0000ff)) << "the click missed the link";
}

TEST_F(WindowWebViewTest, KeysGoToThePageFieldClickedAndBackToTheAppsField) {
    openWindow();
    ASSERT_TRUE(waitForPixel(pagePoint(200, 100), 0xff0000));
    click(pagePoint(100, 220));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return script("document.activeElement.id") == "field"; }))
        << script("document.activeElement.tagName + ' ' + document.hasFocus()");
    type("abc1");
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return script("document.getElementById('field').value") == "abc1"; }));
    key(XK_BackSpace);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return script("document.getElementById('field').value") == "abc"; }))
        << "Backspace did not reach the page";
    EXPECT_EQ(screen_->field->text(), "");

    // A click on the app's own field takes the keyboard back from the page.
    click(centre(screen_->field));
    ASSERT_TRUE(waitFor([&] { return screen_->field->isFirstResponder(); }));
    type("42");
    ASSERT_TRUE(waitFor([&] { return screen_->field->text() == "42"; })) << screen_->field->text();
    EXPECT_EQ(script("document.getElementById('field').value"), "abc");
}

TEST_F(WindowWebViewTest, ThePageMovesClipsAndLeavesWithItsView) {
    openWindow();
    ASSERT_TRUE(waitForPixel(pagePoint(200, 100), 0xff0000));
    const unsigned long yellow = 0xffff00, white = 0xffffff;

    // Scrolled up by 150 points, the page's top half is under the scroll
    // view's edge: above it the window shows the app, not the page.
    screen_->scroll->setContentOffset(CGPointMake(0, 150));
    host_->requestFrame();
    EXPECT_TRUE(waitForPixel(CGPointMake(200, 195), white)) << "the page is not clipped to its scroll view";
    EXPECT_TRUE(waitForPixel(CGPointMake(200, 220), 0xff0000)) << "the page did not move with the view";
    EXPECT_TRUE(waitForPixel(pagePoint(200, 280), 0xff0000));

    // Hidden, the page goes; shown again, it is back.
    screen_->web->setHidden(true);
    host_->requestFrame();
    EXPECT_TRUE(waitForPixel(pagePoint(200, 280), yellow)) << "the hidden page still shows";
    screen_->web->setHidden(false);
    host_->requestFrame();
    EXPECT_TRUE(waitForPixel(pagePoint(200, 280), 0xff0000));

    // A screen pushed over it takes its place.
    auto pushed = std::make_shared<UIViewController>();
    pushed->view()->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
    screen_->nav->pushViewController(pushed, false);
    host_->requestFrame();
    EXPECT_TRUE(waitForPixel(CGPointMake(200, 400), 0x00ff00)) << "the page stayed over the pushed screen";
    screen_->nav->popViewControllerAnimated(false);
    host_->requestFrame();
    EXPECT_TRUE(waitForPixel(CGPointMake(200, 380), 0xff0000));

    // A window above (a panel over everything) covers it too.
    auto panel = std::make_shared<UIWindow>(CGRectMake(0, 300, 375, 200));
    panel->setWindowLevel(UIWindowLevelAlert);
    panel->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 1));
    panel->setHidden(false);
    host_->requestFrame();
    EXPECT_TRUE(waitForPixel(CGPointMake(200, 380), 0x000000)) << "the page stayed over a window above it";
    panel->setHidden(true);
}

TEST_F(WindowWebViewTest, AViewReleasedInPlaceLeavesTheWindowAndTheWindowsEndGivesPagesBack) {
    openWindow();
    ASSERT_TRUE(waitForPixel(pagePoint(200, 100), 0xff0000));
    const CGPoint where = pagePoint(200, 100);
    screen_->web->removeFromSuperview();
    screen_->web.reset();
    host_->requestFrame();
    EXPECT_TRUE(waitForPixel(where, 0xffff00)) << "the released page stayed in the window";

    // A second page shown in place, then the window closes: the view draws
    // offscreen again and its snapshots keep working.
    auto other = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 200));
    auto recorder = std::make_shared<FinishRecorder>();
    other->setNavigationDelegate(recorder);
    screen_->scroll->addSubview(other);
    other->loadHTMLString("<body style='margin:0;background:rgb(0,0,255)'></body>", nullptr);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return recorder->finished > 0; }));
    host_->requestFrame();
    ASSERT_TRUE(waitForPixel(CGPointMake(200, 300), 0x0000ff));
    closeWindow();
    std::shared_ptr<UIImage> image;
    bool done = false;
    other->takeSnapshotWithConfiguration(nullptr, [&](const std::shared_ptr<UIImage>& i, const NSErrorPtr&) {
        image = i;
        done = true;
    });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return done; }));
    ASSERT_TRUE(image) << "the page could not be drawn after the window went";
    EXPECT_EQ(image->size().width, 375);
}

}  // namespace
