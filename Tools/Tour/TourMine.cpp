// The mine tab: the member's header, the order shortcuts with their counts,
// the coin card and the services from the member centre; then the "待提货"
// shortcut's order list, an H5 page in the web view at that status.
#include "Tour.h"

#include "Foundation/NSURL.h"
#include "JQUI/Feedback/JQLoadingView.h"
#include "QVMine/Classes/Cells/QVMineOrderCell.h"
#include "QVMine/Classes/Controller/QVMineController.h"
#include "WebKit/WKWebView.h"

namespace {

// The screen is reached through its table: the controller is the table's data source, so the first
// UITableView whose data source casts to QVMineController leads to it. Null while there is no such
// table, which lets mine() poll for it.
std::shared_ptr<QVMineController> mineOnScreen(Tour& tour) {
    auto table = tour.driver.findFirst<UITableView>([](const UITableView& view) {
        return std::dynamic_pointer_cast<QVMineController>(view.dataSource()) != nullptr;
    });
    return table ? std::dynamic_pointer_cast<QVMineController>(table->dataSource()) : nullptr;
}

void mine(Tour& tour) {
    if (!tour.visible("我的")) {
        tour.fail("mine", "no mine tab on the tab bar");
        return;
    }
    tour.step("the mine tab: header, order shortcuts, coins and services");
    tour.driver.tapText("我的");
    std::shared_ptr<QVMineController> screen;
    // The server's answers carry picture addresses; the defaults carry none.
    const bool answered = tour.waitFor(
        [&] {
            // Looked up afresh on each poll, as the screen may not be there right after the tap;
            // the last hit stays in screen for the summary below.
            screen = mineOnScreen(tour);
            // Orders and services fill separate models, so the first item of both must have
            // dropped useIconName before the picture is taken.
            return screen && !screen->viewModel()->mineOrderCellModel()->models.empty() &&
                   !screen->viewModel()->mineOrderCellModel()->models.front()->useIconName &&
                   !screen->viewModel()->mineServiceCellModel()->models.front()->useIconName;
        },
        15);
    if (!answered) {
        tour.fail("mine", "the member centre's answers did not arrive");
        tour.screen("mine-error");
        tour.backToTabBar();
        return;
    }
    tour.wait(1);
    tour.screen("mine");
    std::string counts;
    // A title "待提货" with count "2" adds " 待提货=2"; a missing title or count leaves its side of the
    // sign blank.
    for (const auto& item : screen->viewModel()->mineOrderCellModel()->models)
        counts += " " + item->model.title.value_or("") + "=" + item->model.count.value_or("");
    tour.summary.push_back("mine: orders" + counts + ", " +
                           std::to_string(screen->viewModel()->mineServiceCellModel()->models.size()) + " services");

    tour.step("the \"待提货\" shortcut: the order list at that status");
    // Matched by the cell's model title, so the tap goes to the shortcut cell itself and not to
    // some other view with the same text.
    auto shortcut = tour.driver.findFirst<QVMineOrderItemCell>([](const QVMineOrderItemCell& cell) {
        return cell.viewModel() && cell.viewModel()->model.title == "待提货";
    });
    if (!shortcut || !tour.driver.tap(shortcut)) {
        tour.fail("mine", "no \"待提货\" shortcut to tap");
        tour.backToTabBar();
        return;
    }
    tour.driver.runUntilIdle();
    std::shared_ptr<WKWebView> webView;
    // The page loads in the web engine's own process, so this waits in real time, unlike the
    // waitFor calls around it. The web view is picked by its address, and it must also have
    // stopped loading.
    const bool loaded = KVTestDriver::runUntil(
        [&] {
            webView = tour.driver.findFirst<WKWebView>([](const WKWebView& view) {
                return view.URL() && view.URL()->absoluteString().find("/qv/order/list") != std::string::npos;
            });
            return webView && !webView->isLoading();
        },
        20);
    // The page screen takes its spinner away once the navigation has finished.
    tour.waitFor(
        [&] {
            // Only a visible spinner counts. The wait's result is not checked: a spinner that
            // lingers shows in the picture but does not fail the step.
            auto spinner = tour.driver.findFirst<JQLoadingView>(
                [&](const JQLoadingView& view) { return tour.driver.isVisible(view); });
            return loaded && !spinner;
        },
        5);
    // Taken before loaded is judged, so a failed load leaves a picture too.
    tour.screen("mine-order-list");
    if (!loaded) {
        tour.fail("mine", "the order list page did not load");
    } else {
        tour.step("page \"" + webView->title() + "\" at " + webView->URL()->absoluteString());
        tour.webSnapshot(webView, "mine-order-list-page");
    }
    tour.backToTabBar();
}

}  // namespace

// Steps run by number: 700 puts this one after the orders step at 500.
KV_TOUR_STEP(700, "mine", mine);
