// The browser base: the pager opens at its page once, a page zooms by double
// taps and keeps a small image centred, an image view is fitted to the
// screen; the URL image view shows placeholder, error or picture in their
// own content modes and fades only pictures that did not come from memory.
#include <gtest/gtest.h>

#include "JQWebImage/Loader/KVWebImageManager.h"
#include "LWUI/Browser/LWImageBrowser.h"
#include "LWUI/Browser/LWImagePreview.h"
#include "LWUI/Browser/LWImageView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIWindow.h"
#include "support/HeldAnswer.h"
#include "support/WebImageTestEnvironment.h"

namespace {

// Counts the failures the view hands its subclasses.
class CountingImageView : public LWImageView {
public:
    using LWImageView::LWImageView;
    void endWithError(const NSErrorPtr&, const std::shared_ptr<NSURL>& url) override { failedURLs.push_back(url); }
    std::vector<std::shared_ptr<NSURL>> failedURLs;
};

// Gives every page a section of its own with a single item, so a page's number is its section. The
// "page" cell class must be registered with the collection view before it asks for cells.
class Pages : public UICollectionViewDataSource {
public:
    explicit Pages(long count) : count_(count) {}
    long numberOfSectionsInCollectionView(UICollectionView*) override { return count_; }
    long collectionViewNumberOfItemsInSection(UICollectionView*, long) override { return 1; }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* view,
                                                                             const NSIndexPath& path) override {
        return view->dequeueReusableCellWithReuseIdentifier("page", path);
    }

private:
    long count_;
};

class ImageBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // The environment is one object shared by the tests, so what an earlier test left in it is
        // cleared before the window is built.
        env().reset();
        window_ = std::make_shared<UIWindow>();
        window_->setRootViewController(std::make_shared<UIViewController>());
        window_->makeKeyAndVisible();
        driver_.settle();
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        // Gives work still queued on the main loop a chance to end before the fixture's window and
        // driver go.
        driver_.settle(5);
    }
    static kvtest::WebImageTestEnvironment& env() { return kvtest::WebImageTestEnvironment::shared(); }

    std::shared_ptr<UIWindow> window_;
    KVTestDriver driver_;
};

TEST_F(ImageBrowserTest, TheBrowserOpensAtItsPageOnceAndOnlyWhenThatPageExists) {
    struct Case {
        const char* record;
        long pages, index;
        // Counted in page widths, not points: 2 means an offset of twice the collection view's
        // width. Index 3 of three pages does not exist, as the last is 2, so the browser stays at
        // the first page.
        CGFloat pageOffset;
    } cases[] = {{"third of five", 5, 2, 2}, {"past the end", 3, 3, 0}, {"first", 3, 0, 0}};
    for (const auto& c : cases) {
        auto browser = std::make_shared<LWImageBrowser>();
        auto pages = std::make_shared<Pages>(c.pages);
        // Registered before the data source is set, since the source dequeues by this name as soon
        // as cells are wanted.
        browser->collectionView()->registerClassForCellWithReuseIdentifier<UICollectionViewCell>("page");
        browser->setDataSource(pages);
        browser->showFromIndex(c.index);
        driver_.settle();
        const CGFloat width = browser->collectionView()->bounds().size.width;
        // Set even when the page does not exist, so the one attempt counts as used up and no later
        // layout tries again.
        EXPECT_TRUE(browser->initialScrollDone) << c.record;
        EXPECT_EQ(browser->collectionView()->contentOffset().x, width * c.pageOffset) << c.record;
        // Later layouts never jump back.
        browser->collectionView()->setContentOffset(CGPointZero);
        // Forces one more layout after the jump back to the start. The "third of five" case is the
        // telling one here: a second opening scroll would move it to two page widths again.
        browser->view()->setNeedsLayout();
        browser->view()->layoutIfNeeded();
        EXPECT_EQ(browser->collectionView()->contentOffset().x, 0) << c.record;
        // Each browser is put away before the next case shows its own.
        browser->dismissViewControllerAnimated(false);
        driver_.settle();
    }
}

TEST_F(ImageBrowserTest, APageZoomsByDoubleTapsAndFitsImagesToTheScreen) {
    auto made = std::make_shared<LWImagePreview>(CGRectMake(0, 0, 375, 812));
    auto& preview = *made;
    auto view = preview.imageView();
    // The bounds are set by hand and take the place of a loaded picture's size. Zooming multiplies
    // them: at 2.0 the width is 375 × 2 = 750.
    view->setBounds(CGRectMake(0, 0, 375, 300));
    EXPECT_EQ(preview.minimumZoomScale(), 0.5);
    EXPECT_EQ(preview.maximumZoomScale(), 2.0);
    preview.doubleTap(CGPointMake(100, 400));
    EXPECT_EQ(preview.zoomScale(), 2.0);
    EXPECT_EQ(view->bounds().size.width, 750);
    // The second double tap goes back to the unzoomed size, not down to the minimum of 0.5.
    preview.doubleTap(CGPointMake(100, 400));
    EXPECT_EQ(preview.zoomScale(), 1.0);
    // Pinched out to half, a double tap zooms in again.
    preview.zoomTo(0.5, CGPointMake(187, 150));
    // Smaller than the page: centred.
    EXPECT_EQ(view->center(), CGPointMake(187.5, 406));
    // Starting from 0.5 the tap goes straight to 2.0 and does not stop at 1.0.
    preview.doubleTap(CGPointMake(187, 406));
    EXPECT_EQ(preview.zoomScale(), 2.0);

    // The larger overflow sets one factor for both sides. For 400 × 100 it is 375 / 400 = 0.9375,
    // giving a height of 93.75; for 100 × 1624 it is 812 / 1624 = 0.5, giving a width of 50. A
    // picture that already fits is not enlarged.
    struct Case {
        const char* record;
        CGSize image, fitted;
    } cases[] = {{"wider than the screen", {400, 100}, {375, 93.75}},
                 {"taller than the screen", {100, 1624}, {50, 812}},
                 {"smaller", {100, 100}, {100, 100}}};
    for (const auto& c : cases) {
        auto page = std::make_shared<LWImagePreview>(CGRectMake(0, 0, 375, 812));
        page->imageView()->setBounds(CGRectMake(0, 0, c.image.width, c.image.height));
        // Works from the image view's present bounds, so these must be set first.
        page->scaleImageView();
        EXPECT_EQ(page->imageView()->bounds().size, c.fitted) << c.record;
    }
}

// In a window, two fingers zoom the page between its limits (0.5 to 2):
// the picture's point between them stays there, and a picture smaller than
// the page stays in its middle.
TEST_F(ImageBrowserTest, APagePinchedZoomsAroundTheFingersBetweenItsLimits) {
    // The page measures its offsets from the top of the screen, not from
    // below the status bar (where the safe area would put its resting place).
    auto preview = std::make_shared<LWImagePreview>(CGRectMake(0, 0, 375, 812));
    window_->rootViewController()->view()->addSubview(preview);
    auto view = preview->imageView();
    view->setBounds(CGRectMake(0, 0, 375, 300));
    preview->layoutIfNeeded();
    // Centred before any touch: (812 - 300) / 2 = 256 points above and below.
    ASSERT_EQ(view->frame(), CGRectMake(0, 256, 375, 300));

    // The fingers move from 100 to 200 points apart, which doubles the scale and just reaches the
    // upper limit.
    driver_.pinch(CGPointMake(100, 406), 100, 200);
    EXPECT_EQ(preview->zoomScale(), 2.0);
    EXPECT_EQ(view->bounds().size, CGSizeMake(750, 600));
    EXPECT_EQ(preview->contentSize(), CGSizeMake(750, 600));
    // The point 100 points in, at mid-height, is 200 in now and still under
    // the fingers; the picture is still less tall than the page: centred.
    EXPECT_EQ(preview->contentOffset(), CGPointMake(100, 0));
    EXPECT_EQ(view->center().y, 406);

    // The fingers close to a tenth of their distance, which would give 2.0 × 0.1 = 0.2. The lower
    // limit holds it at 0.5, so 375 × 300 becomes 187.5 × 150.
    driver_.pinch(CGPointMake(187, 406), 200, 20);
    EXPECT_EQ(preview->zoomScale(), 0.5);
    EXPECT_EQ(view->bounds().size, CGSizeMake(187.5, 150));
    EXPECT_EQ(view->center(), CGPointMake(187.5, 406));
    // The picture is now smaller than the page both ways, so nothing is left to scroll and the
    // offset from the first pinch must be gone.
    EXPECT_EQ(preview->contentOffset(), CGPointZero);
    // Pinched out, a double tap zooms in again, to twice the unzoomed size.
    driver_.tap(CGPointMake(187, 406), 2);
    EXPECT_EQ(preview->zoomScale(), 2.0);
    EXPECT_EQ(view->bounds().size, CGSizeMake(750, 600));
}

TEST_F(ImageBrowserTest, AURLImageViewShowsPlaceholderErrorOrPictureInTheirModes) {
    auto view = std::make_shared<LWImageView>(CGRectMake(0, 0, 100, 100));
    window_->addSubview(view);
    const auto dot = kvtest::WebImageTestEnvironment::picture(8, 8, 200, 200, 200);
    auto placeholder = UIImage::imageWithData(NSData(dot.begin(), dot.end()));
    const auto cross = kvtest::WebImageTestEnvironment::picture(8, 8, 255, 0, 0);
    auto error = UIImage::imageWithData(NSData(cross.begin(), cross.end()));
    // Three different modes are given, for the loaded picture, the placeholder and the error
    // picture in that order, so the content mode alone shows which state the view is in.
    view->setNormalImageContentMode(UIViewContentMode::ScaleAspectFill, placeholder, UIViewContentMode::Center, error,
                                    UIViewContentMode::ScaleAspectFit);
    EXPECT_EQ(view->image(), placeholder) << "an empty view shows the new placeholder at once";
    EXPECT_EQ(view->contentMode(), UIViewContentMode::Center);

    bool done = false;
    // Nothing has been published under this name, so the load has to end with an error.
    const auto missing = NSURL::URLWithString(env().server().baseURL(KVServerHost::CDN) + "/qv-backend/images/none.png");
    view->setImageWithUrl(missing, 0, [&](const auto&, const NSErrorPtr& e, KVImageCacheType, const auto&) {
        EXPECT_TRUE(e);
        done = true;
    });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return done; }));
    EXPECT_TRUE(view->isErrorImage);
    EXPECT_EQ(view->image(), error);
    EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFit);

    const auto url = NSURL::URLWithString(env().publish("browser-pic.png", kvtest::WebImageTestEnvironment::picture(40, 30, 0, 90, 200)));
    // Switched on after the failed load, so the two rounds below are the first that can fade.
    view->setFadeInAnimationEnable(true, 0.25);
    std::vector<KVImageCacheType> sources;
    std::vector<bool> faded;
    // The first round has to load the picture and reports None as its source. The second finds it
    // in memory.
    for (int round = 0; round < 2; ++round) {
        done = false;
        view->setImageWithUrl(url, 0, [&](const auto& image, const NSErrorPtr& e, KVImageCacheType type, const auto&) {
            EXPECT_TRUE(image);
            EXPECT_FALSE(e);
            sources.push_back(type);
            // Looked up inside the callback, so the fade must already be on the layer when the
            // caller hears of the end. Looked up later, it might have run out.
            faded.push_back(view->layer()->animationForKey("kFadeIn") != nullptr);
            done = true;
        });
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return done; }));
        // Without this the first round's fade could still be on the layer and be taken for one of
        // the second round.
        view->removeFadeInAnimation();
    }
    // The failed load before had set this flag and the error mode. A good picture has to undo
    // both.
    EXPECT_FALSE(view->isErrorImage);
    EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFill);
    EXPECT_EQ(view->image()->pixelWidth(), 40);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0], KVImageCacheType::None);
    EXPECT_EQ(sources[1], KVImageCacheType::Memory);
    EXPECT_EQ(faded, (std::vector<bool>{true, false})) << "a picture from memory never fades";

    // The press mask keeps its first colour.
    view->setMaskLayerColor(UIColor::blackColor(), 4);
    // The second call changes nothing on the mask that exists: the corner radius stays 4 and does
    // not become 8.
    view->setMaskLayerColor(UIColor::whiteColor(), 8);
    ASSERT_TRUE(view->maskLayer());
    EXPECT_TRUE(view->maskLayer()->isHidden());
    EXPECT_EQ(view->maskLayer()->cornerRadius(), 4);
}

// A reused view loads another picture while its first is still on its way:
// the replaced load is no failure. Neither a download still in flight nor
// an answer already posted for it may show the error picture, mark the view
// failed, reach the subclass's failure hook or the caller.
TEST_F(ImageBrowserTest, AReplacedLoadIsNoFailureOfTheView) {
    const auto cross = kvtest::WebImageTestEnvironment::picture(8, 8, 255, 0, 0);
    auto error = UIImage::imageWithData(NSData(cross.begin(), cross.end()));
    // Makes a view without a placeholder, so a picture that should not be there can only come from
    // a load or from the error image.
    const auto make = [&] {
        auto view = std::make_shared<CountingImageView>(CGRectMake(0, 0, 100, 100));
        window_->addSubview(view);
        view->setNormalImageContentMode(UIViewContentMode::ScaleAspectFill, nullptr, UIViewContentMode::Center, error,
                                        UIViewContentMode::Center);
        return view;
    };
    // What one load told its caller. The call count stays 0 if the caller was never told anything.
    struct Ends {
        int calls = 0;
        NSErrorPtr error;
        std::shared_ptr<UIImage> image;
        KVImageCacheType cacheType = KVImageCacheType::None;
    };
    // The callback keeps a reference to the given record, so the record must outlive the load,
    // late answers included. Here they all live until the test ends.
    const auto recordInto = [](Ends& ends) {
        return [&ends](const std::shared_ptr<UIImage>& image, const NSErrorPtr& e, KVImageCacheType type, const auto&) {
            ++ends.calls;
            ends.error = e;
            ends.image = image;
            ends.cacheType = type;
        };
    };
    const std::string fastURL =
        env().publish("replaced-fast.png", kvtest::WebImageTestEnvironment::picture(30, 20, 0, 200, 0));

    // The first picture's download is held until the second is shown.
    kvtest::HeldAnswer held;
    const std::string slowURL =
        env().publish("replaced-slow.png", kvtest::WebImageTestEnvironment::picture(10, 10, 0, 0, 200));
    // Requests for the slow picture go to this handler, which blocks until the held answer is
    // released and then sends the picture. The waiter and the bytes are captured by value, so the
    // handler does not depend on the test's locals for them.
    env().server().route(KVServerHost::CDN, "GET", "/qv-backend/images/replaced-slow.png",
                         [wait = held.waiter(),
                          bytes = kvtest::WebImageTestEnvironment::picture(10, 10, 0, 0, 200)](const KVServerRequest&) {
                             wait();
                             KVServerResponse response;
                             response.body = bytes;
                             response.contentType = "image/png";
                             return response;
                         });
    auto view = make();
    Ends first, second;
    view->setImageWithUrl(NSURL::URLWithString(slowURL), 0, recordInto(first));
    // Replaces the first load of the same view while the server still holds its answer.
    view->setImageWithUrl(NSURL::URLWithString(fastURL), 0, recordInto(second));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return second.calls > 0; }));
    // Let go only now, when the second picture is on screen. The loop then runs until idle, so
    // whatever the first load still sends is handled before the checks below.
    held.release();
    RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(first.calls, 0) << "the caller hears only of the load that counts";
    EXPECT_TRUE(view->failedURLs.empty());
    EXPECT_FALSE(view->isErrorImage);
    ASSERT_TRUE(second.image);
    EXPECT_EQ(view->image(), second.image);
    EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFill);

    // The first picture read from disk, its answer posted to the main queue,
    // then the second shown at once from memory.
    auto cache = KVWebImageManager::sharedManager()->imageCache();
    // The slow answer is no longer held, so this other view can load the picture normally and
    // bring it into the cache.
    auto warm = make();
    Ends warmed;
    warm->setImageWithUrl(NSURL::URLWithString(slowURL), 0, recordInto(warmed));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return warmed.calls > 0; }));
    ASSERT_TRUE(warmed.image);
    RunLoop::main().runUntilIdle(10);
    // The empty block waits its turn behind the cache's queued disk work. Memory may be cleared
    // only after that, or the slow picture could be in neither place.
    dispatch_sync(cache->ioQueue(), [] {});
    cache->clearMemory();
    Ends again;
    // Brings just the fast picture back into memory, by way of the disk. From here the slow one is
    // on disk alone and the fast one in both, which is the state the replaced load below needs.
    warm->setImageWithUrl(NSURL::URLWithString(fastURL), 0, recordInto(again));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return again.calls > 0; }));
    ASSERT_EQ(again.cacheType, KVImageCacheType::Disk);
    auto reused = make();
    Ends late, now;
    reused->setImageWithUrl(NSURL::URLWithString(slowURL), 0, recordInto(late));
    // Waits until the disk read is over. Its answer then lies on the main queue and cannot run
    // yet, because the test has not turned the main loop since.
    dispatch_sync(cache->ioQueue(), [] {});
    reused->setImageWithUrl(NSURL::URLWithString(fastURL), 0, recordInto(now));
    // No loop has run since the call, so the count of 1 shows that the memory hit was answered
    // inside it.
    ASSERT_EQ(now.calls, 1) << "a memory hit is shown at once";
    // Now the posted answer of the replaced load gets its turn, and it must change nothing.
    RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(late.calls, 0);
    EXPECT_TRUE(reused->failedURLs.empty());
    EXPECT_FALSE(reused->isErrorImage);
    EXPECT_EQ(reused->image(), now.image) << "the late answer put the error picture over the new one";
}

TEST_F(ImageBrowserTest, AURLImageViewPassesTheLoadersProgressOn) {
    const std::string bytes = kvtest::WebImageTestEnvironment::picture(24, 24, 10, 20, 30);
    const auto url = NSURL::URLWithString(env().publish("progress.png", bytes));
    auto view = std::make_shared<LWImageView>(CGRectMake(0, 0, 50, 50));
    window_->addSubview(view);
    // Guards the reports, since progress may be told on another thread than the one that checks
    // it.
    std::mutex mutex;
    std::vector<std::pair<int64_t, int64_t>> reports;
    std::shared_ptr<NSURL> reportedURL;
    bool done = false;
    // Taken inside the end callback, so a progress report that came after the end would not count.
    size_t reportsAtEnd = 0;
    view->setImageWithUrl(
        url, 0,
        [&](int64_t received, int64_t expected, const std::shared_ptr<NSURL>& at) {
            std::lock_guard lock(mutex);
            reports.emplace_back(received, expected);
            reportedURL = at;
        },
        [&](const auto& image, const NSErrorPtr& e, KVImageCacheType, const auto&) {
            EXPECT_TRUE(image);
            EXPECT_FALSE(e);
            std::lock_guard lock(mutex);
            reportsAtEnd = reports.size();
            done = true;
        });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return done; }));
    std::lock_guard lock(mutex);
    ASSERT_GE(reportsAtEnd, 1u) << "progress comes before the end";
    // The last report has received everything: both numbers equal the size of the published bytes.
    EXPECT_EQ(reports.back(), (std::pair<int64_t, int64_t>(bytes.size(), bytes.size())));
    ASSERT_TRUE(reportedURL);
    // Compared by text, as the loader may hand on another URL object for the same address.
    EXPECT_EQ(reportedURL->absoluteString(), url->absoluteString());
}

}  // namespace
