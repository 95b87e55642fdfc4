/*
 * Swaps in the index header and resizes the table, leaving the rest to the entrance class. The
 * base reaches the header through three overridden hooks, which all work from the base's current
 * model.
 */
#include "QVReservation/IndexList/QVReservationIndexListController.h"

#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "QVReservation/Common/QVReservationUI.h"

OBJC_REGISTER(QVReservationIndexListController);
LW_EXPORT_ROUTE(QVReservationIndexListController);
JQ_EXPORT_URL_PATH(QVReservationIndexListController);

using namespace qvreservation;

std::shared_ptr<LWControllerRouterConfig> QVReservationIndexListController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Built on first use, when the model can still be null. The frame height is only a starting value:
// headerHeight measures again on each call and updateHeader refills this same view.
const std::shared_ptr<QVReservationListHeaderView>& QVReservationIndexListController::listHeaderView() {
    if (!listHeaderView_)
        listHeaderView_ = std::make_shared<QVReservationListHeaderView>(
            CGRectMake(0, 0, screenWidth(), QVReservationListHeaderView::viewHeight(model())));
    return listHeaderView_;
}

void QVReservationIndexListController::updateHeader() { listHeaderView()->update(model()); }
CGFloat QVReservationIndexListController::headerHeight() { return QVReservationListHeaderView::viewHeight(model()); }
std::shared_ptr<UIView> QVReservationIndexListController::headerView() { return listHeaderView(); }

void QVReservationIndexListController::viewDidAppear(bool animated) {
    QVReservationEntranceViewController::viewDidAppear(animated);
    // A tab page (the root stack holds fewer than two screens) leaves room for the tab bar.
    auto root = JQRouter::instance()->rootNavigationController();
    // With no root stack the page also counts as a tab page.
    const bool tabPage = !root || root->viewControllers().size() < 2;
    const CGRect b = view()->bounds();
    // Set after the base call so that this frame has the last word. With 812 points of height and
    // a 34-point bottom inset, a tab page gets 729 and a pushed screen 778.
    tableView()->setFrame(
        CGRectMake(0, 0, b.size.width, b.size.height - JQSafeAreaBottomHeight() - (tabPage ? 49 : 0)));
}
