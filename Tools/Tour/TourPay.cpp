// Paying: the member's won reservation through the apply-pay screen
// ("zuderezado://placeorder"), the order created, the cashier paid with the
// bank-card wallet stand-in answering success, and the result. Without a won
// reservation (the reservation road did not leave one) one is seeded through
// the trade back end's steering route, reserving over HTTP as the app does.
#include "Tour.h"
#include "TourMember.h"

#include "Foundation/NSURL.h"
#include "JQRouter/JQRouter.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"
#include "LWRouter/LWContainerViewController.h"
#include "QVOrderConfirm/QVApplyPayViewController.h"
#include "QVPaymentCollection/QVPaySDKViewController.h"
#include "WebKit/WKWebView.h"
#include "qvpaySdk/UnionPayViewController.h"

namespace {

// The member's won, unpaid reservation ids, seeding one when there is none.
nlohmann::json wonReservations(Tour& tour) {
    // The reserve call's own answer is not read; the next pass asks again and so learns whether it
    // worked. With no ids on the first pass and ["17"] on the second, one reservation is made and
    // ["17"] is returned.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto data = tourMemberCall(tour, "/kv-steer/trade/won-reservation", nlohmann::json::object());
        // A failed query ends the search at once, since without its answer there is no sessionId
        // to reserve in. The empty array is what pay() takes as "none".
        if (!data || !data->is_object()) return nlohmann::json::array();
        if (!data->value("ids", nlohmann::json::array()).empty()) return (*data)["ids"];
        tour.step("no won reservation: reserving one in today's window");
        tourMemberCall(tour, "/xhr/front/mall/reservation/add",
                   {{"sessionId", data->value("sessionId", 0LL)},
                    {"shopId", "S100"},
                    {"itemInfoList", nlohmann::json::array({{{"itemId", "2478"}, {"count", 1}}})}});
    }
    return nlohmann::json::array();
}

// The routed screen on top of the app's navigation, out of its container.
template <class T>
std::shared_ptr<T> top(Tour&) {
    // Two levels are unwrapped: the root navigation's top must be a container, and the first
    // controller of that container's own stack is then cast to T. Null when a level is missing or
    // another kind of screen is up, so callers can poll this to see a screen arrive.
    auto nav = JQRouter::instance()->rootNavigationController();
    auto container = nav ? std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController()) : nullptr;
    if (!container || container->rootNavigationController()->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<T>(container->rootNavigationController()->viewControllers().front());
}

void pay(Tour& tour) {
    tour.step("paying a won reservation");
    const nlohmann::json ids = wonReservations(tour);
    if (ids.empty()) {
        tour.fail("paying", tour.why("no won reservation could be found or made"));
        return;
    }
    // get<std::string>() throws on a number, so the steering route has to send its ids as strings.
    tour.step("won reservation " + ids[0].get<std::string>() + ": opening apply-pay");
    // Only the first reservation is paid. The list travels as JSON text, not as an array: id "17"
    // is passed as the string ["17"].
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://placeorder",
                                                  {{"orderIdList", nlohmann::json::array({ids[0]}).dump()}});
    tour.wait(0.6);
    auto screen = top<QVApplyPayViewController>(tour);
    // The error view ends the wait as well as the model, so a refused load does not sit out the 10
    // seconds. screen is tested first because the lambda dereferences it.
    if (!screen || !tour.waitFor([&] { return screen->model() || screen->selfView()->isErrorShown(); }, 10)) {
        tour.fail("paying", tour.why("the apply-pay screen did not load"));
        tour.screen("apply-pay");
        tour.backToTabBar();
        return;
    }
    tour.wait(0.5);
    tour.screen("apply-pay");
    if (screen->selfView()->qvOnLineBtn()->isHidden()) {
        tour.fail("paying", "the apply-pay screen offered no online payment");
        tour.backToTabBar();
        return;
    }
    tour.driver.tap(screen->selfView()->qvOnLineBtn());
    tour.wait(0.5);
    tour.screen("apply-pay-confirm");
    // The online button only brings up a confirmation; this second tap is what leads on to the
    // cashier.
    tour.driver.tapText("继续支付");
    if (!tour.waitFor([&] { return top<QVPaySDKViewController>(tour) != nullptr; }, 10)) {
        tour.fail("paying", tour.why("the cashier did not open"));
        tour.screen("apply-pay-after-confirm");
        tour.backToTabBar();
        return;
    }
    tour.wait(1.5);  // the cashier's countdown shows from its first tick
    // Held until the end of the step: havePush and orderId are still read from it after the result
    // page has been pushed.
    auto cashier = top<QVPaySDKViewController>(tour);
    tour.step("cashier for order " + cashier->orderId.value_or("") + ", " + cashier->totalPrice.value_or(""));
    tour.screen("cashier");
    // The script has to be in place before the pay button is tapped, as that tap starts the
    // payment the simulator answers. The settle address is built on the tour's "pay" server base.
    KVPayChannelSimulator::shared().setScript(KVPayChannel::UnionPay, {KVPayChannelOutcome::Success, true, 1,
                                                                      tour.serverBase("pay").value_or("") +
                                                                          "/settle-api-server/local/settle"});
    tour.driver.tap(cashier->payButton());
    // This wait's result is not checked; whether the payment went through is judged by havePush
    // alone.
    tour.waitFor([] { return UnionPayViewController::requestPayFlag(); }, 10);
    tour.wait(1);
    tour.waitFor([&] { return cashier->havePush; }, 10);
    tour.wait(1.5);
    if (!cashier->havePush) {
        tour.fail("paying", "the cashier did not report the payment's result");
        tour.screen("pay-result");
        tour.backToTabBar();
        return;
    }
    tour.step("the cashier reported; the result page is shown");
    tour.screen("pay-result");
    // The web view is optional: without one the page's address and snapshot are skipped, and the
    // payment still counts as done.
    if (auto page = tour.driver.findFirst<WKWebView>()) {
        tour.waitFor([&] { return page->URL() && !page->isLoading(); }, 10);
        if (page->URL()) tour.step("result page " + page->URL()->absoluteString());
        tour.webSnapshot(page, "pay-result-page");
    }
    tour.summary.push_back("paying: order " + cashier->orderId.value_or("") + " paid through the cashier");
    tour.backToTabBar();
}

}  // namespace

// 400 places this after the reservation step at 300, which leaves the won reservation, and before
// the orders step at 500, which looks for the paid order.
KV_TOUR_STEP(400, "paying", pay);
