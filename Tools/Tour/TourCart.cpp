// The cart: the member's cart is filled through the local server's steering
// route, then the cart is opened, a count is raised, a line is checked, and
// the invoice form is opened as the checkout would open it.
#include "Tour.h"

#include "JQRouter/JQRouter.h"
#include "QVCart/QVCartItemCell.h"
#include "QVCart/QVShoppingCartController.h"
#include "QVInvoice/QVInvoiceViewController.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UICollectionView.h"

namespace {

// Works back from the view tree: the first collection view whose data source is a
// QVShoppingCartController leads to that controller. Null until such a list is found, so the
// result can be polled while the screen opens.
std::shared_ptr<QVShoppingCartController> cartOnScreen(Tour& tour) {
    auto list = tour.driver.findFirst<UICollectionView>([](const UICollectionView& view) {
        return std::dynamic_pointer_cast<QVShoppingCartController>(view.dataSource()) != nullptr;
    });
    return list ? std::dynamic_pointer_cast<QVShoppingCartController>(list->dataSource()) : nullptr;
}

// The layout runs first because a collection view answers only with cells it has already made.
// Null for an item without a cell, or with a cell of another class, so the result has to be
// tested.
std::shared_ptr<QVCartItemCell> lineCell(const std::shared_ptr<QVShoppingCartController>& cart, long item) {
    cart->collection()->layoutIfNeeded();
    return std::dynamic_pointer_cast<QVCartItemCell>(
        cart->collection()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
}

void cart(Tour& tour) {
    auto user = QVUserManager::currentUser();
    // No user and a user without a token both end as the empty string, so the one test below
    // covers both.
    const std::string token = user ? user->token().value_or("") : "";
    if (token.empty()) {
        tour.fail("cart", "no member is logged in");
        return;
    }
    tour.step("the cart: goods of two stores, one checked, one that can no longer be bought");
    const auto seeded = tour.server("POST", "/xhr/local/cart/seed",
                {{"token", token},
                 {"lines",
                  {{{"skuId", "sku-1001"}, {"count", 2}},
                   {{"skuId", "sku-1002"}, {"count", 1}, {"checked", true}},
                   {{"skuId", "sku-2001"}, {"count", 1}},
                   {{"skuId", "sku-3001"}, {"count", 1}, {"invalid", true}}}}});
    if (!seeded) {
        tour.fail("cart", tour.why("the local server did not fill the cart"));
        return;
    }

    JQRouter::instance()->pushViewControllerByUrl("zuderezado://shoppingcart");
    std::shared_ptr<QVShoppingCartController> screen;
    // The lambda stores its find in `screen`, so a wait that succeeds also leaves the controller
    // set for the rest of the road.
    if (!tour.waitFor([&] { return (screen = cartOnScreen(tour)) && screen->firstSucceed(); }, 15)) {
        tour.fail("cart", tour.why("the cart did not load"));
        tour.backToTabBar();
        return;
    }
    tour.wait(1);
    tour.screen("cart");

    if (auto line = lineCell(screen, 0)) {
        // Count and id are read before the tap, because the wait below looks the line up again by
        // id in the current model. A count of 2 has to become exactly 3 there.
        const int64_t before = line->model()->cnt;
        const int64_t id = line->model()->id;
        tour.step("raise the first line's count");
        tour.driver.tap(line->quantityEditorView()->plusView());
        if (!tour.waitFor([&] {
                auto now = screen->onlineModel() ? screen->onlineModel()->lineWithId(id) : nullptr;
                return now && now->cnt == before + 1;
            }, 10))
            tour.fail("cart", tour.why("the raised count did not come back from the server"));
        tour.wait(0.5);
        tour.screen("cart-count");
    }
    // The cell is fetched anew, since the list may have been laid out again after the count
    // changed.
    if (auto line = lineCell(screen, 0)) {
        tour.step("check the first line");
        const int64_t total = screen->onlineModel()->totalCnt;
        tour.driver.tap(line->check());
        // Any change of the total counts, so the road needs no knowledge of the prices. A miss is
        // recorded, but the picture, the summary and the invoice form still follow.
        if (!tour.waitFor([&] { return screen->onlineModel() && screen->onlineModel()->totalCnt != total; }, 10))
            tour.fail("cart", tour.why("checking the line did not change the total"));
        tour.wait(0.5);
        tour.screen("cart-selected");
        tour.summary.push_back("cart: " + screen->totalPrice()->text() + ", settle button \"" +
                               screen->payThemBtn()->titleForState(UIControlStateNormal) + "\"");
    }

    tour.step("the invoice form, as the checkout opens it");
    std::string price = screen->totalPrice()->text();
    // Cuts what stands before the yuan sign and keeps the sign: "Total ¥12.00" becomes "¥12.00". A
    // text without the sign stays whole.
    if (auto yuan = price.find("¥"); yuan != std::string::npos) price = price.substr(yuan);
    const nlohmann::json proposal = {{"submitType", 1},
                                     {"editEnable", true},
                                     {"emailEnable", true},
                                     {"normalInvoiceVO", {{"content", "商品明细"}, {"price", price}}},
                                     {"addTaxInvoiceVO", {{"content", "商品明细"}, {"price", price}}}};
    // The proposal travels as JSON text, not as an object.
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://invoice", {{"invoiceIntiInfo", proposal.dump()}});
    if (!tour.waitFor([&] { return tour.visible("发票信息") && tour.visible("*纳税人识别号"); }, 10))
        tour.fail("cart", "the invoice form did not show");
    tour.wait(1);
    tour.screen("invoice-form");
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(600, "cart", cart);
