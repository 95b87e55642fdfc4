// The image views beside the browsers: what each JQImageView preset shows
// when a picture fails, loads that retry a URL which failed before, the
// thumbnail a sized load asks the CDN for, the grid cell and the full-width
// scroll view, against pictures on the local server.
#include <gtest/gtest.h>

#include "JQFoundation/UIImage+JQColor.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Browser/JQImageCollectionViewCell.h"
#include "JQUI/Browser/JQImageScrollView.h"
#include "JQUI/Browser/JQImageView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIWindow.h"
#include "BrowserTestSupport.h"

namespace {

using browsertest::env;

// Every test here reaches the local server through the shared `env()`, so it is reset before each
// test and the UI state after it. `load` is the common path for waiting on a picture. Tests that
// need the error object itself, or a view of another class, wait with their own completion.
class JQImageViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().reset();
    }
    // Googletest runs this even when an ASSERT ends the test body early, so the UI state is reset
    // on those paths too.
    void TearDown() override { KVTestDriver::resetUIState(); }

    // Only builds the address and publishes nothing, so a load fails as long as the test has not
    // published that name. The late.png test also relies on this being the address under which
    // `env().publish` serves the same name.
    std::string missingURL(const std::string& name) const {
        return env().server().baseURL(KVServerHost::CDN) + "/qv-backend/images/" + name;
    }

    // Loads `url` into the view and waits for the load to end; answers
    // whether it failed.
    static bool load(JQImageView& view, const std::string& url) {
        bool done = false, failed = false;
        view.setImageWithUrl(NSURL::URLWithString(url),
                             [&](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error, KVImageCacheType,
                                 const std::shared_ptr<NSURL>&) {
                                 done = true;
                                 // A completion without an error but also without a picture counts
                                 // as a failure.
                                 failed = error || !image;
                             });
        // The check is not fatal. After a timeout `failed` is still false, so a caller expecting a
        // failure reports a second error, while one expecting success sees only this one, with the
        // URL in its message.
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return done; }, 20)) << url;
        return failed;
    }
};

// Looks the picture up by name in the JQUI bundle, so the expected sizes follow the bundled
// pictures and no numbers have to be kept in step here.
std::shared_ptr<UIImage> bundleImage(const char* name) { return UIImage_jq_imageNamed(name, "JQUI"); }

TEST_F(JQImageViewsTest, EachPresetShowsItsErrorPictureOnItsBackground) {
    const auto given = UIImage_imageWithColorSize(UIColor::redColor(), CGSizeMake(8, 8));
    using Mode = UIViewContentMode;
    struct Case {
        const char* record;
        std::function<void(JQImageView&)> apply;
        const char* errorName;  // the bundle picture shown after a failure; nullptr: nothing
        Mode shownMode;         // the content mode after the failure
        // Held as a pointer to member and turned into a colour by `JQStylePaletteColor` only when
        // compared.
        JQStylePaletteEntry background;
        bool clips;
    } cases[] = {
        {"setDefault", [](JQImageView& v) { v.setDefault(); }, "common_watermark", Mode::Center,
         &JQStyleConfiguration::background1, true},
        {"setDefaultWithoutErrorImage", [](JQImageView& v) { v.setDefaultWithoutErrorImage(); }, nullptr, Mode::Center,
         &JQStyleConfiguration::white, true},
        {"setDefaultWithGrayPlaceHolder", [](JQImageView& v) { v.setDefaultWithGrayPlaceHolder(); }, nullptr,
         Mode::ScaleToFill, &JQStyleConfiguration::clear, true},
        {"setSmall", [](JQImageView& v) { v.setSmall(); }, "common_watermark_small", Mode::Center,
         &JQStyleConfiguration::background1, true},
        {"setSmallWithoutBackgroundColor", [](JQImageView& v) { v.setSmallWithoutBackgroundColor(); },
         "common_watermark_small", Mode::Center, &JQStyleConfiguration::clear, false},
        {"setSmallest", [](JQImageView& v) { v.setSmallest(); }, "common_watermark_least", Mode::Center,
         &JQStyleConfiguration::background1, false},
    };
    // The views side by side on a window, pictured once every load failed.
    auto window = std::make_shared<UIWindow>();
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    int n = 0;
    for (const auto& c : cases) {
        // Lays the views out three to a row, 5 points apart across and 10 down. The fifth view has
        // n = 4, which gives column 1 and row 1, so its origin is (10 + 125, 100 + 100) = (135,
        // 200).
        auto view = std::make_shared<JQImageView>(CGRectMake(10 + 125 * (n % 3), 100 + 100 * (n / 3), 120, 90));
        window->addSubview(view);
        c.apply(*view);
        EXPECT_TRUE(view->fadeInEnable) << c.record;
        EXPECT_DOUBLE_EQ(view->duration, 0.3) << c.record;
        // `n` goes up here, after the frame was computed from it, so the names run from none-1.jpg
        // to none-6.jpg. Each preset gets a URL of its own and none meets one that an earlier row
        // already failed on.
        EXPECT_TRUE(load(*view, missingURL("none-" + std::to_string(++n) + ".jpg"))) << c.record;
        // Rows without an error picture skip this block. For them the content mode, background and
        // clipping are what is compared.
        if (c.errorName) {
            const auto expected = bundleImage(c.errorName);
            ASSERT_TRUE(expected) << c.errorName << " is in the bundle";
            ASSERT_TRUE(view->image()) << c.record;
            // Sizes are compared rather than pointers, so the check does not depend on both
            // lookups handing back the same object.
            EXPECT_EQ(view->image()->size(), expected->size()) << c.record;
        }
        EXPECT_EQ(view->contentMode(), c.shownMode) << c.record;
        // The expected side is an optional that holds a colour, so a view with no background set
        // would not match even in the rows that expect clear.
        EXPECT_EQ(view->backgroundColor(), std::optional<UIColor>(JQStylePaletteColor(c.background))) << c.record;
        EXPECT_EQ(view->clipsToBounds(), c.clips) << c.record;
    }

    KVTestDriver driver;
    // Settling comes before rendering so that the picture is taken of the finished state. Only the
    // success of the rendering is checked, the PNG is not compared with anything.
    driver.settle();
    EXPECT_TRUE(driver.renderToPNG((kvtest::pictureDir("JQUIBrowser") / "image-view-presets.png").string()));

    // The caller's picture stands for both the placeholder and the error.
    auto own = std::make_shared<JQImageView>(CGRectMake(0, 0, 120, 90));
    own->setDefaultWithErrorImage(given);
    // Checked before any load starts, so the picture can only have come from the preset call. The
    // same object must still be there after the failure below.
    EXPECT_EQ(own->image(), given) << "placeholder while nothing is loaded";
    EXPECT_TRUE(load(*own, missingURL("none-own.jpg")));
    EXPECT_EQ(own->image(), given);
    EXPECT_EQ(own->contentMode(), Mode::ScaleAspectFill);

    // A coloured placeholder fills the view while the picture loads.
    auto tinted = std::make_shared<JQImageView>(CGRectMake(0, 0, 120, 90));
    tinted->setDefaultWithPlaceHolderColor(UIColor::blueColor());
    ASSERT_TRUE(tinted->image());
    EXPECT_EQ(tinted->contentMode(), Mode::ScaleToFill);
    EXPECT_EQ(tinted->backgroundColor(), std::optional<UIColor>(JQStylePaletteColor(&JQStyleConfiguration::clear)));
}

TEST_F(JQImageViewsTest, AUrlThatFailedOnceLoadsWhenItIsThereTheNextTime) {
    const std::string url = missingURL("late.png");
    auto view = std::make_shared<JQImageView>(CGRectMake(0, 0, 60, 60));
    view->setDefault();
    // This first failure must come before the picture is published, since it is what marks the URL
    // as failed for the rest of the test.
    EXPECT_TRUE(load(*view, url));

    // The plain URL image view gives up on a URL that failed before...
    env().publish("late.png", kvtest::WebImageTestEnvironment::picture(30, 20, 0, 128, 0));
    // A new view that never loaded this URL itself. That it is refused all the same shows that the
    // record of failed URLs is not kept per view.
    auto plain = std::make_shared<LWImageView>(CGRectMake(0, 0, 60, 60));
    bool plainFailed = false, plainDone = false;
    // The 0 passes no options, so the retry option is not set. The picture is already published by
    // now, so a failure cannot come from a missing file.
    plain->setImageWithUrl(NSURL::URLWithString(url), 0,
                           [&](const std::shared_ptr<UIImage>&, const NSErrorPtr& error, KVImageCacheType,
                               const std::shared_ptr<NSURL>&) {
                               plainDone = true;
                               plainFailed = bool(error);
                           });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return plainDone; }, 20));
    EXPECT_TRUE(plainFailed) << "without the retry option the failed URL is refused";

    // ...the app's image view asks again.
    EXPECT_FALSE(load(*view, url));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), CGSizeMake(30, 20));
    // `setDefault` leaves the mode at Center after a failure, so this also shows that a successful
    // load puts the filling mode back.
    EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFill);
}

TEST_F(JQImageViewsTest, ASizedLoadAsksForTheThumbnailAtFullQuality) {
    const std::string url = env().publish("sized.png", kvtest::WebImageTestEnvironment::picture(300, 300, 9, 9, 9));
    auto view = std::make_shared<JQImageView>(CGRectMake(0, 0, 50, 40));
    view->setImageWithUrlSize(url, CGSizeMake(50, 40));
    // No preset was applied and so no placeholder was set, which is why the first picture to
    // appear can be taken as the end of the load.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return view->image() != nullptr; }, 20));
    const auto requests = env().requestsFor("sized.png");
    // Fatal because `requests[0]` is read next. It also pins that a sized load sends one request,
    // not one for the full picture and another for the thumbnail.
    ASSERT_EQ(requests.size(), 1u);
    const std::string& query = requests[0].query;
    const std::string expected = thumbnailUrlWithSizeWithQuality(url, 50, 40, 100);
    // Only the part after the question mark is compared. Were there none in `expected`, `find`
    // would give npos, adding 1 would wrap to 0, and the whole URL would be compared and not
    // match.
    EXPECT_EQ(expected.substr(expected.find('?') + 1), query);
    // Checks the literal text as well, so the quality does not rest on the same helper that built
    // `expected`.
    EXPECT_NE(query.find("quality=100"), std::string::npos) << query;
}

TEST_F(JQImageViewsTest, TheGridCellFillsItselfAndShowsTheWatermarkWhenALoadFails) {
    auto cell = std::make_shared<JQImageCollectionViewCell>(CGRectMake(0, 0, 90, 90));
    // The frames below are read only after layout has been forced.
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->clipsToBounds());
    EXPECT_EQ(cell->contentImageView()->frame(), cell->bounds());
    EXPECT_EQ(cell->filterImageView()->frame(), cell->bounds());
    ASSERT_TRUE(cell->filterImageView()->image()) << "the overlay picture is in the bundle";
    // Later subviews are drawn over earlier ones, so the overlay has to be the last.
    EXPECT_EQ(cell->subviews().back(), cell->filterImageView()) << "the overlay lies over the picture";
    cell->setFilterImageHidden(true);
    EXPECT_TRUE(cell->filterImageView()->isHidden());
    cell->setFilterImageHidden(false);
    EXPECT_FALSE(cell->filterImageView()->isHidden());

    bool done = false;
    NSErrorPtr failure;
    cell->setUrl(missingURL("cell.jpg"), [&](const std::shared_ptr<UIImage>&, const NSErrorPtr& error,
                                             KVImageCacheType, const std::shared_ptr<NSURL>&) {
        done = true;
        failure = error;
    });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return done; }, 20));
    EXPECT_TRUE(failure) << "the completion hears of the failure";
    ASSERT_TRUE(cell->contentImageView()->image());
    EXPECT_EQ(cell->contentImageView()->image()->size(), bundleImage("common_watermark_least")->size());
    EXPECT_EQ(cell->contentImageView()->contentMode(), UIViewContentMode::Center);

    const std::string url = env().publish("cell.png", kvtest::WebImageTestEnvironment::picture(40, 40, 200, 0, 0));
    cell->setUrl(url);
    // The cell still holds the watermark from the failed load, so waiting for just any picture
    // could end at once. The width of 40 identifies the published one.
    ASSERT_TRUE(KVTestDriver::runUntil(
        [&] { return cell->contentImageView()->image() && cell->contentImageView()->image()->size().width == 40; }, 20));
    EXPECT_EQ(cell->contentImageView()->contentMode(), UIViewContentMode::ScaleAspectFill);

    const auto given = UIImage_imageWithColorSize(UIColor::greenColor(), CGSizeMake(10, 30));
    cell->setImage(given);
    EXPECT_EQ(cell->contentImageView()->image(), given);
    EXPECT_EQ(cell->contentImageView()->contentMode(), UIViewContentMode::ScaleAspectFill);
    // Switches the mode back to Center straight away, without a load, after `setImage` had set it
    // to fill.
    cell->setFailuredImage();
    EXPECT_EQ(cell->contentImageView()->contentMode(), UIViewContentMode::Center);
}

// Uses no fixture and no server, since the pictures are made in memory, so it prepares the
// environment itself.
TEST(JQImageScrollViewTest, ThePictureTakesTheFullWidthAndTheViewStopsAtItsMaximumHeight) {
    KVTestDriver::prepareEnvironment();
    struct Case {
        const char* record;
        CGSize picture;  // zero: no picture
        CGFloat width, maxHeight;
        // The picture is scaled to the view's width and keeps its proportions: 100 x 300 at width
        // 200 gives 200 x 600, and 400 x 100 gives 200 x 50. This is the content size, which the
        // cap leaves alone, so the first case scrolls 600 points of content in a view 500 high.
        CGSize shown;
        CGFloat height;
    } cases[] = {
        {"tall, capped", {100, 300}, 200, 500, {200, 600}, 500},
        {"tall, no cap", {100, 300}, 200, CGFLOAT_MAX, {200, 600}, 600},
        {"short, under the cap", {400, 100}, 200, 500, {200, 50}, 50},
        {"no picture", {0, 0}, 200, 500, {200, 0}, 0},
    };
    for (const auto& c : cases) {
        // The starting height of 300 is not the expected height of any case, so each one shows
        // that `setImage` changed it.
        auto view = std::make_shared<JQImageScrollView>(CGRectMake(10, 20, c.width, 300));
        EXPECT_FALSE(view->showsVerticalScrollIndicator()) << c.record;
        EXPECT_FALSE(view->showsHorizontalScrollIndicator()) << c.record;
        // The uncapped case leaves the setter out, so it tests the view's own default. The cap is
        // set before the picture, whose arrival sets the height.
        if (c.maxHeight != CGFLOAT_MAX) view->setMaxHeight(c.maxHeight);
        view->setImage(c.picture.width > 0 ? UIImage_imageWithColorSize(UIColor::grayColor(), c.picture) : nullptr);
        EXPECT_EQ(view->imgView()->frame(), CGRectMake(0, 0, c.shown.width, c.shown.height)) << c.record;
        EXPECT_EQ(view->contentSize(), c.shown) << c.record;
        // Only the height may change, the origin and the width stay as given. Without a picture
        // the height falls to 0.
        EXPECT_EQ(view->frame(), CGRectMake(10, 20, c.width, c.height)) << c.record;
        EXPECT_EQ(view->imgView()->superview().get(), view.get()) << c.record;
    }
}

}  // namespace
