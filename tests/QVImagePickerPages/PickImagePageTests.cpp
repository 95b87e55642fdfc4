// A real page in the web page screen asks for photos through the bridge:
// the picker opens over the page (or the camera page for photos taken), the
// member picks or shoots, and the page receives the photos as Base64 JPEG
// texts; a bad count, a busy module, a cancel, a refused permission and a
// foreign page each end as they must.
#include <gtest/gtest.h>

#include <filesystem>

#include "Foundation/NSData+Base64.h"
#include "Foundation/NSUserDefaults.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Capture/JQCameraController.h"
#include "JQUI/Capture/JQImageAssetsPickerController.h"
#include "JQUI/Media/JQAssetItem.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQUI/Popup/JQAlertView.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandBridgePages.h"
#include "Media/AVCaptureDevice.h"
#include "Media/KVMovieFile.h"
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

// Keeps one bridge page open in a window over a freshly filled photo library. A test sends
// requests with ask() and reads the replies with result(). The key is what ties a reply to its
// request, so every request within one test needs a key of its own.
class PickImagePageTest : public kvtest::BridgePageFixture {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        kvtest::resetMemberState(env());
        // The standard defaults outlive a single test, so a value left under this key would carry
        // over into the next test's picker.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(kQVImagePickerStoredGroupKey);
        kvtest::fillPhotoLibrary();
        openPageWindow();
    }
    // The window closes before the library is reset, so the pages that show photos are told to go
    // while their library is still filled.
    void TearDown() override {
        closePageWindow(5);
        PHPhotoLibrary::kvReset();
    }

    // The environment is shared by the tests here and by the fixtures derived from this one, which
    // is why SetUp resets the member state each time.
    static kvtest::BridgePagesEnvironment& env() {
        return kvtest::BridgePagesEnvironment::shared("kv-pick-pages", {"JQUI.bundle"});  // the camera page's pictures
    }

    // The host is what makes a page known or foreign to the bridge: the same calls.html gets a
    // picker from H5 and nothing from CDN.
    void open(KVServerHost host = KVServerHost::H5) {
        screen_ = kvtest::openBridgePage(nav_, driver_, KVBrandBridgePages::pageURL(env().server(), "calls.html", host));
        ASSERT_TRUE(screen_);
    }
    // Builds a script call such as bridgeCall('pick', 'imagePick', {"count":"3"}, 'plain'). The
    // data goes in as JSON, which is a valid script literal, but key and handler are put between
    // single quotes as they stand and so must not contain a quote.
    void ask(const std::string& key, const std::string& handler, const json& data) {
        kvtest::evaluateInPage(screen_, "bridgeCall('" + key + "', '" + handler + "', " + data.dump() + ", 'plain')");
    }
    // Gives a null json when no reply came within the limit. Tests compare with nullptr to show
    // that a request stays unanswered, and pass a limit of 1 or 2 seconds there to keep the wait
    // short.
    json result(const std::string& key, double seconds = 10) { return kvtest::bridgeResult(screen_, key, seconds, 0.25); }

    // The picker shown over the page, once it is there.
    std::shared_ptr<QVImagePickerController> picker() {
        std::shared_ptr<QVImagePickerController> shown;
        KVTestDriver::runUntil([&] {
            // The topmost controller may be the picker itself or a screen inside it, so the second
            // cast asks that screen for its navigation controller. If neither fits before the time
            // is up the result is null, and callers must check it.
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
        // The row text joins the album's name, two spaces and its photo count. It holds only while
        // fillPhotoLibrary() gives the roll 12 photos; another number there means changing this
        // text and the size check below.
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByText("相机胶卷  (12)") != nullptr; }));
        EXPECT_TRUE(driver_.tapText("相机胶卷  (12)"));
        driver_.settle();
        // A borrowed pointer: the picker's navigation stack owns the grid, so callers may use it
        // only until the photos are sent and the picker goes.
        auto* grid = dynamic_cast<QVImageFlowViewController*>(shown->topViewController().get());
        EXPECT_TRUE(grid);
        // EXPECT_TRUE records a failure but does not stop, so this return is what keeps the lines
        // below from using a null grid.
        if (!grid) return nullptr;
        // The photos arrive after the grid is on screen. Without this wait, an item index could
        // point past the end of what is loaded.
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return grid->assetsArray.size() == 12; }));
        driver_.settle();
        for (long item : items) {
            // A collection view hands out cells only for visible items. Centring the item and
            // laying out at once makes sure its cell exists before it is asked for; otherwise item
            // 11 could give null.
            grid->imageFlowCollectionView()->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0),
                                                                     UICollectionViewScrollPositionCenteredVertically, false);
            grid->imageFlowCollectionView()->layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<QVAssetsViewCell>(
                grid->imageFlowCollectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
            // Ticks are made in the order of `items`, so that vector is also the order in which
            // the member chooses. The item number in the message tells which tick failed.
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
    // The count is sent as text here and as a number in later requests; both forms are accepted,
    // and "3" becomes a maxCount of 3.
    ask("pick", "imagePick", {{"count", "3"}});
    auto shown = picker();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->maxCount(), 3);
    // Items count from zero, so 11 and 3 are the photos 12 and 4 named further down.
    auto* grid = pick(shown, {11, 3});
    ASSERT_TRUE(grid);
    picture("picker-over-page.png");
    // A second request while the picker is open is ignored.
    ask("again", "imagePick", {{"count", 1}});
    ASSERT_TRUE(driver_.tap(grid->sendButton()->sendButton()));

    const json reply = result("pick", 20);
    // A good reply holds whole photos as Base64, so the failure message is cut to 200 characters
    // to stay readable.
    ASSERT_EQ(reply["qv_code"], 200) << reply.dump().substr(0, 200);
    EXPECT_EQ(reply["qv_msg"], "");
    ASSERT_EQ(reply["imageData"].size(), 2u);
    // Photo 12 (1600 x 1200) then the turned photo 4, both fitted into 1000
    // x 1000 and upright.
    const std::pair<int, int> sizes[] = {{1000, 750}, {1000, 750}};
    // The longer side decides the scale: 1600 x 1200 shrinks by 1000 / 1600 = 0.625 to 1000 x 750.
    // Photo 4 gives the same size only if its rotation has been applied to the pixels.
    for (size_t i = 0; i < 2; ++i) {
        const std::string text = reply["imageData"][i];
        // Some Base64 writers break their output into lines; the page must get each photo as one
        // unbroken text.
        EXPECT_EQ(text.find('\n'), std::string::npos);
        auto bytes = NSDataFromBase64EncodedString(text);
        ASSERT_TRUE(bytes) << i;
        auto image = UIImage::imageWithData(*bytes);
        ASSERT_TRUE(image) << i;
        EXPECT_EQ(image->pixelWidth(), sizes[i].first) << i;
        EXPECT_EQ(image->pixelHeight(), sizes[i].second) << i;
    }
    // Looked at only after the first reply has come, so a second request that had merely been
    // queued behind the open picker would show up here as well.
    EXPECT_EQ(result("again", 1), nullptr);
    EXPECT_FALSE(JQRouter::instance()->topMostViewController()->presentedViewController());

    // The module is free again.
    ask("next", "imagePick", {{"count", 1}});
    ASSERT_TRUE(picker());
}

// The page's count is the picker's limit, however large, up to the largest
// the picker can hold; a page asking for 12 may send back ten.
TEST_F(PickImagePageTest, ThePickerAllowsTheCountThePageAsksFor) {
    open();
    // The counts are a text, a plain number and one beyond the int range. 3000000000 must stop at
    // 2147483647, the largest int; cut down to 32 bits it would turn into -1294967296.
    struct Case {
        const char* key;
        json count;
        int allowed;
    } cases[] = {{"twelve", "12", 12}, {"hundred", 100, 100}, {"huge", 3000000000LL, 2147483647}};
    for (const auto& c : cases) {
        ask(c.key, "imagePick", {{"count", c.count}});
        auto shown = picker();
        ASSERT_TRUE(shown) << c.key;
        EXPECT_EQ(shown->maxCount(), c.allowed) << c.key;
        // This text belongs to the album list. Waiting for it makes sure the first controller's
        // bar button is on screen before it is tapped.
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByText("相册") != nullptr; })) << c.key;
        // The front of the stack is the album list, and its left button cancels the picker. Each
        // round has to close its picker, because a request made while one is open is ignored and
        // the next case would then see the old limit.
        ASSERT_TRUE(driver_.tap(std::dynamic_pointer_cast<UIView>(
            shown->viewControllers().front()->navigationItem()->leftBarButtonItem()->customView())));
        driver_.settle();
    }

    // The limit is an upper bound only: 12 are allowed, ten are ticked, and ten come back.
    ask("ten", "imagePick", {{"count", 12}});
    auto shown = picker();
    ASSERT_TRUE(shown);
    auto* grid = pick(shown, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->selectedAssetsArray.size(), 10u);
    ASSERT_TRUE(driver_.tap(grid->sendButton()->sendButton()));
    // The single reply comes only when all ten photos are scaled and encoded, so the limit is
    // longer than the 20 seconds given to two.
    const json reply = result("ten", 60);
    ASSERT_EQ(reply["qv_code"], 200) << reply.dump().substr(0, 200);
    EXPECT_EQ(reply["imageData"].size(), 10u);
}

TEST_F(PickImagePageTest, BadCountsCancelsAndRefusalsEndAsTheyMust) {
    open();
    // Covers zero, a negative number in text form, a text that is no number, and data that is an
    // array instead of an object. None of them may open a picker, since the next request has to
    // find the module free.
    struct Case {
        const char* key;
        json data;
    } bad[] = {{"zero", {{"count", 0}}}, {"negative", {{"count", "-2"}}}, {"text", {{"count", "many"}}}, {"array", json::array({1})}};
    for (const auto& c : bad) {
        ask(c.key, "imagePick", c.data);
        // The whole object is compared, so an extra key such as imageData would fail the test too.
        EXPECT_EQ(result(c.key), (json{{"qv_code", 500}, {"qv_msg", "参数有误！"}})) << c.key;
    }

    // Cancelling from the album list answers nothing; the next ask works.
    ask("cancelled", "imagePick", {{"count", 2}});
    auto shown = picker();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByText("相册") != nullptr; }));
    // Cancels in the album list, before an album has been opened, so no photo can have been
    // ticked.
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
    // Closing the alert must also leave the module free, since the "asked" request further down
    // still has to open a picker.
    ASSERT_TRUE(driver_.tapText("关闭"));
    driver_.settle();
    EXPECT_EQ(result("denied", 1), nullptr);

    // Never asked and then allowed: the picker comes.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::NotDetermined);
    // Plays the member's part in the system's question: the request finds the access undecided,
    // asks for it, and this is the answer it gets.
    PHPhotoLibrary::kvSetAuthorizationAnswer(PHAuthorizationStatus::Authorized);
    ask("asked", "imagePick", {{"count", 1}});
    EXPECT_TRUE(picker());
}

// The page and the request are as good as in the other tests and only the host differs. The bridge
// gives neither an error reply nor a picker.
TEST_F(PickImagePageTest, AForeignPageGetsNoPicker) {
    open(KVServerHost::CDN);
    ask("foreign", "imagePick", {{"count", 2}});
    // Gives a picker the time to come up, so that its absence below means something.
    driver_.settle();
    EXPECT_EQ(result("foreign", 2), nullptr);
    auto top = JQRouter::instance()->topMostViewController();
    EXPECT_FALSE(std::dynamic_pointer_cast<QVImagePickerController>(top));
}

}  // namespace

// ------------------------------------------------------------ the camera page

namespace {

// The first controller of class T anywhere under `root` (containers and
// their navigation stacks included).
template <class T>
std::shared_ptr<T> findController(const std::shared_ptr<UIViewController>& root) {
    // A null root ends the search, so a window without a controller simply finds nothing.
    if (!root) return nullptr;
    if (auto found = std::dynamic_pointer_cast<T>(root)) return found;
    // The stack is walked from bottom to top and each child is searched to its full depth, so of
    // two matching pages the lower one is returned.
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(root))
        for (const auto& child : nav->viewControllers())
            if (auto found = findController<T>(child)) return found;
    for (const auto& child : root->childViewControllers())
        if (auto found = findController<T>(child)) return found;
    return nullptr;
}

// A delegate that records its calls. Each result adds one list, so results.size() counts the calls
// and results[0] holds the assets of the first. It derives from NSObject because the route
// parameters carry the delegate as a shared_ptr<NSObject>.
struct CameraAnswers : NSObject, JQImagePicking {
    std::vector<std::vector<LWAssetPtr>> results;
    int cancels = 0;
    void didSelectImages(const std::vector<LWAssetPtr>& assets) override { results.push_back(assets); }
    void didCancelPicker() override { ++cancels; }
};

// Adds a camera with granted access to the page and photo library of the base fixture. Its tests
// reach the camera page either through the bridge or by pushing the page's route with a delegate
// of their own.
class CameraPageTest : public PickImagePageTest {
protected:
    void SetUp() override {
        // The base comes first because it prepares the environment and the window. The grant
        // follows the camera's reset, so it is the state the test starts with.
        PickImagePageTest::SetUp();
        AVCaptureDevice::kvReset();
        AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Authorized);
    }
    // Undoes SetUp in reverse: first the camera, then the window and the library.
    void TearDown() override {
        AVCaptureDevice::kvReset();
        PickImagePageTest::TearDown();
    }
    // The camera page once its capture view is up (the camera runs).
    std::shared_ptr<JQCameraController> cameraPage() {
        std::shared_ptr<JQCameraController> page;
        // The page is in the navigation stack before its capture view exists, and with refused
        // access that view does not come at all. Both are therefore awaited together, and the page
        // is looked up anew on each turn.
        KVTestDriver::runUntil([&] {
            page = findController<JQCameraController>(nav_);
            return page && page->kvCaptureView();
        });
        driver_.settle(1);  // the push's animation (the camera's preview never settles)
        // Checked again because time has passed since the wait. A page without a capture view
        // counts as missing, so a test with a refused camera must look for the page with
        // findController() instead.
        return page && page->kvCaptureView() ? page : nullptr;
    }
    // Searches the tree below nav_ only, so it tells that the page has left the screens, not that
    // the object is destroyed. Tests reset their own pointer first, so that they are not the ones
    // keeping it alive.
    bool cameraPageGone() {
        return KVTestDriver::runUntil([&] {
            driver_.settle(0.5);  // the pop's animation
            return !findController<JQCameraController>(nav_);
        });
    }
    // Half a second passes before each shot, and the work a tap starts is run to its end before
    // the next one, so shots do not overlap.
    void shoot(const std::shared_ptr<JQCameraController>& page, int photos) {
        for (int i = 0; i < photos; ++i) {
            driver_.advance(0.5);
            ASSERT_TRUE(driver_.tap(page->kvCaptureView()->captureIconView()));
            driver_.runUntilIdle();
        }
    }
};

TEST_F(CameraPageTest, APageTakesPhotosWithTheCameraPageAndReceivesThem) {
    open();
    ask("camera", "imageCamera", {{"count", 2}});
    auto page = cameraPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->maxSelectedCount(), 2u);
    EXPECT_TRUE(page->navigationController()->isNavigationBarHidden());
    shoot(page, 2);
    picture("camera-page.png");
    EXPECT_EQ(page->kvCaptureView()->hintLabel()->text(), "");
    ASSERT_TRUE(driver_.tap(page->kvCaptureView()->confirmRecordBtn()));
    page.reset();
    ASSERT_TRUE(cameraPageGone());

    const json reply = result("camera", 20);
    ASSERT_EQ(reply["qv_code"], 200) << reply.dump().substr(0, 200);
    ASSERT_EQ(reply["imageData"].size(), 2u);
    std::vector<int64_t> frames;
    for (size_t i = 0; i < 2; ++i) {
        auto bytes = NSDataFromBase64EncodedString(reply["imageData"][i].get<std::string>());
        ASSERT_TRUE(bytes) << i;
        auto image = UIImage::imageWithData(*bytes);
        ASSERT_TRUE(image) << i;
        // The camera's 960 x 1280 photo fitted into 1000 x 1000.
        EXPECT_EQ(image->pixelWidth(), 750) << i;
        EXPECT_EQ(image->pixelHeight(), 1000) << i;
        // The test camera's picture carries a frame number in its pixels, which can still be read
        // after scaling and JPEG. Comparing the numbers shows the order of the photos without
        // relying on their sizes, which are equal.
        auto frame = KVTestPatternFrameNumber(image->CGImage());
        ASSERT_TRUE(frame) << i;
        frames.push_back(*frame);
    }
    EXPECT_LT(frames[0], frames[1]) << "in the order taken";

    // The module is free again: closing the page without photos answers
    // nothing and lets the next request open the camera again.
    ask("closed", "imageCamera", {{"count", 1}});
    page = cameraPage();
    ASSERT_TRUE(page);
    // Closes the page through its own button with no photo taken; this must free the module just
    // as a confirmed result does.
    ASSERT_TRUE(driver_.tap(page->kvCaptureView()->optionsView()->closeBtn()));
    page.reset();
    ASSERT_TRUE(cameraPageGone());
    EXPECT_EQ(result("closed", 1), nullptr);
    ask("again", "imageCamera", {{"count", 1}});
    EXPECT_TRUE(cameraPage());
}

TEST_F(CameraPageTest, TheResultStartsWithTheChosenAssetsAndACancelComesOnlyWithoutOne) {
    auto answers = std::make_shared<CameraAnswers>();
    auto library = PHAsset::fetchAssetsWithOptions(nullptr);
    ASSERT_GE(library->count(), 2u);
    // Two assets the caller already holds. They take up room in maxCount and come back at the head
    // of the result.
    const std::vector<LWAssetPtr> chosen = {LWAsset::initWihtAsset(library->objectAtIndex(0)),
                                            LWAsset::initWihtAsset(library->objectAtIndex(1))};
    JQImagePickingPushURL(kJQCameraURL, {{"maxCount", 5L},
                                         {"delegate", std::static_pointer_cast<NSObject>(answers)},
                                         {"selectedAssets", chosen}});
    auto page = cameraPage();
    ASSERT_TRUE(page);
    // Five wanted less two already chosen leaves three to take, and the capture view must be given
    // the same limit as the page.
    EXPECT_EQ(page->maxSelectedCount(), 3u);
    EXPECT_EQ(page->kvCaptureView()->maxCaptureCount(), 3u);
    shoot(page, 1);
    ASSERT_TRUE(driver_.tap(page->kvCaptureView()->confirmRecordBtn()));
    page.reset();
    ASSERT_TRUE(cameraPageGone());
    ASSERT_EQ(answers->results.size(), 1u);
    ASSERT_EQ(answers->results[0].size(), 3u);
    // Compares pointers: the page hands back the very asset objects it was given, not new ones for
    // the same photos.
    EXPECT_EQ(answers->results[0][0], chosen[0]);
    EXPECT_EQ(answers->results[0][1], chosen[1]);
    // The third entry is the shot itself, which must have become an asset of the photo library by
    // the time the delegate is told.
    ASSERT_TRUE(answers->results[0][2]->phasset());
    EXPECT_EQ(answers->cancels, 0) << "no cancel after a result";

    // More chosen than wanted, or no count: nothing more may be taken.
    struct Case {
        const char* name;
        JQImagePickingRouteParams params;
    } cases[] = {{"fewer wanted than chosen", {{"maxCount", 1L}, {"selectedAssets", chosen}}},
                 {"no count", {}}};
    for (auto& c : cases) {
        // The table leaves the delegate out, and it is added to each case here so that closing the
        // page is counted. This is why the loop takes the cases by plain reference.
        c.params["delegate"] = std::static_pointer_cast<NSObject>(answers);
        JQImagePickingPushURL(kJQCameraURL, c.params);
        page = cameraPage();
        ASSERT_TRUE(page) << c.name;
        // One wanted less two chosen would be -1. The limit stops at 0 instead, where an unsigned
        // count would otherwise wrap round to a huge number. A missing maxCount also gives 0.
        EXPECT_EQ(page->maxSelectedCount(), 0u) << c.name;
        EXPECT_FALSE(page->kvCaptureView()->captureIconView()->isUserInteractionEnabled()) << c.name;
        ASSERT_TRUE(driver_.tap(page->kvCaptureView()->optionsView()->closeBtn())) << c.name;
        page.reset();
        ASSERT_TRUE(cameraPageGone()) << c.name;
    }
    // One cancel for each of the two cases; the single result is still the one from the first
    // page.
    EXPECT_EQ(answers->cancels, 2);
    EXPECT_EQ(answers->results.size(), 1u);
}

TEST_F(CameraPageTest, ARefusedCameraClosesThePageWithACancel) {
    auto answers = std::make_shared<CameraAnswers>();
    AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Denied);
    JQImagePickingPushURL(kJQCameraURL, {{"maxCount", 2L}, {"delegate", std::static_pointer_cast<NSObject>(answers)}});
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByTextContaining("相机功能好像没有打开") != nullptr; }));
    // Looked up directly because cameraPage() would wait for a capture view that does not come
    // without access. The page itself is already pushed and stays behind the alert.
    auto page = findController<JQCameraController>(nav_);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->kvCaptureView());
    page.reset();
    ASSERT_TRUE(driver_.tapText("关闭"));
    ASSERT_TRUE(cameraPageGone());
    // Closing the alert takes the page away and tells the delegate exactly once, with no empty
    // result beside it.
    EXPECT_EQ(answers->cancels, 1);
    EXPECT_TRUE(answers->results.empty());
}

}  // namespace

// ------------------------------------------------------------ the picker page

namespace {

// Works on the picker page pushed by its own route, as opposed to the picker a web page opens. It
// keeps the camera setup because the first tile of the grid takes photos.
class PickerPageTest : public CameraPageTest {
protected:
    std::shared_ptr<JQImageAssetsPickerController> pickerPage() {
        std::shared_ptr<JQImageAssetsPickerController> page;
        // The page is in the stack before its grid exists, so the wait is for both; the tests go
        // straight to the grid afterwards.
        KVTestDriver::runUntil([&] {
            page = findController<JQImageAssetsPickerController>(nav_);
            return page && page->assetsPicker();
        });
        driver_.settle(1);
        return page;
    }
    bool pickerGone() {
        return KVTestDriver::runUntil([&] {
            driver_.settle(0.5);
            return !findController<JQImageAssetsPickerController>(nav_);
        });
    }
    // Item 0 is the camera's tile, so the photos start at 1. The item is scrolled into view and
    // laid out first, since an item out of sight has no cell. The result is null when the cell is
    // of another class.
    std::shared_ptr<JQAssetsPickerCell> tile(const std::shared_ptr<JQImageAssetsPickerController>& page, long item) {
        auto grid = page->assetsPicker();
        grid->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0),
                                      UICollectionViewScrollPositionCenteredVertically, false);
        grid->layoutIfNeeded();
        return std::dynamic_pointer_cast<JQAssetsPickerCell>(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
    }
    // Returns the identifier of the ticked photo, or an empty text when the tile has no asset.
    // Tests collect these to work out the result they expect without knowing the library's order.
    std::string tick(const std::shared_ptr<JQImageAssetsPickerController>& page, long item) {
        auto cell = tile(page, item);
        EXPECT_TRUE(cell && driver_.tap(cell->checkBtn())) << item;
        driver_.runUntilIdle();
        return cell && cell->assetItem() && cell->assetItem()->asset ? cell->assetItem()->asset->localIdentifier() : "";
    }
};

TEST_F(PickerPageTest, TicksAcrossAlbumsComeBackInOrderAfterTheChosenOnes) {
    auto answers = std::make_shared<CameraAnswers>();
    auto library = PHAsset::fetchAssetsWithOptions(nullptr);
    const std::vector<LWAssetPtr> chosen = {LWAsset::initWihtAsset(library->objectAtIndex(0)),
                                            LWAsset::initWihtAsset(library->objectAtIndex(1))};
    JQImagePickingPushURL(kJQImagePickerURL, {{"maxCount", 9L},
                                              {"delegate", std::static_pointer_cast<NSObject>(answers)},
                                              {"selectedAssets", chosen}});
    auto page = pickerPage();
    ASSERT_TRUE(page);
    // Nine wanted less two chosen leaves seven. The label counts new ticks only, so it starts at
    // 0/7 and not at 2/9.
    EXPECT_EQ(page->maxSelectedCount(), 7u);
    EXPECT_EQ(page->selectedInfo()->text(), "已选择( 0/7 )");
    EXPECT_FALSE(page->finishButton()->isEnabled());
    EXPECT_EQ(page->currentID(), page->cameraID());
    picture("picker-page.png");
    // The grid's tiles are the page's own item class, but for the camera's.
    const auto items = page->assetsPicker()->assetItems();
    ASSERT_GT(items.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<LWCameraAssetItem>(items[0])) << "the camera tile comes first";
    for (size_t i = 1; i < items.size(); ++i) {
        EXPECT_TRUE(std::dynamic_pointer_cast<JQAssetItem>(items[i])) << i;
        EXPECT_TRUE(items[i]->asset) << i;
    }

    // A braced list is evaluated from left to right, so tile 3 is ticked before tile 1. The result
    // must keep this order rather than that of the grid.
    std::vector<std::string> ticked = {tick(page, 3), tick(page, 1)};
    EXPECT_EQ(page->selectedInfo()->text(), "已选择( 2/7 )");
    EXPECT_TRUE(page->finishButton()->isEnabled());

    // The album list opens under the title, one 95-point row per album.
    ASSERT_TRUE(driver_.tap(page->titleButton()));
    driver_.settle(0.5);
    EXPECT_FALSE(page->selectingView()->isHidden());
    const size_t albums = page->assetsGroups().size();
    ASSERT_GE(albums, 2u);
    // The table grows by 95 points a row up to three and a half rows: two albums give 190, and
    // four or more give 3.5 x 95 = 332.5.
    EXPECT_EQ(page->table()->frame().size.height, albums < 4 ? 95.0 * albums : 332.5);
    picture("picker-albums.png");
    auto trip = std::find_if(page->assetsGroups().begin(), page->assetsGroups().end(),
                             [](const PHAssetCollectionPtr& g) { return g->localizedTitle() == "旅行"; });
    ASSERT_NE(trip, page->assetsGroups().end());
    // The list shows the albums in the order of assetsGroups(), so the position in that vector is
    // also the row to tap.
    const long row = trip - page->assetsGroups().begin();
    auto cell = page->table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver_.tap(cell));
    driver_.settle(0.5);
    EXPECT_TRUE(page->selectingView()->isHidden());
    EXPECT_EQ(page->titleButton()->currentTitle(), "旅行");
    // The count goes from 2 to 3 in another album, which shows that the ticks made in the first
    // one were kept.
    ticked.push_back(tick(page, 2));
    EXPECT_EQ(page->selectedInfo()->text(), "已选择( 3/7 )");
    picture("picker-grid.png");

    ASSERT_TRUE(driver_.tap(page->finishButton()));
    page.reset();
    ASSERT_TRUE(pickerGone());
    ASSERT_EQ(answers->results.size(), 1u);
    std::vector<std::string> got;
    for (const auto& asset : answers->results[0]) got.push_back(asset->localIdentifier());
    std::vector<std::string> wanted = {chosen[0]->localIdentifier(), chosen[1]->localIdentifier()};
    // Expected are the two chosen assets, then the ticks in the order made: tiles 3 and 1 of the
    // first album, then tile 2 of the second.
    wanted.insert(wanted.end(), ticked.begin(), ticked.end());
    EXPECT_EQ(got, wanted);
    EXPECT_EQ(answers->cancels, 0);
}

TEST_F(PickerPageTest, TheCameraTileResultIsThePhotosTakenAndTheBackButtonCancels) {
    auto answers = std::make_shared<CameraAnswers>();
    JQImagePickingPushURL(kJQImagePickerURL, {{"maxCount", 3L}, {"delegate", std::static_pointer_cast<NSObject>(answers)}});
    auto page = pickerPage();
    ASSERT_TRUE(page);
    tick(page, 2);  // ticked in the grid, not part of a camera result
    // Tapping tile 0 puts the capture view into this same page, so there is no camera page to wait
    // for and shoot() cannot be used.
    auto camera = tile(page, 0);
    ASSERT_TRUE(camera && driver_.tap(camera));
    driver_.runUntilIdle();
    ASSERT_TRUE(page->kvCaptureView());
    driver_.settle(1);
    driver_.advance(0.5);
    ASSERT_TRUE(driver_.tap(page->kvCaptureView()->captureIconView()));
    driver_.runUntilIdle();
    ASSERT_TRUE(driver_.tap(page->kvCaptureView()->confirmRecordBtn()));
    page.reset();
    ASSERT_TRUE(pickerGone());
    ASSERT_EQ(answers->results.size(), 1u);
    ASSERT_EQ(answers->results[0].size(), 1u);
    // With a start position of 0, rfind can match only at the very beginning, so this tests for a
    // prefix.
    EXPECT_EQ(answers->results[0][0]->localIdentifier().rfind("100KVPIC/", 0), 0u) << "the photo just saved";

    JQImagePickingPushURL(kJQImagePickerURL, {{"maxCount", 3L}, {"delegate", std::static_pointer_cast<NSObject>(answers)}});
    page = pickerPage();
    ASSERT_TRUE(page);
    auto backButton = page->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(backButton && backButton->customView());
    ASSERT_TRUE(driver_.tap(std::dynamic_pointer_cast<UIView>(backButton->customView())));
    page.reset();
    ASSERT_TRUE(pickerGone());
    EXPECT_EQ(answers->cancels, 1);
    // Still one: going back reports a cancel and does not send an empty list as a second result.
    EXPECT_EQ(answers->results.size(), 1u);
}

}  // namespace

namespace {

// Scrolled to its end, the list's last row is a reused cell that showed
// another row before: only the rows above it keep their bottom hairline.
TEST_F(PickerPageTest, EveryAlbumRowButTheLastHasAHairlineAndTheGridAllowsClipsOf3To30Seconds) {
    // No delegate is passed, as this test looks only at the page and not at what it answers.
    JQImagePickingPushURL(kJQImagePickerURL, {{"maxCount", 2L}});
    auto page = pickerPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->assetsPicker()->allowedMinVideoClipDuration, 3);
    EXPECT_EQ(page->assetsPicker()->allowedMaxVideoClipDuration, 30);

    const fs::path library = KVPhotoLibrary::libraryPath();
    fs::path sample;
    // Any photo will do as the content of the new albums, so the loop just keeps the last entry it
    // meets.
    for (const auto& entry : fs::directory_iterator(library / "旅行")) sample = entry.path();
    ASSERT_FALSE(sample.empty());
    const size_t before = page->assetsGroups().size();
    // Six more rows are 570 points, well over the 332.5 the table may show, so scrolling is needed
    // and cells get reused.
    for (int i = 0; i < 6; ++i) {
        const fs::path album = library / ("列表" + std::to_string(i));
        fs::create_directories(album);
        fs::copy_file(sample, album / sample.filename());
    }
    PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
    ASSERT_TRUE(KVTestDriver::runUntil([&] {
        driver_.runUntilIdle();
        return page->assetsGroups().size() == before + 6;
    }));
    ASSERT_TRUE(driver_.tap(page->titleButton()));
    driver_.settle(0.5);
    auto table = page->table();
    const long rows = static_cast<long>(page->assetsGroups().size());
    // A line counts only if it sits in this cell's own content view and is visible; the lookup
    // alone does not tell whether the cell shows one.
    const auto hasLine = [](UITableViewCell& cell) {
        auto line = jq_getLineByPosition(cell, JQLinePositionBottom);
        return line->superview() == cell.contentView() && !line->isHidden();
    };
    for (const long row : {0L, 1L}) {
        auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        ASSERT_TRUE(cell) << row;
        EXPECT_TRUE(hasLine(*cell)) << row;
    }
    // The content height less the visible height is the furthest scroll position: with eight rows,
    // 760 - 332.5 = 427.5. The layout that follows brings the last rows' cells into being.
    table->setContentOffset(CGPointMake(0, table->contentSize().height - table->bounds().size.height));
    table->layoutIfNeeded();
    auto last = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(rows - 1, 0));
    auto above = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(rows - 2, 0));
    ASSERT_TRUE(last && above);
    EXPECT_TRUE(hasLine(*above));
    EXPECT_FALSE(hasLine(*last)) << "the reused last row kept the line of its earlier row";
    picture("picker-albums-end.png");
}

TEST_F(PickerPageTest, TheAlbumListFollowsTheLibraryAndStopsGrowingAtThreeAndAHalfRows) {
    JQImagePickingPushURL(kJQImagePickerURL, {{"maxCount", 2L}});
    auto page = pickerPage();
    ASSERT_TRUE(page);
    const size_t before = page->assetsGroups().size();
    // Albums made while the page is open (folders of the library) show once
    // the library tells of the change.
    const fs::path library = KVPhotoLibrary::libraryPath();
    fs::path sample;
    for (const auto& entry : fs::directory_iterator(library / "旅行")) sample = entry.path();
    ASSERT_FALSE(sample.empty());
    // `added` is the total of new albums, not a step. Starting from two albums the heights are
    // 190, then 3 x 95 = 285, then 332.5 for six. The first case takes it that the library starts
    // with at most three albums.
    struct Case {
        int added;
        double height;
    } cases[] = {{0, 95.0 * before}, {1, before + 1 < 4 ? 95.0 * (before + 1) : 332.5}, {4, 332.5}};
    // Lives outside the loop so that folders from earlier cases are not made again: the last case
    // adds only numbers 1 to 3.
    int made = 0;
    for (const auto& c : cases) {
        for (; made < c.added; ++made) {
            const fs::path album = library / ("相册" + std::to_string(made));
            fs::create_directories(album);
            fs::copy_file(sample, album / sample.filename());
        }
        PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
        // The page reloads its albums some time after the library's notice, so the list is opened
        // only when the new count has arrived.
        ASSERT_TRUE(KVTestDriver::runUntil([&] {
            driver_.runUntilIdle();
            return page->assetsGroups().size() == before + static_cast<size_t>(c.added);
        })) << c.added;
        ASSERT_TRUE(driver_.tap(page->titleButton()));
        driver_.settle(0.5);
        EXPECT_EQ(page->table()->frame().size.height, c.height) << c.added;
        ASSERT_TRUE(driver_.tap(page->titleButton()));  // closes it again
        driver_.settle(0.5);
        EXPECT_TRUE(page->selectingView()->isHidden()) << c.added;
        // A closed list is not merely hidden; its table shrinks to nothing, so each opening grows
        // it from zero.
        EXPECT_EQ(page->table()->frame().size.height, 0) << c.added;
    }
}

}  // namespace
