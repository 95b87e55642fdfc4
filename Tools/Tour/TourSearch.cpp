// Search: the search screen opened by its route (the home bar's search entry
// opens the same one), a typed keyword with its result cards and pictures, a
// keyword that finds nothing with the recommendations, and the history the
// searches left.
#include "Tour.h"

#include "JQRouter/JQRouter.h"
#include "QVSearch/Classes/QVSearchController.h"
#include "QVSearch/Classes/QVSearchTextField.h"

namespace {

std::shared_ptr<QVSearchController> searchOnScreen(Tour& tour) {
    auto field = tour.driver.findFirst<QVSearchTextField>();
    return field ? std::dynamic_pointer_cast<QVSearchController>(field->searchDelegate()) : nullptr;
}

bool searchFor(Tour& tour, const std::shared_ptr<QVSearchController>& screen, const std::string& keyword) {
    auto field = screen->searchTextField();
    // The field on the navigation bar takes the keyboard as a tap gives it.
    if (!field->isFirstResponder()) field->becomeFirstResponder();
    tour.driver.typeText(keyword);
    tour.driver.pressReturn();
    auto results = screen->searchResultController();
    return tour.waitFor([&] { return results->isAddTableView() || results->model(); }, 10);
}

void search(Tour& tour) {
    tour.step("search: open the search screen");
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://search?keyword=%E9%BE%99%E4%BA%95");
    std::shared_ptr<QVSearchController> screen;
    if (!tour.waitFor([&] { return (screen = searchOnScreen(tour)) != nullptr; }, 10)) {
        tour.fail("search", "the search screen did not open");
        tour.backToTabBar();
        return;
    }
    tour.wait(0.5);
    tour.screen("search");

    tour.step("search for a keyword and see its products");
    if (searchFor(tour, screen, "茶")) {
        tour.wait(2);  // the cards' pictures arrive
        tour.screen("search-results");
        tour.summary.push_back("search: \"茶\" found " + std::to_string(screen->searchResultController()->resultModels().size()) +
                               " products");
    } else {
        tour.fail("search", tour.why("searching for \"茶\" brought no answer"));
    }

    tour.step("search for something absent and see the recommendations");
    tour.driver.tapAccessibilityLabel(QVSearchTextField::kClearLabel);
    tour.wait(0.5);
    if (searchFor(tour, screen, "火星")) {
        tour.wait(2);
        tour.screen("search-nothing-found");
    } else {
        tour.fail("search", tour.why("searching for something absent brought no answer"));
    }

    tour.step("back to the history");
    tour.driver.tapAccessibilityLabel(QVSearchTextField::kClearLabel);
    tour.wait(0.5);
    tour.screen("search-history");
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(70, "search", search);
