// The permission screen: its rows show the steered state of each
// permission, a tap asks or opens the settings, and coming back to the app
// brings the rows up to date.
#include "SystemAuthTestSupport.h"

#include <filesystem>

#include "Foundation/NSBundle.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQUI/Feedback/JQLoadingView.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVSystemAuth/Classes/QVSystemAuthCell.h"
#include "QVSystemAuth/Classes/QVSystemAuthController.h"
#include "support/RoutedWindow.h"
#include "support/TestSupport.h"

namespace systemauthtest {
namespace {

struct Row {
    std::string title, action, colour;
};

// The app's bundle as far as the screen reads it: its display name and the
// row arrow the app ships.
void useAppBundle() {
    // The lambda fills a static, so the folder, its Info.json and the copied arrows are made at
    // the first call and reused by later tests. The pointer is never deleted, so the TempDir
    // object lives until the process ends.
    static kvtest::TempDir* root = [] {
        auto* dir = new kvtest::TempDir("kv-systemauth");
        const auto bundle = dir->path() / "korvane-mall.bundle";
        kvtest::writeFile(bundle / "Info.json", R"({"CFBundleDisplayName": "korvane-mall"})");
        // Three parent_path() steps climb from tests/QVSystemAuth/PermissionScreenTests.cpp over
        // tests/QVSystemAuth and tests to the source root. Moving this file to another depth means
        // changing their number.
        const auto shipped = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "Resources" /
                             "QVSetting.bundle";
        // This form of copy_file throws when a picture is missing, so a renamed arrow stops the
        // set-up here instead of showing later as a row without its image.
        for (const char* name : {"right_gray_arrow@2x.png", "right_gray_arrow@3x.png"})
            std::filesystem::copy_file(shipped / name, bundle / name);
        return dir;
    }();
    // Set on each call, outside the static, because the main bundle path belongs to the whole
    // process and another test may have changed it since.
    NSBundle::setMainBundlePath((root->path() / "korvane-mall.bundle").string());
}

class PermissionScreenTest : public SystemAuthTest, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        SystemAuthTest::SetUp();
        // The bundle is in place before the window opens, so whatever the screen reads from it
        // while loading is already there.
        useAppBundle();
        openRoutedWindow({"permissionmanage"});
        driver.runUntilIdle();
    }
    // Takes things down in the reverse order of SetUp: the window and the UI state go first, while
    // the application still exists, and the base class then drains the loop and resets the
    // application.
    void TearDown() override {
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        SystemAuthTest::TearDown();
    }

    // Opens the route and waits until every row has its first answer.
    std::shared_ptr<QVSystemAuthController> openScreen() {
        JQRouter::instance()->pushViewControllerByUrl(kQVSystemAuthURL);
        std::shared_ptr<QVSystemAuthController> screen;
        // The pushed screen sits inside a container with its own navigation stack, so it is looked
        // up afresh on each pass until the push has arrived. It then has to be loaded, answered
        // and free of its loading view. The pointer stays null if the screen never shows up, so
        // callers assert on it.
        runUntil([&] {
            auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
            if (container)
                screen = std::dynamic_pointer_cast<QVSystemAuthController>(
                    container->rootNavigationController()->viewControllers().front());
            return screen && screen->isViewLoaded() && rowsAnswered(screen) && !loadingShown();
        });
        driver.settle(2);
        return screen;
    }
    static bool rowsAnswered(const std::shared_ptr<QVSystemAuthController>& screen) {
        // An unknown status means that the answer is still pending. The row of type Other is left
        // out of the wait.
        for (const auto& item : screen->viewModel()->itemViewModels)
            if (item->type != QVSystemAuthTypeOther && item->status == QVSystemAuthStatusUnknown) return false;
        return true;
    }
    bool loadingShown() const { return driver.findFirst<JQLoadingView>() != nullptr; }

    std::shared_ptr<QVSystemAuthCell> cell(const std::shared_ptr<QVSystemAuthController>& screen, long row) {
        // Cells exist once the table has laid out its rows, so layout is forced before the lookup.
        // The result can still be null, which shown() and tapRow() check.
        screen->tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<QVSystemAuthCell>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
    }
    // Reads a row as the member sees it. Without a cell it gives three empty strings, so a
    // comparison fails with a readable message and nothing is dereferenced.
    Row shown(const std::shared_ptr<QVSystemAuthController>& screen, long row) {
        auto c = cell(screen, row);
        if (!c) return {};
        const auto colour = c->rightTitleLabel()->textColor();
        std::string hex;
        // Turns the colour back into one of the two codes the tests compare with. Any other colour
        // leaves hex empty, which matches neither expectation.
        for (const char* candidate : {"333333", "7F7F7F"})
            if (colour == UIColor_colorWithHexString(candidate, 1)) hex = candidate;
        return {c->titleLabel()->text(), c->rightTitleLabel()->text(), hex};
    }
    // Taps the row as a person does and waits until its answer is shown.
    void tapRow(const std::shared_ptr<QVSystemAuthController>& screen, long row) {
        auto c = cell(screen, row);
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // a tapRow() call still run.
        ASSERT_TRUE(c);
        ASSERT_TRUE(driver.tap(c)) << "row " << row;
        runUntil([&] { return !loadingShown(); });
        driver.settle(2);
    }
};

// Photos are steered to Limited, which counts as granted and gives the gray 已开启. The camera is
// left as resetDevice() put it, and never asked reads 去设置 just as denied does.
TEST_F(PermissionScreenTest, RowsShowTheStateOfEachPermission) {
    // Camera never asked, photos granted, notifications turned off, location allowed.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Limited);
    KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus::Denied);
    KVLocationSimulator::configure("31.2304,121.4737");
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(driver.findByText("系统权限管理"));
    EXPECT_TRUE(driver.findByTextContaining("为了向您提供更好的用户体验"));
    EXPECT_FALSE(loadingShown());

    const Row expected[] = {
        {"摄像头权限", "去设置", "333333"},   {"相册权限", "已开启", "7F7F7F"},
        {"通知权限", "去设置", "333333"},     {"位置信息权限", "已开启", "7F7F7F"},
        {"其他权限", "去设置", "333333"},
    };
    // Asserted before the loop, because the rows 0 to 4 below index both the table and the
    // expected array.
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 5);
    for (long row = 0; row < 5; ++row) {
        const Row got = shown(screen, row);
        EXPECT_EQ(got.title, expected[row].title) << "row " << row;
        EXPECT_EQ(got.action, expected[row].action) << expected[row].title;
        EXPECT_EQ(got.colour, expected[row].colour) << expected[row].title;
        // Granted rows have to take touches too, since a tap on them leads to the settings where
        // the grant can be withdrawn.
        EXPECT_TRUE(cell(screen, row)->isUserInteractionEnabled()) << expected[row].title;
        EXPECT_TRUE(cell(screen, row)->rightArrowImageView()->image()) << expected[row].title;
    }
    // The name in this text is the CFBundleDisplayName that useAppBundle() wrote, so the two
    // strings must change together.
    EXPECT_EQ(cell(screen, 4)->subtitleLabel()->text(), "用于korvane-mall应用程序联网等");
    EXPECT_TRUE(opened().empty());
    driver.renderScreenToPNG((kvtest::pictureDir("QVSystemAuth") / "permissions.png").string());
}

TEST_F(PermissionScreenTest, TappingANeverAskedRowAsksAndTheRowFollowsTheAnswer) {
    struct Case {
        const char* record;
        bool allow;
        const char* action;
    } cases[] = {{"allowed", true, "已开启"}, {"refused", false, "去设置"}};
    // In the refused case the label reads 去设置 before and after the tap, so the request count of 1
    // is what proves that the member was asked.
    for (const auto& c : cases) {
        resetDevice();
        AVCaptureDevice::kvSetAccessAnswer(c.allow);
        auto screen = openScreen();
        ASSERT_TRUE(screen) << c.record;
        EXPECT_EQ(shown(screen, 0).action, "去设置") << c.record;
        tapRow(screen, 0);
        EXPECT_EQ(AVCaptureDevice::kvAccessRequestCount(), 1) << c.record;
        EXPECT_EQ(shown(screen, 0).action, c.action) << c.record;
        EXPECT_TRUE(opened().empty()) << c.record;
        // Leaves the screen, so that the next case pushes a new one on the same navigation stack.
        lw_back(screen);
        driver.settle(2);
    }
}

TEST_F(PermissionScreenTest, AnsweredRowsOpenTheSettingsPage) {
    AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Authorized);
    KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus::Denied);
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    // Pairs a tapped row with the one page it must open. Row 2, the notifications, goes to a page
    // of its own, while rows 0 and 4 share the general one.
    struct Case {
        long row;
        std::string page;
    } cases[] = {
        {0, UIApplicationOpenSettingsURLString},              // granted: still tappable, to take it back
        {2, UIApplicationOpenNotificationSettingsURLString},  // notifications off
        {4, UIApplicationOpenSettingsURLString},              // everything else
    };
    for (const auto& c : cases) {
        // Emptied for each case, because the check below compares the whole list of openings with
        // a single page.
        UIApplication::kvClearOpenedURLs();
        tapRow(screen, c.row);
        EXPECT_EQ(opened(), std::vector<std::string>{c.page}) << shown(screen, c.row).title;
    }
    // A tap on an answered row must not prompt as well as open the settings, so both request
    // counters have to stay at zero.
    EXPECT_EQ(AVCaptureDevice::kvAccessRequestCount(), 0);
    EXPECT_EQ(KVPushSimulator::authorizationRequests(), 0u);
}

TEST_F(PermissionScreenTest, ComingBackFromTheSettingsRefreshesTheRows) {
    AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Denied);
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(shown(screen, 0).action, "去设置");
    EXPECT_EQ(shown(screen, 2).action, "去设置");
    tapRow(screen, 0);
    ASSERT_EQ(opened(), std::vector<std::string>{UIApplicationOpenSettingsURLString});

    // In the settings the member turns camera and notifications on.
    app->enterBackground();
    // The states change while the application is in the background, so entering the foreground is
    // the event that has to make the screen ask again.
    AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Authorized);
    KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus::Authorized);
    app->enterForeground();
    // Waits on row 2 because the notification answer arrives later than the camera's, which is
    // read at once. When row 2 has changed, row 0 must be right as well.
    runUntil([&] { return shown(screen, 2).action == "已开启" && !loadingShown(); });
    driver.settle(2);
    EXPECT_EQ(shown(screen, 0).action, "已开启");
    EXPECT_EQ(shown(screen, 0).colour, "7F7F7F");
    EXPECT_EQ(shown(screen, 2).action, "已开启");
    EXPECT_FALSE(loadingShown());
}

// The list's block waits for the rows that answer later (notifications on
// the main queue), and runs once: the screen hides its loading view once.
TEST_F(PermissionScreenTest, TheListCheckAnswersOnceAfterEveryRow) {
    // Uses the view model without a screen, so the calls counted here come from this check alone.
    auto model = std::make_shared<QVSystemAuthViewModel>();
    int calls = 0;
    unsigned long notificationAtCall = 99;
    model->checkAuthWithCallBack([&] {
        ++calls;
        // Records what the notification row holds at the moment of the call. A block run too early
        // would catch the row before its answer.
        notificationAtCall = model->itemViewModels[2]->status;
    });
    // No loop has run yet and the notification answer is still on its way, so the block cannot
    // have been called.
    EXPECT_EQ(calls, 0);
    runUntil([&] { return calls > 0; });
    // A second call would come from a queued block or a timer: none is left.
    driver.settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(notificationAtCall, QVSystemAuthStatusNotDetermined);
    // A row whose status is still unknown takes no touches.
    auto fresh = std::make_shared<QVSystemAuthCell>(UITableViewCellStyle::Default, "QVSystemAuthCell");
    // No check has run on this new item, so its status is still unknown and the cell has no action
    // text to show.
    fresh->setViewModel(std::make_shared<QVSystemAuthItemViewModel>("摄像头权限", "实现您拍照、人脸识别", QVSystemAuthTypeCamera));
    EXPECT_FALSE(fresh->isUserInteractionEnabled());
    EXPECT_EQ(fresh->rightTitleLabel()->text(), "");
}

}  // namespace
}  // namespace systemauthtest
