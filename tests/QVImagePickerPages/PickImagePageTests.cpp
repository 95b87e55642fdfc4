// A real page in the web page screen asks for photos through the bridge:
// the picker opens over the page, the member picks, and the page receives
// the photos as Base64 JPEG texts; a bad count, a busy module, a cancel, a
// refused permission and a foreign page each end as they must.
#include <gtest/gtest.h>

#include <filesystem>

#include "Foundation/NSData+Base64.h"
#include "Foundation/NSUserDefaults.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Popup/JQAlertView.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandBridgePages.h"
#include "QVImagePicker/ImageFlow/QVImageFlowViewController.h"
#include "QVImagePicker/QVImagePickerController.h"
#include "QVImagePicker/QVImagePickerHelper.h"
#include "QVWebBridge/QVWebBridgePickImage.h"
#include "QVWebViewController/QVWebViewController.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIWindow.h"
#include "support/AppServerEnvironment.h"
#include "support/BridgePageFixture.h"
#include "support/MemberSession.h"
#include "support/PhotoLibrarySupport.h"
#include "support/TestSupport.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class PickImagePageTest : public kvtest::BridgePageFixture {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        kvtest::resetMemberState(env());
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(kQVImagePickerStoredGroupKey);
        kvtest::fillPhotoLibrary();
        openPageWindow();
    }
    void TearDown() override {
        closePageWindow(5);
        PHPhotoLibrary::kvReset();
    }

    static kvtest::BridgePagesEnvironment& env() { return kvtest::BridgePagesEnvironment::shared("kv-pick-pages"); }

    void open(KVServerHost host = KVServerHost::H5) {
        screen_ = kvtest::openBridgePage(nav_, driver_, KVBrandBridgePages::pageURL(env().server(), "calls.html", host));
        ASSERT_TRUE(screen_);
    }
    void ask(const std::string& key, const std::string& handler, const json& data) {
        kvtest::evaluateInPage(screen_, "bridgeCall('" + key + "', '" + handler + "', " + data.dump() + ", 'plain')");
    }
    json result(const std::string& key, double seconds = 10) { return kvtest::bridgeResult(screen_, key, seconds, 0.25); }

    // The picker shown over the page, once it is there.
    std::shared_ptr<QVImagePickerController> picker() {
        std::shared_ptr<QVImagePickerController> shown;
        KVTestDriver::runUntil([&] {
            auto top = JQRouter::instance()->topMostViewController();
            shown = std::dynamic_pointer_cast<QVImagePickerController>(top ? top : nullptr);
            if (!shown && top) shown = std::dynamic_pointer_cast<QVImagePickerController>(top->navigationController());
            return shown != nullptr;
        });
        driver_.settle();
        return shown;
    }

    // Opens the camera roll in the picker and ticks the given photos.
    QVImageFlowViewController* pick(const std::shared_ptr<QVImagePickerController>& shown, std::vector<long> items) {
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByText("相机胶卷  (12)") != nullptr; }));
        EXPECT_TRUE(driver_.tapText("相机胶卷  (12)"));
        driver_.settle();
        auto* grid = dynamic_cast<QVImageFlowViewController*>(shown->topViewController().get());
        EXPECT_TRUE(grid);
        if (!grid) return nullptr;
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return grid->assetsArray.size() == 12; }));
        driver_.settle();
        for (long item : items) {
            grid->imageFlowCollectionView()->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0),
                                                                     UICollectionViewScrollPositionCenteredVertically, false);
            grid->imageFlowCollectionView()->layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<QVAssetsViewCell>(
                grid->imageFlowCollectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
            EXPECT_TRUE(cell && driver_.tap(cell->checkButton())) << item;
        }
        driver_.settle();
        return grid;
    }

    void picture(const std::string& name) {
        EXPECT_TRUE(driver_.renderScreenToPNG((kvtest::pictureDir("QVImagePickerPages") / name).string())) << name;
    }
};

TEST_F(PickImagePageTest, APagePicksTwoPhotosAndReceivesThemInTheOrderChosen) {
    open();
    ask("pick", "imagePick", {{"count", "3"}});
    auto shown = picker();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->maxCount(), 3);
    auto* grid = pick(shown, {11, 3});
    ASSERT_TRUE(grid);
    picture("picker-over-page.png");
    // A second request while the picker is open is ignored.
    ask("again", "imagePick", {{"count", 1}});
    ASSERT_TRUE(driver_.tap(grid->sendButton()->sendButton()));

    const json reply = result("pick", 20);
    ASSERT_EQ(reply["qv_code"], 200) << reply.dump().substr(0, 200);
    EXPECT_EQ(reply["qv_msg"], "");
    ASSERT_EQ(reply["imageData"].size(), 2u);
    // Photo 12 (1600 x 1200) then the turned photo 4, both fitted into 1000
    // x 1000 and upright.
    const std::pair<int, int> sizes[] = {{1000, 750}, {1000, 750}};
    for (size_t i = 0; i < 2; ++i) {
        const std::string text = reply["imageData"][i];
        EXPECT_EQ(text.find('\n'), std::string::npos);
        auto bytes = NSDataFromBase64EncodedString(text);
        ASSERT_TRUE(bytes) << i;
        auto image = UIImage::imageWithData(*bytes);
        ASSERT_TRUE(image) << i;
        EXPECT_EQ(image->pixelWidth(), sizes[i].first) << i;
        EXPECT_EQ(image->pixelHeight(), sizes[i].second) << i;
    }
    EXPECT_EQ(result("again", 1), nullptr);
    EXPECT_FALSE(JQRouter::instance()->topMostViewController()->presentedViewController());

    // The module is free again.
    ask("next", "imagePick", {{"count", 1}});
    ASSERT_TRUE(picker());
}

TEST_F(PickImagePageTest, BadCountsCancelsAndRefusalsEndAsTheyMust) {
    open();
    struct Case {
        const char* key;
        json data;
    } bad[] = {{"zero", {{"count", 0}}}, {"negative", {{"count", "-2"}}}, {"text", {{"count", "many"}}}, {"array", json::array({1})}};
    for (const auto& c : bad) {
        ask(c.key, "imagePick", c.data);
        EXPECT_EQ(result(c.key), (json{{"qv_code", 500}, {"qv_msg", "参数有误！"}})) << c.key;
    }

    // Cancelling from the album list answers nothing; the next ask works.
    ask("cancelled", "imagePick", {{"count", 2}});
    auto shown = picker();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByText("相册") != nullptr; }));
    ASSERT_TRUE(driver_.tap(std::dynamic_pointer_cast<UIView>(
        shown->viewControllers().front()->navigationItem()->leftBarButtonItem()->customView())));
    driver_.settle();
    EXPECT_EQ(result("cancelled", 1), nullptr);
    EXPECT_FALSE(JQRouter::instance()->topMostViewController()->presentedViewController());

    // A refused library: the settings alert, no picker, no reply.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Denied);
    ask("denied", "imagePick", {{"count", 2}});
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByTextContaining("相册功能好像没有打开") != nullptr; }));
    picture("denied-alert.png");
    ASSERT_TRUE(driver_.tapText("关闭"));
    driver_.settle();
    EXPECT_EQ(result("denied", 1), nullptr);

    // Never asked and then allowed: the picker comes.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::NotDetermined);
    PHPhotoLibrary::kvSetAuthorizationAnswer(PHAuthorizationStatus::Authorized);
    ask("asked", "imagePick", {{"count", 1}});
    EXPECT_TRUE(picker());
}

TEST_F(PickImagePageTest, AForeignPageGetsNoPicker) {
    open(KVServerHost::CDN);
    ask("foreign", "imagePick", {{"count", 2}});
    driver_.settle();
    EXPECT_EQ(result("foreign", 2), nullptr);
    auto top = JQRouter::instance()->topMostViewController();
    EXPECT_FALSE(std::dynamic_pointer_cast<QVImagePickerController>(top));
}

}  // namespace
