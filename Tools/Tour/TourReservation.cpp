// The reservation road, on the server's clock steered through the local
// server's loopback steering routes: at 10:00 of the brand's day the session
// is open; the member (verified by the identity road) picks the first item,
// selects a store, reserves and answers the captcha once; the records show
// the reservation; at 18:00 the results are published and the member won;
// the won detail shows its pay countdown.
//
// State left for the paying road (order 400): the member holds one won,
// unpaid reservation (status 2) of today's session at the first shop listed,
// and the server's clock stands at 18:00:05 of the brand's day, inside the
// 30-minute pay window (until 18:30); the phone's clock is back on its own
// time line. Draws default to "won" from here on.
#include "Tour.h"

#include <cstdlib>
#include <fstream>

#include "Dispatch/KVClock.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWContainerViewController.h"
#include "QVNetworking/QVNetTimeManager.h"
#include "QVReservation/Common/QVReservationCacheManager.h"
#include "QVReservation/Detail/QVReservationDetailViewController.h"
#include "QVReservation/Entrance/QVReservationEntranceViewController.h"
#include "QVReservation/Records/QVReservationListManager.h"
#include "QVReservation/Records/QVReservationListViewController.h"
#include "QVReservation/Reserve/QVReserveViewController.h"
#include "QVShop/QVSelectShopController.h"
#include "QVStorage/QVUserStorage.h"
#include "QVVerifyCode/QVVerifyCodeMnager.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIWindow.h"

namespace {

constexpr int64_t kHourMs = 3600LL * 1000;
constexpr int64_t kBrandOffsetMs = 8 * kHourMs;

int64_t brandMidnightToday() {
    // The phone's day: real time, or the fixed start of KV_TOUR_CLOCK.
    const auto now = static_cast<int64_t>(KVClock::wallNow() * 1000);
    const int64_t local = now + kBrandOffsetMs;
    return local - local % (24 * kHourMs) - kBrandOffsetMs;
}

// The screen on top of the app: the selected tab's stack, inside its container.
template <class T>
std::shared_ptr<T> topScreen(Tour& tour) {
    auto window = tour.driver.window();
    std::shared_ptr<UIViewController> top = window ? window->rootViewController() : nullptr;
    for (int guard = 0; top && guard < 8; ++guard) {
        if (auto found = std::dynamic_pointer_cast<T>(top)) return found;
        if (top->presentedViewController()) top = top->presentedViewController();
        else if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(top)) top = tabs->selectedViewController();
        else if (auto nav = std::dynamic_pointer_cast<UINavigationController>(top)) top = nav->topViewController();
        else if (auto container = std::dynamic_pointer_cast<LWContainerViewController>(top))
            top = container->rootNavigationController() ? container->rootNavigationController()->topViewController()
                                                        : nullptr;
        else break;
    }
    return nullptr;
}

// The phone's clock while this road runs: it follows the server's, as a
// phone's clock agrees with its servers. The app keeps cached records and
// details while the phone's clock is before the validity time the server
// stamped on them in its own time, so a server clock steered hours ahead of
// the phone's (the brand's day starts at 16:00 UTC) would keep the 10:00
// records on screen at 18:00. The other back ends (the payment host checks
// the cashier's time stamps) keep real time, so the phone's clock goes back
// to its own time line when the road ends.
class PhoneClock {
public:
    PhoneClock() = default;
    PhoneClock(const PhoneClock&) = delete;
    PhoneClock& operator=(const PhoneClock&) = delete;
    ~PhoneClock() {
        if (moved_ == 0) return;
        KVClock::setWall(KVClock::wallNow() - moved_);
        judgeAgain();
    }
    void follow(int64_t serverMs) {
        const double target = static_cast<double>(serverMs) / 1000.0;
        moved_ += target - KVClock::wallNow();
        KVClock::setWall(target);
    }
    // The app judges its clock again against the next answer, as after a
    // return to the foreground.
    static void judgeAgain() {
        auto time = QVNetTimeManager::shareManager();
        time->setNeedJudgeTime(true);
        time->setTimeIsRight(true);
    }

private:
    double moved_ = 0;  // seconds the phone's clock was moved in all
};

// Moves the server's clock (and its network-time answers), and the phone's with it.
bool steerClock(Tour& tour, PhoneClock& phone, int64_t nowMs) {
    // Answers still on their way (the home tab asks for its float icon each
    // time it appears) carry the other hosts' real-time Date; judged after
    // the move, one of them would set the app's clock back to real time.
    tour.driver.runUntilIdle();
    auto answer = tour.server("POST", "/xhr/local/reservation/clock", {{"nowMs", nowMs}});
    const bool steered = answer && answer->value("code", 0) == 2000;
    if (steered) phone.follow(nowMs);
    PhoneClock::judgeAgain();
    return steered;
}

// Why the server lists no shops: an unreadable shops file is the usual cause.
std::string noShopsWhy(Tour& tour) {
    if (const char* file = std::getenv("KV_SHOPS_FILE"); file && *file) {
        std::ifstream in(file);
        const auto shops = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
        if (!shops.is_object() || shops.empty())
            return std::string("the shops file could not be read (KV_SHOPS_FILE=") + file + ")";
    }
    return tour.why("the server listed no shop for the item");
}

void reservation(Tour& tour) {
    if (!tour.needs("identity")) return;  // only a verified member may reserve
    const int64_t midnight = brandMidnightToday();
    PhoneClock phone;
    tour.step("reservation: the server's clock at 10:00 of the brand's day, the session open");
    if (!steerClock(tour, phone, midnight + 10 * kHourMs)) {
        tour.fail("reservation", tour.why("the local server's clock could not be steered"));
        return;
    }
    // The server demands the captcha and checks proofs against the id the
    // app's captcha kit was started with.
    const auto captchaId = QVVerifyCodeMnager::manager()->kitManager()->captchaId();
    if (!captchaId || captchaId->empty()) {
        tour.fail("reservation", "the captcha kit was started without a captcha id (the VerifyCode module's appKey)");
        return;
    }
    tour.server("POST", "/xhr/local/reservation/captcha", {{"required", true}, {"captchaId", *captchaId}});
    // The captcha demand is this road's: however it ends, the roads after it
    // (paying reserves over HTTP when it finds no won reservation) meet none.
    struct CaptchaDemand {
        Tour& tour;
        ~CaptchaDemand() { tour.server("POST", "/xhr/local/reservation/captcha", {{"required", false}}); }
    } captchaDemand{tour};
    tour.server("POST", "/xhr/local/reservation/result", {{"default", "won"}});
    tour.server("POST", "/xhr/local/reservation/list", {{"validMs", 0}});

    // A container kept from an earlier run on the same brand day holds that
    // run's reservations, which mark the first item as reserved; the local
    // server starts each run afresh and knows none of them. The road starts
    // from the server's state.
    QVUserStorage::removeObjectForKey(kQVReservationRecordsListKey);
    QVReservationListManager::clearLocalStorage();
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://reservationentrance");
    // The home tab's feed carries its own "预约申购" title, and it stays in
    // the window while the entrance slides in over it; only the entrance's
    // own item buttons say the session is open.
    auto entranceButton = [&]() -> std::shared_ptr<UIView> {
        auto entrance = topScreen<QVReservationEntranceViewController>(tour);
        auto root = entrance ? entrance->viewIfLoaded() : nullptr;
        if (!root) return nullptr;
        for (const auto& view : tour.driver.findAllByText("预约申购"))
            if (view->isDescendantOfView(root.get())) return view;
        return nullptr;
    };
    if (!tour.waitFor([&] { return entranceButton() != nullptr; }, 10)) {
        // On a tall screen (the iPad) the banners push the first item below
        // the fold: a slow drag brings it up.
        if (auto entrance = topScreen<QVReservationEntranceViewController>(tour)) {
            tour.driver.scroll(entrance->tableView(), CGPointMake(0, 300), 1.0);
            tour.waitFor([&] { return entranceButton() != nullptr; }, 5);
        }
    }
    tour.screen("reservation-entrance");
    auto reserveButton = entranceButton();
    if (!reserveButton) {
        tour.fail("reservation", tour.why("the entrance shows no open session"));
        tour.backToTabBar();
        return;
    }
    tour.step("tapping the first item's \"预约申购\"");
    tour.driver.tap(reserveButton);
    tour.waitFor([&] {
        auto select = topScreen<QVSelectShopController>(tour);
        return select && !select->rows().empty();
    }, 15);
    auto select = topScreen<QVSelectShopController>(tour);
    tour.screen("reservation-select-shop");
    if (!select || select->rows().empty()) {
        tour.fail("reservation", select ? noShopsWhy(tour) : tour.why("the store list did not open"));
        tour.backToTabBar();
        return;
    }
    tour.step("selecting the first shop");
    select->reserve(select->rows().front());
    tour.waitFor([&] { return topScreen<QVReserveViewController>(tour) != nullptr; }, 5);
    auto reserve = topScreen<QVReserveViewController>(tour);
    if (!reserve) {
        tour.fail("reservation", "the reserve screen did not open");
        tour.backToTabBar();
        return;
    }
    tour.wait(1);
    tour.screen("reservation-reserve");
    tour.step("reserving; the captcha is answered once by the verification stand-in");
    tour.wait(1);
    if (!tour.driver.tap(reserve->selfView()->confirmView())) tour.step("the confirm button did not take the tap");
    tour.wait(0.5);
    tour.screen("reservation-captcha");
    if (!tour.waitFor([&] { return tour.visible("查看详情"); }, 15)) {
        tour.screen("reservation-reserved");
        tour.fail("reservation", tour.why("reserving showed no result"));
        tour.backToTabBar();
        return;
    }
    tour.screen("reservation-reserved");
    tour.driver.tapText("查看详情");
    tour.waitFor([&] { return tour.visible("静候申购结果"); }, 10);
    tour.screen("reservation-detail-waiting");
    tour.backToTabBar();

    tour.step("the records");
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://reservationlist");
    tour.waitFor([&] {
        auto list = topScreen<QVReservationListViewController>(tour);
        return list && !list->reserveListItems().empty();
    }, 10);
    tour.screen("reservation-records");
    tour.backToTabBar();

    tour.step("18:00: the results are published; the member won");
    if (!steerClock(tour, phone, midnight + 18 * kHourMs + 5000)) {
        tour.fail("reservation", tour.why("the local server's clock could not be steered to 18:00"));
        tour.backToTabBar();
        return;
    }
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://reservationlist");
    tour.waitFor([&] {
        auto list = topScreen<QVReservationListViewController>(tour);
        return list && !list->unPayReserveListItems().empty();
    }, 10);
    auto list = topScreen<QVReservationListViewController>(tour);
    tour.screen("reservation-records-won");
    if (!list || list->unPayReserveListItems().empty()) {
        tour.fail("reservation", "no won record shows after the results were published");
        tour.backToTabBar();
        return;
    }
    const int64_t id = list->unPayReserveListItems().front()->reservationId;
    tour.step("opening the won reservation " + std::to_string(id));
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://reservationdetail?reservationId=" + std::to_string(id));
    // The won state both in the model and on screen (its pay button), so
    // the picture never catches the header still in the waiting state.
    tour.waitFor([&] {
        auto detail = topScreen<QVReservationDetailViewController>(tour);
        return detail && detail->detailModel() && detail->detailModel()->status == 2 && tour.visible("去支付");
    }, 10);
    tour.wait(1);
    tour.screen("reservation-detail-won");
    tour.summary.push_back("reservation: won reservation " + std::to_string(id) + " left unpaid for the paying road");
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(300, "reservation", reservation);
