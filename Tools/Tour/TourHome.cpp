// The home tab: the member lands on the feed (top banner, title rows,
// pictures, product cards), scrolls until the bar turns opaque, and taps the
// reservation picture to reach the reservation entrance.
#include "Tour.h"

#include "QVHome/Cells/QVHomePicCell.h"
#include "QVHome/QVHomePageViewController.h"
#include "QVReservation/Entrance/QVReservationEntranceHeaderView.h"
#include "UIKit/UITableView.h"

namespace {

std::shared_ptr<QVHomePageViewController> homeOnScreen(Tour& tour) {
    auto table = tour.driver.findFirst<UITableView>([](const UITableView& view) {
        return std::dynamic_pointer_cast<QVHomePageViewController>(view.dataSource()) != nullptr;
    });
    return table ? std::dynamic_pointer_cast<QVHomePageViewController>(table->dataSource()) : nullptr;
}

// The visible picture row that leads to the reservation entrance.
std::shared_ptr<QVHomePicCell> reservationPicture(Tour& tour) {
    return tour.driver.findFirst<QVHomePicCell>([&](const QVHomePicCell& cell) {
        const auto& card = cell.model();
        return card && card->localMediaIndex < card->mediaUrls.size() &&
               card->mediaUrls[card->localMediaIndex]->jumpUrl == "zuderezado://reservationentrance" &&
               cell.window() != nullptr;
    });
}

void home(Tour& tour) {
    tour.backToTabBar("首页");
    std::shared_ptr<QVHomePageViewController> screen;
    tour.step("the home tab: the feed under the bar");
    if (!tour.waitFor([&] { return (screen = homeOnScreen(tour)) && screen->staticData().size() > 1; }, 15)) {
        tour.fail("home", tour.why("the home feed did not load"));
        return;
    }
    tour.wait(2);  // the banner's and the cards' pictures
    tour.screen("home");
    tour.summary.push_back("home: " + std::to_string(screen->staticData().size()) + " rows");

    tour.step("scroll past the top banner: the bar turns white");
    const auto table = screen->tableView();
    tour.driver.scroll(table, CGPointMake(0, 420));
    tour.wait(1);
    tour.screen("home-scrolled");

    tour.step("back to the top, then the reservation picture");
    table->setContentOffset(CGPointMake(0, 0));
    tour.wait(0.5);
    std::shared_ptr<QVHomePicCell> picture = reservationPicture(tour);
    // On a wide screen (the iPad) the banner, scaled to the width, leaves the
    // picture below the fold: the feed is moved down to it.
    for (int page = 1; !picture && page <= 4; ++page) {
        table->setContentOffset(CGPointMake(0, page * 250.0));
        tour.wait(0.5);
        picture = reservationPicture(tour);
    }
    if (!picture) {
        tour.fail("home", "no reservation picture on the feed");
        tour.backToTabBar();
        return;
    }
    tour.driver.tap(picture);
    const bool reached = tour.waitFor(
        [&] {
            auto header = tour.driver.findFirst<QVReservationEntranceHeaderView>();
            return header && tour.driver.isVisible(*header);
        },
        15);
    if (reached)
        tour.step("the reservation entrance, reached from the home feed");
    else
        tour.fail("home", tour.why("the reservation entrance did not open from the feed's picture"));
    tour.wait(3);
    tour.screen("home-reservation-entrance");
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(50, "home", home);
