// The orders road: the order list, a paid order's detail and its pickup QR
// code. When the paying step left no paid order, one is seeded through the
// local server's steering route for the logged-in member.
#include "Tour.h"

#include "JQRouter/JQRouter.h"
#include "QVOrder/Detail/QVOrderDetailViewController.h"
#include "QVOrder/List/QVOrderListViewController.h"
#include "QVOrder/QRCode/QVQRCodeViewController.h"
#include "QVUser/QVUserManager.h"

namespace {

void orders(Tour& tour) {
    // The seeding call below names the member by this user's token, so without a login there is
    // nobody to seed an order for.
    auto user = QVUserManager::currentUser();
    if (!user) {
        tour.fail("orders", "no member is logged in");
        return;
    }
    tour.step("orders: the list, a paid order's detail and its pickup code");
    auto seeded = tour.server("POST", "/xhr/local/orders/seed", nlohmann::json{{"member", user->token().value_or("")}, {"paid", true}, {"ifNoPaid", true}});
    // A missing "data" key reads as null here, which is_object() refuses, so the reads below can
    // count on an object.
    if (!seeded || !(*seeded)["data"].is_object()) {
        tour.fail("orders", tour.why("the local server did not seed a paid order"));
        return;
    }
    const std::string orderId = (*seeded)["data"].value("orderId", std::string());
    tour.step(std::string((*seeded)["data"].value("seeded", false) ? "seeded" : "found") + " paid order " + orderId);

    JQRouter::instance()->pushViewControllerByUrl("zuderezado://orderlist");
    tour.driver.runUntilIdle();
    // The row is recognised by its whole label: order id "123" is looked for as "订单编号：123". The
    // result is not checked here because the tap on the same label below decides whether the order
    // is listed.
    tour.waitFor([&] { return tour.visible("订单编号：" + orderId); }, 20);
    tour.screen("order-list");

    if (!tour.driver.tapText("订单编号：" + orderId)) {
        tour.fail("orders", tour.why("the paid order " + orderId + " is not in the list"));
        tour.backToTabBar();
        return;
    }
    // The deadline label serves as the sign that the detail has filled. If it never comes, the
    // pickup code tap below is what fails the step.
    tour.waitFor([&] { return tour.visible("提货截止时间"); }, 20);
    tour.wait(0.5);
    tour.screen("order-detail");

    if (!tour.driver.tapText("查看提货码")) {
        tour.fail("orders", "the paid order's detail offers no pickup code");
        tour.backToTabBar();
        return;
    }
    if (!tour.waitFor([&] { return tour.visible("(提货码动态更新中)"); }, 20))
        tour.fail("orders", tour.why("the pickup code did not show"));
    tour.wait(1.2);
    tour.screen("order-qrcode");
    tour.summary.push_back("orders: paid order " + orderId + " listed, detailed and its pickup code shown");
    tour.backToTabBar();
}

}  // namespace

// 500 runs after the paying step at 400, whose paid order can then be found here instead of a
// seeded one.
KV_TOUR_STEP(500, "orders", orders);
