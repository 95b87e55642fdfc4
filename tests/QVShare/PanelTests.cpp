// The share picture's save panel and the WeChat destination panel in the
// overlay window, driven by taps.
#include <algorithm>
#include <filesystem>

#include "LWCommonUtility/LWBlurEffectView.h"
#include "QVShare/Classes/SaveImage/QVShareManager.h"
#include "QVShare/Classes/SaveImage/QVShareViewController.h"
#include "QVShare/Classes/Wechat/QVShareItemButton.h"
#include "QVShare/Classes/Wechat/QVWechatShareManager.h"
#include "QVShare/Classes/Wechat/QVWechatShareViewController.h"
#include "ShareTestSupport.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIImage.h"

using namespace sharetest;
namespace fs = std::filesystem;

namespace {

using Result = std::pair<bool, std::string>;

// Drives the save panel from request to outcome. Answers from the manager gather in results_, so
// an empty vector means that the caller has heard nothing so far.
class SavePanelTest : public ShareTest {
protected:
    void SetUp() override {
        ShareTest::SetUp();
        // The tests count the saved files and expect the name IMG_0001.JPG, which needs a library
        // without leftovers from an earlier test.
        fs::remove_all(KVPhotoLibrary::libraryPath());
    }

    // Asks for the picture and lets the download land.
    void show(const std::string& url) {
        // The callback may run long after show() has returned, for instance once the save button
        // is tapped, so it writes to the fixture and not to a local variable.
        QVShareManager::sharedInstance()->showShareImage(url, [this](bool ok, const std::string& message) {
            results_.emplace_back(ok, message);
        });
        // Either event ends the wait: a good download raises the overlay, a failed one only
        // reports a result. Waiting for the overlay alone would use up the whole time limit in
        // each failure case.
        KVTestDriver::runUntil([&] { return overlay() != nullptr || !results_.empty(); }, 20);
        driver_.settle();
    }
    // Null when no overlay is showing, and also when its root is some other controller.
    std::shared_ptr<QVShareViewController> panel() {
        auto window = overlay();
        return window ? std::dynamic_pointer_cast<QVShareViewController>(window->rootViewController()) : nullptr;
    }
    // The bytes are announced as image/png whatever they hold, so "broken.png" claims to be a
    // picture and has to be found out by its content.
    std::string publish(const std::string& name, const std::string& bytes) {
        return KVBrandResource::publishImage(server(), name, bytes, "image/png");
    }

    std::vector<Result> results_;
};

TEST_F(SavePanelTest, TheSaveButtonWritesThePictureIntoThePhotoLibraryAndCloses) {
    show(publish("share-tall.png", plainPNG(1000, 2000)));
    auto shown = panel();
    ASSERT_TRUE(shown) << "the panel is up once the picture arrived";
    // 375 points of screen over the 414-point design.
    EXPECT_NEAR(shown->qvShareIV()->frame().size.width, 264.95, 0.01);
    // The sizes are 292.5 × 375 / 414 = 264.95 and 585 × 375 / 414 = 529.89. The height is twice
    // the width, as in the 1000 x 2000 picture, and the tolerance covers the rounding.
    EXPECT_NEAR(shown->qvShareIV()->frame().size.height, 529.89, 0.01);
    EXPECT_NEAR(overlay()->alpha(), 1, 1e-9);
    writePicture("save-panel.png");

    ASSERT_TRUE(driver_.tapText("保存图片"));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !results_.empty(); }, 20));
    // The result can arrive while the panel is still closing. Settling first lets the overlay go
    // before the checks on it.
    driver_.settle();
    EXPECT_EQ(results_, (std::vector<Result>{{true, "图片已保存到本地相册"}}));
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(appWindow_->isKeyWindow()) << "the app window has the key back";

    const auto saved = KVPhotoLibrary::assetPaths();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(fs::path(saved[0]).filename(), "IMG_0001.JPG");
    auto picture = UIImage::imageWithContentsOfFile(saved[0]);
    ASSERT_TRUE(picture) << "a real picture file";
    // The full pixel size shows that the downloaded picture was stored, not the roughly 265-point
    // view drawn in the panel.
    EXPECT_EQ(picture->pixelWidth(), 1000);
    EXPECT_EQ(picture->pixelHeight(), 2000);
}

TEST_F(SavePanelTest, APictureThatDoesNotArriveOrIsNoPictureIsReportedWithoutAPanel) {
    struct Case {
        const char* name;
        std::string url;
    } cases[] = {
        {"missing", server().baseURL(KVServerHost::CDN) + "/qv-backend/images/none.png"},
        {"not a picture", publish("broken.png", "these bytes are no picture")},
        {"empty address", ""},
        {"not http", "file:///etc/hostname"},
    };
    for (const auto& c : cases) {
        // A leftover result would end the wait in show() at once and would also add a second entry
        // to the comparison.
        results_.clear();
        show(c.url);
        EXPECT_EQ(results_, (std::vector<Result>{{false, "图片下载失败，请重试！"}})) << c.name;
        EXPECT_EQ(overlay(), nullptr) << c.name;
    }
}

TEST_F(SavePanelTest, ARefusedLibraryClosesThePanelAndSavesNothing) {
    show(publish("share-small.png", plainPNG(300, 400)));
    ASSERT_TRUE(panel());
    // Access is withdrawn only once the panel is up, so the refusal meets the save itself.
    // ShareTest::SetUp allows the library again before the next test.
    KVPhotoLibrary::kvSetAuthorizationStatus(KVPhotoAuthorizationStatus::Denied);
    ASSERT_TRUE(driver_.tapText("保存图片"));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !results_.empty(); }, 20));
    driver_.settle();
    EXPECT_EQ(results_, (std::vector<Result>{{false, "保存失败"}}));
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(KVPhotoLibrary::assetPaths().empty());
}

TEST_F(SavePanelTest, ATapBesideThePictureClosesWithoutAResultButNotNearTheButton) {
    show(publish("share-small.png", plainPNG(300, 400)));
    auto shown = panel();
    ASSERT_TRUE(shown);
    const CGRect button = shown->qvSaveBtn()->frame();
    // 30 points below the button's lower edge, on its vertical centre line: outside the button,
    // yet close enough to count as a slip of the finger.
    driver_.tap(CGPointMake(CGRectGetMidX(button), CGRectGetMaxY(button) + 30));
    driver_.settle();
    EXPECT_EQ(panel(), shown) << "a near miss of the button keeps the panel";
    driver_.tap(CGPointMake(20, 20));
    driver_.settle();
    EXPECT_EQ(overlay(), nullptr);
    // Dismissing the panel this way never calls the callback, so a caller must not wait for an
    // answer to learn that the panel has gone.
    EXPECT_TRUE(results_.empty());
    EXPECT_TRUE(KVPhotoLibrary::assetPaths().empty());
}

// Drives the destination panel. Each answer adds one entry to types_ and one to overlayAtAnswer_,
// so equal indexes belong to the same choice. Neither is cleared by show(), and a second panel in
// one test appends to them.
class WechatPanelTest : public ShareTest {
protected:
    std::shared_ptr<QVWechatShareViewController> panel() {
        auto window = overlay();
        return window ? std::dynamic_pointer_cast<QVWechatShareViewController>(window->rootViewController()) : nullptr;
    }
    void show(const std::shared_ptr<UIImage>& image = nullptr) {
        QVWechatShareManager::sharedInstance()->showWechatShare(image, [this](long type) {
            types_.push_back(type);
            // The caller hears the choice while the overlay still fades out.
            overlayAtAnswer_.push_back(overlay() != nullptr);
        });
        // There is no download to wait for here; settling only lets the row finish springing up,
        // so that taps find the items in place.
        driver_.settle();
    }
    std::vector<long> types_;
    std::vector<bool> overlayAtAnswer_;
};

TEST_F(WechatPanelTest, TheDestinationsSpringUpCentredAndReportTheirType) {
    show();
    auto shown = panel();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->viewArray().size(), 3u) << "friends, moments, close";
    EXPECT_EQ(shown->shareIV(), nullptr) << "no preview without a picture";
    // The positions fit two items 67 wide with a gap of 40: 67 + 40 + 67 = 174, and (375 - 174) /
    // 2 = 100.5. The second then starts at 100.5 + 67 + 40 = 207.5.
    EXPECT_DOUBLE_EQ(shown->viewArray()[0]->frame().origin.x, 100.5);
    EXPECT_DOUBLE_EQ(shown->viewArray()[1]->frame().origin.x, 207.5);
    for (const auto& item : shown->viewArray()) EXPECT_TRUE(driver_.isVisible(*item)) << "sprung up into view";
    writePicture("wechat-panel.png");

    ASSERT_TRUE(driver_.tapText("微信朋友圈"));
    driver_.settle();
    EXPECT_EQ(types_, (std::vector<long>{2}));
    EXPECT_EQ(overlayAtAnswer_, (std::vector<bool>{true}));
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(appWindow_->isKeyWindow());

    show();
    ASSERT_TRUE(driver_.tapAccessibilityLabel("关闭"));
    driver_.settle();
    // The 2 is still there from the first panel; only the 0 belongs to this one.
    EXPECT_EQ(types_, (std::vector<long>{2, 0})) << "the close button reports 0";
}

TEST_F(WechatPanelTest, ASecondTouchWhileClosingIsIgnored) {
    show();
    auto shown = panel();
    ASSERT_TRUE(shown);
    // Both controls are held here so that they can still be sent touches after the first tap has
    // started the closing.
    const auto friends = shown->viewArray()[0];
    const auto close = shown->closeBtn();
    ASSERT_TRUE(driver_.tap(friends));
    // The row is on its way down and the panel fading: touches still land.
    std::static_pointer_cast<UIControl>(close)->sendActionsForControlEvents(UIControlEventTouchDown);
    // Sending the action straight to the control skips hit testing, so its moving position does
    // not matter. If the panel did not ignore late touches, types_ would end as 1, 0, 1.
    std::static_pointer_cast<UIControl>(friends)->sendActionsForControlEvents(UIControlEventTouchDown);
    driver_.settle();
    EXPECT_EQ(types_, (std::vector<long>{1})) << "one answer, the first choice";
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(appWindow_->isKeyWindow());
}

// The screen behind the panel shows through blurred and darkened: sharp
// black and white stripes behind it come out as one even dark tone, not as
// the same stripes under a flat cover.
TEST_F(WechatPanelTest, TheScreenBehindShowsThroughADarkBlur) {
    const auto& behind = appWindow_->rootViewController()->view();
    behind->setBackgroundColor(UIColor::whiteColor());
    // Twenty black stripes, 4 points wide at a pitch of 8, cover x from 40 to 196 with white gaps
    // of equal width. The row is sampled from 60 to 179 at y 160, well inside that field, so its
    // outer edges cannot disturb the blurred tone.
    for (int i = 0; i < 20; ++i) {
        auto stripe = std::make_shared<UIView>(CGRectMake(40 + 8 * i, 60, 4, 200));
        stripe->setBackgroundColor(UIColor::blackColor());
        behind->addSubview(stripe);
    }
    const auto row = [](const CGContextRef& screen) {
        std::vector<int> grey;
        for (CGFloat x = 60; x < 180; x += 1) {
            const KVRGBA p = screen->pixelAtPoint(CGPointMake(x, 160));
            grey.push_back((p.r + p.g + p.b) / 3);
        }
        return grey;
    };
    const auto before = row(KVRenderScreenToContext(1));
    // This guards the test itself: if the stripes were not sharp to begin with, an even tone later
    // on would prove nothing about the blur.
    ASSERT_GT(*std::max_element(before.begin(), before.end()) - *std::min_element(before.begin(), before.end()), 200)
        << "the stripes are sharp without the panel";

    show();
    ASSERT_TRUE(panel());
    EXPECT_TRUE(std::dynamic_pointer_cast<LWBlurEffectView>(panel()->effectV()));
    const auto shown = row(KVRenderScreenToContext(1));
    const auto [low, high] = std::minmax_element(shown.begin(), shown.end());
    // A flat half-transparent black cover would leave black at 0 and white near 127, a spread far
    // above 6. An opaque dark cover would pass this check, and the lower bound of 40 below rules
    // that out.
    EXPECT_LE(*high - *low, 6) << "the stripes still show: " << *low << " to " << *high;
    EXPECT_LT(*high, 160) << "darkened";
    EXPECT_GT(*low, 40) << "the white between the stripes shows through";
    writePicture("wechat-panel-blur.png");
}

TEST_F(WechatPanelTest, APreviewSitsAboveTheRowAtTheScreensWidthLessMargins) {
    show(UIImage::imageWithData([] {
        const auto bytes = plainPNG(450, 300);
        return NSData(bytes.begin(), bytes.end());
    }()));
    auto shown = panel();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->shareIV());
    EXPECT_DOUBLE_EQ(shown->shareIV()->frame().size.width, 225);
    // 375 points of screen less 150 for the margins gives 225, and 300 × 225 / 450 = 150 keeps the
    // picture's proportions.
    EXPECT_DOUBLE_EQ(shown->shareIV()->frame().size.height, 150);
    EXPECT_NEAR(shown->shareIV()->alpha(), 1, 1e-9) << "faded in";
    EXPECT_LT(CGRectGetMaxY(shown->shareIV()->frame()), shown->viewArray()[0]->frame().origin.y);
    writePicture("wechat-panel-preview.png");
}

TEST_F(WechatPanelTest, ADestinationWithoutItsPictureIsLeftOut) {
    const fs::path moments = fs::path(NSBundle::mainBundle()->bundlePath()) / "QVShare.bundle" / "qv_share_wechat_moments@2x.png";
    const std::string bytes = kvtest::readFile(moments);
    // The panel has to be shown while the file is gone, because the row is made up at that moment.
    fs::remove(moments);
    show();
    // The environment copies the bundle pictures only once per process, so the file is put back by
    // hand. This comes before the first assertion, since a failing ASSERT leaves the function and
    // later tests would lack the picture.
    kvtest::writeFile(moments, bytes);
    auto shown = panel();
    ASSERT_TRUE(shown);
    // The friends item and the close button remain.
    ASSERT_EQ(shown->viewArray().size(), 2u);
    auto only = std::dynamic_pointer_cast<QVShareItemButton>(shown->viewArray()[0]);
    ASSERT_TRUE(only);
    EXPECT_EQ(only->shareType, 1);
    // (375 - 67) / 2 = 154, so the row is centred anew and keeps no gap for the item left out.
    EXPECT_DOUBLE_EQ(only->frame().origin.x, 154) << "one item, centred";
}

TEST_F(WechatPanelTest, ASecondPanelTakesTheSameWindowAndOutlivesTheFirstOnesFade) {
    show();
    auto window = overlay();
    ASSERT_TRUE(window);
    auto second = std::make_shared<UIViewController>();
    // Goes straight to the window manager, so the rule is checked for any root controller and not
    // just for the share panels.
    QVWindowManager::sharedInstance()->configToShowAlertWindow(second);
    EXPECT_EQ(overlay(), window) << "one overlay window";
    EXPECT_EQ(window->rootViewController(), second);

    // The first panel's release is under way when a third panel comes.
    QVWindowManager::sharedInstance()->releaseWindow();
    auto third = std::make_shared<UIViewController>();
    QVWindowManager::sharedInstance()->configToShowAlertWindow(third);
    // Gives the overtaken fade time to run out. If its ending still took effect, the overlay would
    // be gone or left transparent by the checks below.
    driver_.settle();
    ASSERT_EQ(overlay(), window) << "the fade that the new panel overtook does not drop it";
    EXPECT_EQ(window->rootViewController(), third);
    EXPECT_NEAR(window->alpha(), 1, 1e-9);
    EXPECT_TRUE(window->isKeyWindow());
}

}  // namespace
