// The store tab: the brand's H5 page in the real web engine. The screen's
// picture shows the app's views; the page itself is drawn by the engine, so
// it is written from the web view's own snapshot beside it.
#include "Tour.h"

#include "Foundation/NSURL.h"
#include "WebKit/WKWebView.h"

namespace {

void storeTab(Tour& tour) {
    if (!tour.visible("发现")) {
        tour.fail("store tab", "no store tab on the tab bar");
        return;
    }
    tour.step("the store tab: the brand's page in the web view");
    tour.driver.tapText("发现");
    tour.driver.runUntilIdle();
    auto webView = tour.driver.findFirst<WKWebView>();
    const bool loaded = webView && KVTestDriver::runUntil([&] { return webView->URL() && !webView->isLoading(); }, 20);
    tour.screen("store-tab");
    if (!loaded) {
        tour.fail("store tab", webView ? tour.why("the page did not finish loading") : "the tab shows no web view");
        tour.backToTabBar();
        return;
    }
    tour.step("page \"" + webView->title() + "\" at " + webView->URL()->absoluteString());
    tour.webSnapshot(webView, "store-page");
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(100, "store tab", storeTab);
