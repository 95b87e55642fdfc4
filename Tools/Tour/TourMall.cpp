// The mall tab: the pools' bar over the first pool's products with the cart
// badge counting the member's goods, then another pool's page of products.
// The goods put into the cart for the badge are taken out again, so the
// cart's own road later starts from the cart it expects.
#include "Tour.h"

#include "LWUI/Page/LWPageControllerView.h"
#include "QVCart/QVCartDeleteRequest.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallCategoryController.h"
#include "QVMall/Classes/Mall/QVMallController.h"
#include "QVUser/QVUserManager.h"

namespace {

// The mall controller is reached through the page view it feeds, as its pageDataSource. Null while
// no such view is found, so it can be polled.
std::shared_ptr<QVMallController> mallOnScreen(Tour& tour) {
    auto pages = tour.driver.findFirst<LWPageControllerView>(
        [](const LWPageControllerView& view) { return std::dynamic_pointer_cast<QVMallController>(view.pageDataSource()) != nullptr; });
    return pages ? std::dynamic_pointer_cast<QVMallController>(pages->pageDataSource()) : nullptr;
}

// Gives the page only once its view model holds at least one section, so waiting for a non-null
// answer means waiting for the page's content and not just for its controller.
std::shared_ptr<QVMallCategoryController> shownPage(const std::shared_ptr<QVMallController>& mall, size_t index) {
    auto page = std::dynamic_pointer_cast<QVMallCategoryController>(mall->pageControllerView()->pageControllerView(index));
    return page && page->viewModel() && !page->viewModel()->sectionViewModels().empty() ? page : nullptr;
}

// Sends one delete request for the given ids and waits up to 10 s for its answer. Success and
// failure both end the wait, and neither is reported to the tour.
void removeLines(const std::vector<int64_t>& ids) {
    if (ids.empty()) return;
    auto remove = std::make_shared<QVCartDeleteRequest>();
    remove->ids = ids;
    bool done = false;
    remove->startWithSuccess([&](const auto&, const auto&, const std::any&) { done = true; },
                             [&](const auto&, const auto&) { done = true; });
    KVTestDriver::runUntil([&] { return done; }, 10);
}

void mall(Tour& tour) {
    if (!tour.visible("云购")) {
        tour.fail("mall", "no mall tab on the tab bar");
        return;
    }
    auto user = QVUserManager::currentUser();
    const std::string token = user ? user->token().value_or("") : "";
    // Holds the ids of the lines this road added, so that the clean-up names only those and leaves
    // other goods alone. It stays empty without a token or a usable answer, and the road then goes
    // on without seeding.
    std::vector<int64_t> seeded;
    if (!token.empty())
        if (auto answer = tour.server("POST", "/xhr/local/cart/seed",
                                      {{"token", token}, {"lines", {{{"skuId", "sku-1002"}, {"count", 2}}}}});
            answer && (*answer)["data"]["ids"].is_array())
            for (const auto& id : (*answer)["data"]["ids"])
                if (id.is_number_integer() && id.get<int64_t>() > 0) seeded.push_back(id.get<int64_t>());

    tour.step("the mall tab: the pools' bar, the first pool's products and the cart badge");
    tour.driver.tapText("云购");
    std::shared_ptr<QVMallController> screen;
    if (!tour.waitFor([&] { return (screen = mallOnScreen(tour)) && screen->segmentsView() && shownPage(screen, 0); }, 15)) {
        tour.fail("mall", tour.why("the mall did not load"));
        tour.screen("mall-error");
        removeLines(seeded);
        tour.backToTabBar();
        return;
    }
    // The badge is told to refresh because the goods were added through the server and not by the
    // app. A badge that stays hidden does not fail the road; the summary then says "hidden".
    screen->shopCartView()->updateCount();
    tour.waitFor([&] { return !screen->shopCartView()->countLabel()->isHidden(); }, 10);
    tour.wait(1);
    tour.screen("mall");

    // The first pool of goods other than the selected one and the reservation page.
    const auto& items = screen->viewModel()->segmentViewModel()->itemViewModels;
    // Zero doubles as "none found", which works because the search starts at 1. If pool 1 is the
    // reservation pool and pool 2 is not, `other` becomes 2 and the loop stops there.
    size_t other = 0;
    for (size_t i = 1; i < items.size() && !other; ++i)
        if (items[i]->itemPoolSourceKey != QVMallController::kReservationPoolKey) other = i;
    if (other) {
        tour.step("the pool \"" + items[other]->title + "\": its own products");
        tour.driver.tapText(items[other]->title);
        // One index serves for both the pool in the bar and its page. A miss is recorded without
        // leaving, so the clean-up below still runs.
        if (!tour.waitFor([&] { return shownPage(screen, other) != nullptr; }, 15))
            tour.fail("mall", "the pool \"" + items[other]->title + "\" showed no products");
        tour.wait(1);
        tour.screen("mall-category");
    }
    tour.summary.push_back("mall: " + std::to_string(items.size()) + " pools, cart badge \"" +
                           (screen->shopCartView()->countLabel()->isHidden() ? std::string("hidden")
                                                                             : screen->shopCartView()->countLabel()->text()) +
                           "\"");
    // Each way out after the seeding has to pass through this call, as the early return above
    // does.
    removeLines(seeded);
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(60, "mall", mall);
