// Personal information and the avatar change through the picker sheet.
#include "SettingTestSupport.h"

#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/JQLoadingView.h"
#include "QVSetting/Classes/Avatar/QVSelectAvatarCell.h"
#include "QVSetting/Classes/Avatar/QVSelectAvatarView.h"
#include "QVSetting/Classes/UserInfo/QVUserInfoCells.h"
#include "QVSetting/Classes/UserInfo/QVUserInfoController.h"
#include "UIKit/KVDeviceProfile.h"
#include "JQFoundation/JQLayout.h"

namespace settingtest {
namespace {

// Drives the personal information page and its avatar sheet against the local server. The page
// tests prepare the current user and the server's next answers, open the page, tap the tip to
// fetch the presets, then pick a tile and confirm or close the sheet. Outcomes are read from
// several sides: the requests the server saw, its member record, the current user, the page's
// model and the notifications. The sheet and the loading view are looked up among the direct
// subviews of the page's view. The height test at the end builds the sheet alone, once per device
// profile.
class UserInfoTest : public SettingTest {
protected:
    std::shared_ptr<QVUserInfoController> openUserInfo() {
        return open<QVUserInfoController>(QVUserInfoController::kURLPath);
    }
    // Null stands for a closed sheet. A sheet still animating away may be found here, so callers
    // settle the clock before they check that it is gone.
    std::shared_ptr<QVSelectAvatarView> sheet(const std::shared_ptr<QVUserInfoController>& screen) const {
        for (const auto& subview : screen->view()->subviews())
            if (auto found = std::dynamic_pointer_cast<QVSelectAvatarView>(subview)) return found;
        return nullptr;
    }
    // "点击修改头像", then the presets' answer.
    std::shared_ptr<QVSelectAvatarView> tapChangeAvatar(const std::shared_ptr<QVUserInfoController>& screen) {
        // Counted before the tap, because the server's log keeps the requests of earlier rounds:
        // after two queries the wait below needs a third. The request is logged before its answer
        // has been handled, so the wait also asks for the loading view to be gone.
        const size_t before = requestsTo(KVBrandSettings::kAvatarQueryPath);
        if (!driver.tapText("点击修改头像")) return nullptr;
        waitFor([&] { return requestsTo(KVBrandSettings::kAvatarQueryPath) > before && !loadingShown(screen); });
        return sheet(screen);
    }
    // A hidden loading view counts as not shown, so it may stay among the subviews after its work
    // is done.
    bool loadingShown(const std::shared_ptr<QVUserInfoController>& screen) const {
        for (const auto& subview : screen->view()->subviews())
            if (auto loading = std::dynamic_pointer_cast<JQLoadingView>(subview); loading && !loading->isHidden()) return true;
        return false;
    }
    // Null for an item that is not on screen, as the collection view hands out cells only for
    // visible items.
    std::shared_ptr<QVSelectAvatarCell> tile(const std::shared_ptr<QVSelectAvatarView>& view, long item) {
        return std::dynamic_pointer_cast<QVSelectAvatarCell>(
            view->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
    }
    std::vector<bool> marks(const std::shared_ptr<QVSelectAvatarView>& view) const {
        std::vector<bool> out;
        for (const auto& model : view->models()) out.push_back(model->isSelected());
        return out;
    }
    // Ids start at 1 and the default presets come in id order, so id 3 is item 2 of the sheet and
    // item 4 has id 5.
    std::string preset(int64_t id) { return KVBrandSettings::avatarUrl(server(), id); }
};

TEST_F(UserInfoTest, ShowsTheMembersRecordWithTheDocumentMaskedAndTypedByIdType) {
    // Type 0 is shown as the resident identity card, while 1 and 7 share the label for other
    // documents. An 18-character code keeps its first four and last three characters with stars
    // between; the 14-character code of the last case gives an empty number.
    struct Case {
        int64_t idType;
        std::string idCode;
        std::string type;
        std::string number;
    } cases[] = {
        {0, "310101199001011234", "居民身份证", "3101***********234"},
        {1, "310101199001011234", "其他证件", "3101***********234"},
        {7, "31010119900101", "其他证件", ""},
    };
    for (const auto& c : cases) {
        // The record is changed before the page opens, and a new page is opened for each case, so
        // the rows are built from this case's values.
        auto user = QVUserManager::currentUser();
        user->setUserName("王小明");
        user->setIdType(c.idType);
        user->setIdCode(c.idCode);
        auto screen = openUserInfo();
        ASSERT_TRUE(screen) << c.idType;
        const auto& rows = screen->dataSource();
        ASSERT_EQ(rows.size(), 3u);
        // Rows are addressed by section, then row. The cast gives null for a row of another kind,
        // and the checks below read through the pointer, so only common rows may be asked for.
        auto common = [&](size_t section, size_t row) {
            return std::dynamic_pointer_cast<QVUserInfoCommonItemModel>(rows[section][row]);
        };
        EXPECT_EQ(common(1, 0)->subtitle, "王小明");
        EXPECT_EQ(common(1, 1)->subtitle, c.type) << c.idType;
        EXPECT_EQ(common(1, 2)->subtitle, c.number) << c.idCode;
        EXPECT_EQ(common(2, 0)->subtitle, kMobile);
        EXPECT_TRUE(shows(c.type)) << c.idType;
        EXPECT_TRUE(shows(kMobile));
        // Back to the root, so that the next case starts without this page under or above its own.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(UserInfoTest, TheAvatarIsChangedFromTheSheetKeptByTheServerAndAnnounced) {
    // The sheet finds the current avatar by its address, so setting the address of preset 3 is
    // what makes the third tile come up marked.
    QVUserManager::currentUser()->setAvatarUrl(preset(3));
    auto screen = openUserInfo();
    ASSERT_TRUE(screen);
    // Only the tip takes taps: the picture itself opens nothing.
    auto avatarCell = std::dynamic_pointer_cast<QVUserInfoAvatarCell>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(avatarCell);
    driver.tap(avatarCell->avatarImageView());
    settle();
    EXPECT_EQ(requestsTo(KVBrandSettings::kAvatarQueryPath), 0u);

    auto picker = tapChangeAvatar(screen);
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->models().size(), 8u);
    EXPECT_EQ(marks(picker), (std::vector<bool>{false, false, true, false, false, false, false, false}))
        << "the current avatar comes marked";
    EXPECT_EQ(picker->contentView()->frame().origin.y, QVSelectAvatarView::contentY());
    // The tile is asked for before its picture because it may not be there yet; the screenshot
    // then has at least its first picture loaded.
    ASSERT_TRUE(waitFor([&] { return tile(picker, 0) && tile(picker, 0)->imageView()->image(); }));
    render("avatar-sheet");

    ASSERT_TRUE(driver.tap(tile(picker, 4)));
    settle();
    // Choosing a tile also clears the earlier mark, so one mark moves from item 2 to item 4.
    EXPECT_EQ(marks(picker), (std::vector<bool>{false, false, false, false, true, false, false, false}));
    ASSERT_TRUE(driver.tapText("确认选择"));
    // The notice tells that the change went through. waitFor settles the clock after it, so the
    // checks below see the sheet and the loading view in their final state.
    ASSERT_TRUE(waitFor([&] { return !notifications.empty(); }));
    const auto updates = server().requests(KVServerHost::API, KVBrandSettings::kAvatarUpdatePath);
    ASSERT_EQ(updates.size(), 1u);
    // The server is sent the preset's id, 5, and not its position in the sheet, 4.
    EXPECT_EQ(updates[0].json(), (nlohmann::json{{"avatarId", 5}}));
    EXPECT_EQ(KVBrandAccount::member(server(), kMobile).value("avatarUrl", ""), preset(5)) << "the server keeps it";
    EXPECT_EQ(QVUserManager::currentUser()->avatarUrl(), preset(5));
    EXPECT_EQ(screen->userInfoAvatarItemModel()->avatarUrl, preset(5));
    EXPECT_EQ(notifications, std::vector<std::string>{kUserAvatarUpdatedNotification});
    EXPECT_FALSE(sheet(screen)) << "the sheet is gone";
    EXPECT_FALSE(loadingShown(screen));
    // The cell may show the default avatar while the new picture loads, so having some image is
    // not enough to end the wait.
    ASSERT_TRUE(waitFor([&] {
        auto cell = std::dynamic_pointer_cast<QVUserInfoAvatarCell>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        return cell && cell->avatarImageView()->image() &&
               cell->avatarImageView()->image() != JQStyleSpec::getImageWithName("mine_default_avatar");
    }));
    render("avatar-changed");
}

TEST_F(UserInfoTest, BadPresetAnswersGiveTheirStates) {
    // The default presets' pictures, named before the list is replaced.
    const std::string current = preset(2), other6 = preset(6), other7 = preset(7);
    QVUserManager::currentUser()->setAvatarUrl(current);
    // An empty list still opens a sheet, with 0 items, which differs from nullopt. In the mixed
    // list the text and the number are dropped, while the object is kept although its id is a
    // text, which leaves 1 item. Data that is not a list gives the try-later toast, and a refusal
    // gives the request-failed toast.
    struct Case {
        std::string record;
        std::function<void()> steer;
        std::optional<size_t> sheetItems;  // nullopt: no sheet
        std::string toast;
    } cases[] = {
        {"empty list", [&] { KVBrandSettings::setAvatars(server(), nlohmann::json::array()); }, 0, ""},
        {"no current avatar",
         [&] { KVBrandSettings::setAvatars(server(), {{{"id", 11}, {"avatarUrl", other6}}, {{"id", 12}, {"avatarUrl", other7}}}); },
         2, ""},
        {"entries of the wrong kind",
         [&] { KVBrandSettings::setAvatars(server(), {"x", 3, {{"id", "13"}, {"avatarUrl", current}}}); }, 1, ""},
        {"data is an object", [&] { KVBrandSettings::answerNextWithData(server(), KVBrandSettings::kAvatarQueryPath, {{"id", 1}}); },
         std::nullopt, QVUserInfoController::kTryLater},
        {"refused", [&] { KVBrandSettings::failNext(server(), KVBrandSettings::kAvatarQueryPath, 5000, "忙"); }, std::nullopt,
         QVUserInfoController::kRequestFailed},
    };
    // One page serves all the cases, so each must leave it with no sheet and no toast.
    auto screen = openUserInfo();
    for (const auto& c : cases) {
        c.steer();
        auto picker = tapChangeAvatar(screen);
        if (!c.sheetItems) {
            EXPECT_FALSE(picker) << c.record;
            EXPECT_TRUE(shows(c.toast)) << c.record;
            // Moves the clock on so this toast can leave before the next case looks at the screen.
            driver.advance(2.5);
            settle();
            continue;
        }
        ASSERT_TRUE(picker) << c.record;
        EXPECT_EQ(picker->models().size(), *c.sheetItems) << c.record;
        // The mark depends on the address alone: the entry whose id is a text carries the current
        // address and comes marked.
        for (const auto& model : picker->models())
            EXPECT_EQ(model->isSelected(), model->avatarUrl == current) << c.record << " " << model->id;
        EXPECT_FALSE(loadingShown(screen)) << c.record;
        // Confirming with nothing marked keeps the sheet and says so.
        if (c.record != "entries of the wrong kind") {
            ASSERT_TRUE(driver.tapText("确认选择")) << c.record;
            settle();
            EXPECT_TRUE(shows("未选定头像")) << c.record;
            EXPECT_EQ(sheet(screen), picker) << c.record;
            // The log covers the whole test, so zero here also holds for the cases before this
            // one.
            EXPECT_EQ(requestsTo(KVBrandSettings::kAvatarUpdatePath), 0u) << c.record;
        }
        picker->dismiss();
        driver.advance(2.5);
        settle();
    }
    EXPECT_TRUE(notifications.empty());
}

TEST_F(UserInfoTest, AChangeAnsweredFalseOrRefusedKeepsTheAvatarAndAnnouncesNothing) {
    QVUserManager::currentUser()->setAvatarUrl(preset(1));
    // Only a real boolean true counts as success: false and the text "true" both end in the
    // try-later toast, and a refusal in the request-failed one.
    struct Case {
        std::string record;
        std::function<void()> steer;
        std::string toast;
    } cases[] = {
        {"false", [&] { KVBrandSettings::answerNextWithData(server(), KVBrandSettings::kAvatarUpdatePath, false); },
         QVUserInfoController::kTryLater},
        {"a text", [&] { KVBrandSettings::answerNextWithData(server(), KVBrandSettings::kAvatarUpdatePath, "true"); },
         QVUserInfoController::kTryLater},
        {"refused", [&] { KVBrandSettings::failNext(server(), KVBrandSettings::kAvatarUpdatePath, 4010, "头像不存在"); },
         QVUserInfoController::kRequestFailed},
    };
    auto screen = openUserInfo();
    for (const auto& c : cases) {
        // The prepared answer is bound to the update path, so the preset query made by the next
        // step does not use it up.
        c.steer();
        auto picker = tapChangeAvatar(screen);
        ASSERT_TRUE(picker) << c.record;
        // Item 1 is preset 2, which differs from the current preset 1, so a change kept by mistake
        // would show in the checks below.
        ASSERT_TRUE(driver.tap(tile(picker, 1))) << c.record;
        settle();
        ASSERT_TRUE(driver.tapText("确认选择")) << c.record;
        ASSERT_TRUE(waitFor([&] { return shows(c.toast); })) << c.record;
        EXPECT_FALSE(sheet(screen)) << c.record << ": the sheet closed when the change was sent";
        EXPECT_FALSE(loadingShown(screen)) << c.record;
        EXPECT_EQ(QVUserManager::currentUser()->avatarUrl(), preset(1)) << c.record;
        // The avatar was set on the local user only, so the server's record has had none from the
        // start and must still have none.
        EXPECT_EQ(KVBrandAccount::member(server(), kMobile).value("avatarUrl", ""), "") << c.record;
        // The first two cases expect the same toast. If the first were still up, the second wait
        // would end at once, before its own answer had come.
        driver.advance(2.5);
        settle();
    }
    EXPECT_TRUE(notifications.empty());
}

TEST_F(UserInfoTest, TheSheetClosesOnTheDimmedAreaOnlyAndLaysOutFourColumns) {
    // Ten presets: more than the two rows the sheet shows.
    nlohmann::json presets = KVBrandSettings::defaultAvatars(server());
    // The two added entries borrow the first preset's picture, as only their number matters here:
    // ten items in columns of four make rows of 4, 4 and 2.
    for (int64_t id : {9, 10}) presets.push_back({{"id", id}, {"avatarUrl", presets[0]["avatarUrl"]}});
    KVBrandSettings::setAvatars(server(), presets);
    auto screen = openUserInfo();
    auto picker = tapChangeAvatar(screen);
    ASSERT_TRUE(picker);
    // On a 375-point screen: 64 x 60 tiles, 14.5 points between rows (to the
    // nearest pixel), a grid 300 points wide.
    EXPECT_EQ(picker->collectionView()->frame().size.width, 300);
    auto first = tile(picker, 0);
    auto fifth = tile(picker, 4);
    auto fourth = tile(picker, 3);
    ASSERT_TRUE(first && fourth && fifth);
    EXPECT_EQ(first->frame().size, CGSizeMake(64, 60));
    // Item 4 opens the second row, one tile and one gap lower: 60 + 14.5 = 74.5 points. The
    // tolerance is one pixel at three pixels to the point.
    EXPECT_NEAR(fifth->frame().origin.y - first->frame().origin.y, 60 + 14.5, 1.0 / 3);
    // Four tiles take 4 x 64 = 256 of the 300 points, leaving 44 for the three gaps between them.
    EXPECT_EQ(fourth->frame().origin.x + fourth->frame().size.width, 300) << "four columns fill the grid";
    const CGFloat sheetHeight = picker->contentView()->frame().size.height;
    // Three rows of tiles with two gaps come to 3 x 60 + 2 x 14.5 = 209 points, more than the grid
    // shows at once.
    EXPECT_GT(picker->collectionView()->contentSize().height, picker->collectionView()->bounds().size.height)
        << "three rows: the grid scrolls";
    EXPECT_EQ(sheetHeight, QVSelectAvatarView::contentHeight()) << "the sheet keeps its height";

    // The white sheet outside the grid and button.
    driver.tap(CGPointMake(10, QVSelectAvatarView::contentY() + 10));
    settle();
    EXPECT_EQ(sheet(screen), picker);
    // This point must lie above the top of the sheet, on the dimmed area.
    driver.tap(CGPointMake(100, 200));
    settle();
    // Gives the closing animation half a second more before the sheet is looked for.
    driver.advance(0.5);
    settle();
    EXPECT_FALSE(sheet(screen));
    EXPECT_EQ(requestsTo(KVBrandSettings::kAvatarUpdatePath), 0u);
}

TEST(AvatarSheetHeightTest, EveryPhoneGetsTheSameSheetAndAWideScreenKeepsTheButtonOnIt) {
    struct Case {
        const char* device;
        bool phone;
    };
    // Phones share one formula, the bottom safe area plus 261.5 points: with no inset that is
    // 261.5, with an inset of 34 it is 295.5. The iPad has no fixed figure and is held only to the
    // relations checked below.
    for (const auto& c : {Case{"iPhoneSE", true}, Case{"iPhone8", true}, Case{"iPhoneX", true},
                          Case{"iPhoneXR", true}, Case{"iPhoneXSMax", true}, Case{"iPad", false}}) {
        SCOPED_TRACE(c.device);
        // The device is set before the sheet is built, because its measures come from the current
        // profile.
        ASSERT_TRUE(KVDeviceProfile::setCurrent(std::string(c.device)));
        // No parent view and no action are needed to measure the sheet; the explicit layout call
        // gives its subviews their frames.
        auto sheet = QVSelectAvatarView::showOnSuperView(nullptr, {});
        sheet->layoutIfNeeded();
        const CGFloat height = QVSelectAvatarView::contentHeight();
        if (c.phone) EXPECT_DOUBLE_EQ(height, JQSafeAreaBottomHeight() + 261.5);
        EXPECT_EQ(sheet->contentView()->frame().size.height, height);
        const CGRect button = sheet->confirmBtn()->frame();
        EXPECT_EQ(button.size.height, 45);
        EXPECT_LE(button.origin.y + button.size.height, height) << "the button stays on the sheet";
    }
    // The profile is shared by the whole program, so it is put back for the tests that follow.
    KVDeviceProfile::resetCurrent();
}

}  // namespace
}  // namespace settingtest
