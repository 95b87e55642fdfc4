// The settings pages: the settings list as the mine tab opens it, personal
// information with the avatar changed from the preset sheet (the server keeps
// it and the page redraws), and the about page. The tour stays logged in: the
// logout row is never confirmed.
#include "Tour.h"

#include "Foundation/NSNotificationCenter.h"
#include "JQRouter/JQRouter.h"
#include "QVSetting/Classes/Avatar/QVSelectAvatarView.h"
#include "QVSetting/Classes/UserInfo/QVUserInfoCells.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UITableView.h"

namespace {

std::shared_ptr<QVSelectAvatarView> settingsAvatarSheet(Tour& tour) { return tour.driver.findFirst<QVSelectAvatarView>(); }

void settingsRoad(Tour& tour) {
    tour.step("settings: the list the mine tab opens, with the personal-information row");
    JQRouter::instance()->pushViewControllerByUrl(
        "zuderezado://setting", {{"rightTitleForUserInfo", ""}, {"jumpUrlForUserInfo", "zuderezado://personalinfo"}});
    // The first row: on a small screen the logout row at the end is below the fold.
    if (!tour.waitFor([&] { return tour.visible("个人信息"); }, 10)) {
        tour.fail("settings", "the settings list did not open");
        tour.backToTabBar();
        return;
    }
    tour.wait(0.5);
    tour.screen("settings");

    tour.step("personal information, then a new avatar from the preset sheet");
    tour.driver.tapText("个人信息");
    if (!tour.waitFor([&] { return tour.visible("点击修改头像"); }, 10)) {
        tour.fail("settings", "personal information did not open");
        tour.backToTabBar();
        return;
    }
    tour.wait(1);
    tour.screen("personal-info");
    bool announced = false;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kUserAvatarUpdatedNotification, nullptr, nullptr, [&](const NSNotification&) { announced = true; });
    tour.driver.tapText("点击修改头像");
    std::shared_ptr<QVSelectAvatarView> sheet;
    if (!tour.waitFor([&] { return (sheet = settingsAvatarSheet(tour)) && !sheet->models().empty(); }, 10)) {
        tour.fail("settings", "the avatar sheet did not open with presets");
    } else {
        // The first preset that is not the avatar of the moment.
        const std::string current = QVUserManager::currentUser()->avatarUrl().value_or("");
        size_t choice = 0;
        while (choice + 1 < sheet->models().size() && sheet->models()[choice]->avatarUrl == current) ++choice;
        const std::string chosen = sheet->models()[choice]->avatarUrl;
        tour.wait(1);
        auto tile = sheet->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(long(choice), 0));
        if (tile) tour.driver.tap(tile);
        tour.wait(0.3);
        tour.screen("avatar-sheet");
        tour.driver.tapText("确认选择");
        if (!tour.waitFor([&] { return announced; }, 15)) {
            tour.fail("settings", "the avatar change was not completed");
        } else {
            auto cell = tour.driver.findFirst<QVUserInfoAvatarCell>();
            tour.waitFor([&] { return cell && cell->avatarImageView()->image(); }, 10);
            tour.wait(1);
            tour.screen("avatar-changed");
            const bool kept = QVUserManager::currentUser()->avatarUrl() == chosen;
            if (!kept) tour.fail("settings", "the member's record does not hold the chosen avatar");
            tour.summary.push_back(std::string("settings: avatar changed to ") + chosen + (kept ? "" : " (not kept)"));
        }
    }
    NSNotificationCenter::defaultCenter()->removeObserver(token);

    tour.step("about: the logo, the version and the rights holder");
    JQRouter::instance()->popViewControllerAnimated(false);
    tour.wait(0.5);
    if (!tour.visible("关于APP")) {
        // On a small screen (the iPhone SE) the row is below the fold.
        const auto tables = tour.driver.findAll([&](const UIView& view) {
            return dynamic_cast<const UITableView*>(&view) && tour.driver.isVisible(view);
        });
        if (!tables.empty()) tour.driver.scroll(std::static_pointer_cast<UITableView>(tables.back()), CGPointMake(0, 300), 1.0);
    }
    tour.driver.tapText("关于APP");
    if (!tour.waitFor([&] { return tour.visible("基本信息"); }, 10))
        tour.fail("settings", "the about page did not open");
    tour.wait(0.5);
    tour.screen("about");
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(710, "settings", settingsRoad);
