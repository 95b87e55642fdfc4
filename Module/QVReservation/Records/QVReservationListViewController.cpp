/*
 * Runs the records screen: it loads and lists reservations, shows an empty or failure state in
 * their place, and leads unpaid winning records to payment. Results from the manager arrive in
 * handleReservationListResult() or handleFirstPageError(), which update reserveListItems_ and then
 * reload the table, whose row methods read that list. Loading more reveals the held-back part of
 * the first page before it asks the server. Paying goes from the navigation button through a
 * notice and an identity check to onIdentityAuthResult(), which picks the next screen.
 */
#include "QVReservation/Records/QVReservationListViewController.h"

#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQActionSheetAlertView.h"
#include "JQUI/Popup/JQAlertAction.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVRequestError.h"
#include "QVReservation/Common/QVReservationAlertView.h"
#include "QVReservation/Detail/QVReservationDetailViewController.h"
#include "QVReservation/Common/QVReservationPayRoad.h"
#include "QVReservation/Common/QVReservationUI.h"

// The protocol and the selector are registered with the runtime class so that the identity result
// can reach this screen by name, without the sender knowing the C++ type.
OBJC_REGISTER(QVReservationListViewController, [](objc::Class* c) {
    c->addProtocol(kQVIdentityAuthProtocol);
    c->addMethod("onIdentityAuthResult:", &QVReservationListViewController::onIdentityAuthResult);
});
LW_EXPORT_ROUTE(QVReservationListViewController);
JQ_EXPORT_URL_PATH(QVReservationListViewController);

using namespace qvreservation;

namespace {
constexpr const char* kRecordCell = "QVReservationTableViewCell";
constexpr const char* kLoadMoreCell = "QVReservationLoadMoreTableViewCell";
constexpr CGFloat kStaleBarHeight = 32;
}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVReservationListViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVReservationListViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) {
    isNotInTabbar_ = true;
    // The router may hand the route over after the view has loaded.
    if (isViewLoaded() && tableView_) {
        // tableView() left room for a tab bar if it ran before the route arrived, so the frame is
        // set again without it. With a height of 812, a bar of 88 and a bottom inset of 34, the
        // table grows from 641 to 724.
        const CGFloat top = JQNavigationBarHeight();
        tableView_->setFrame(CGRectMake(0, top, screenWidth(), screenHeight() - top));
    }
}

QVReservationListViewController::~QVReservationListViewController() {
    // The notification centre holds block observers until they are removed. Their blocks capture
    // the controller weakly, so they do not keep this destructor from running.
    for (const auto& observer : observers_) NSNotificationCenter::defaultCenter()->removeObserver(observer);
}

const std::shared_ptr<QVReservationListManager>& QVReservationListViewController::manager() {
    if (!manager_) manager_ = std::make_shared<QVReservationListManager>();
    return manager_;
}

const std::shared_ptr<QVReservationTableView>& QVReservationListViewController::tableView() {
    if (!tableView_) {
        const CGFloat top = JQNavigationBarHeight();
        // Read once, when the table is first built; a route that comes later has its effect
        // through receiveRoute() instead. 49 is the room for the tab bar above the safe area.
        const CGFloat bottom = isNotInTabbar_ ? 0 : JQSafeAreaBottomHeight() + 49;
        tableView_ = std::make_shared<QVReservationTableView>(
            CGRectMake(0, top, screenWidth(), screenHeight() - top - bottom), UITableViewStyle::Plain);
        tableView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background2));
        tableView_->setContentInset(UIEdgeInsetsMake(0, 0, JQSafeAreaBottomHeight(), 0));
        tableView_->registerClassForCellReuseIdentifier<QVReservationTableViewCell>(kRecordCell);
        tableView_->registerClassForCellReuseIdentifier<QVReservationLoadMoreTableViewCell>(kLoadMoreCell);
        auto self = self_as<QVReservationListViewController>();
        tableView_->setDataSource(self);
        tableView_->setDelegate(self);
    }
    return tableView_;
}

void QVReservationListViewController::setupNavigationItems() { setTitle("申购单"); }

void QVReservationListViewController::initSubviews() { view()->addSubview(tableView()); }

void QVReservationListViewController::viewDidLoad() {
    JQTableController::viewDidLoad();
    jq_applyWhiteBgBlackTitleStyle(*this);
    loadFirstPageReservationList();
    std::weak_ptr<QVReservationListViewController> weakSelf = self_as<QVReservationListViewController>();
    auto reload = [weakSelf](const NSNotification&) {
        if (auto self = weakSelf.lock()) self->QVCreateOrderNotifationEvent();
    };
    auto center = NSNotificationCenter::defaultCenter();
    // Both notifications run the same reload, and the returned tokens are kept because the
    // destructor needs them to unsubscribe.
    observers_.push_back(center->addObserverForName(kQVCreateOrderNotification, nullptr, nullptr, reload));
    observers_.push_back(center->addObserverForName(kQVReservationPastTimeNotification, nullptr, nullptr, reload));
}

void QVReservationListViewController::QVCreateOrderNotifationEvent() {
    // The copy must go before the load: while still valid it would answer at once with the records
    // from before the change, and the server would not be asked.
    QVReservationListManager::clearLocalStorage();
    loadFirstPageReservationList();
}

void QVReservationListViewController::viewWillAppear(bool animated) {
    JQTableController::viewWillAppear(animated);
    // Done on each appearance rather than once at load; the outcome of the identity check then
    // comes in through onIdentityAuthResult().
    QVMediator::sharedInstance()->registerService(self_as<QVReservationListViewController>(), kQVIdentityAuthProtocol);
}

// ---------------------------------------------------------------- loading

void QVReservationListViewController::loadFirstPageReservationList() {
    // The reset, the loading indicator and the removal of old state views all come before the
    // request, because a cached page is handled inside the call. Showing the indicator afterwards
    // would leave it on screen, and removing the state views afterwards would take away an empty
    // state just shown.
    page_ = 0;
    jq_showLoading(view());
    removeStateViews();
    std::weak_ptr<QVReservationListViewController> weakSelf = self_as<QVReservationListViewController>();
    manager()->loadReservationListWithSuccessBlock(
        [weakSelf](const std::shared_ptr<QVReservationListVO>& page, bool, bool isStale) {
            if (auto self = weakSelf.lock()) self->handleReservationListResult(page, true, isStale);
        },
        [weakSelf](const std::shared_ptr<QVReservationListVO>&, const NSErrorPtr& error) {
            if (auto self = weakSelf.lock()) self->handleFirstPageError(error);
        });
}

void QVReservationListViewController::loadMore(bool fromEmptyView) {
    if (fromEmptyView) {
        // The first page can hold records and still look empty: with a cut-off of 900 and starts
        // of 700 and 500, all of them fall in the second part. That part is tried first, and the
        // server is asked only if the list is still empty.
        loadLocalSecendPage();
        if (!reserveListItems_.empty()) {
            if (emptyView_) emptyView_->removeFromSuperview();
            emptyView_.reset();
            return;
        }
        loadMoreFromServer();
        return;
    }
    // page_ is 0 until the second part has been tried, so the first tap in a split page costs no
    // request. When there is nothing to reveal, the same tap goes on to the server.
    if (page_ == 0 && loadLocalSecendPage()) return;
    loadMoreFromServer();
}

void QVReservationListViewController::loadMoreFromServer() {
    // The server is given the last listed record as its starting point, or an empty id when
    // nothing is listed. The local second part therefore has to be merged first, or the id would
    // come from the middle of the first page.
    const std::string lastId =
        reserveListItems_.empty() ? std::string()
                                  : NSStringFormat("%ld", static_cast<long>(reserveListItems_.back()->reservationId));
    std::weak_ptr<QVReservationListViewController> weakSelf = self_as<QVReservationListViewController>();
    // False means a further page of this round is already on its way. Neither callback of this
    // call will then run, so the loading indicator is shown only when a request has really
    // started.
    const bool started = manager()->loadMoreReservationListWithLastReservationId(
        lastId,
        [weakSelf](const std::shared_ptr<QVReservationListVO>& page, bool, bool) {
            if (auto self = weakSelf.lock()) self->handleReservationListResult(page, false, false);
        },
        [weakSelf](const std::shared_ptr<QVReservationListVO>&, const NSErrorPtr&) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The manager has already cleared its more-records flag, so the row count has changed
            // and the table must be reloaded to match it.
            self->tableView()->reloadData();
            jq_hideLoading(self->view());
            // The empty state's button disabled itself when tapped; after a
            // failure it is the member's only way to try again.
            if (self->emptyView_ && self->emptyView_->loadMoreButton())
                self->emptyView_->loadMoreButton()->setEnabled(true);
        });
    if (started) jq_showLoading(view());
}

bool QVReservationListViewController::loadLocalSecendPage() {
    // Set even when there turns out to be no second part, so later taps in the list go straight to
    // the server.
    page_ = 1;
    auto second = manager()->handelSecondLocalPage();
    if (!second || second->empty()) return false;
    // Merging by reservation id keeps a repeated call from listing the same records twice.
    QVReservationMergeRecords(reserveListItems_, *second);
    tableView()->reloadData();
    return true;
}

void QVReservationListViewController::handleReservationListResult(const std::shared_ptr<QVReservationListVO>& page,
                                                                  bool isFirstPage, bool isStale) {
    jq_hideLoading(view());
    if (isFirstPage) {
        // The list is replaced, not extended. The manager cuts the page at its cut-off time and
        // remembers it for loadLocalSecendPage(); a null page leaves the list empty and leads to
        // the empty state below.
        reserveListItems_.clear();
        QVReservationMergeRecords(reserveListItems_, manager()->handelFirstLocalPage(page));
        setStale(isStale);
    } else if (page) {
        // An answer without a page adds nothing and leaves the listed records in place.
        QVReservationMergeRecords(reserveListItems_, page->reservationItemVOS);
    }
    // Reloaded before the test for an empty list, so that rows of an earlier list do not stay
    // visible behind the empty view.
    tableView()->reloadData();
    if (reserveListItems_.empty()) {
        showEmptyViewWithTitle("您今天没有预约申购哦");
        return;
    }
    if (emptyView_) emptyView_->removeFromSuperview();
    emptyView_.reset();
    // Worked out afresh from the whole list, not only from the new page, so unpaid records of
    // earlier pages stay in and none is entered twice.
    unPayReserveListItems_.clear();
    for (const auto& record : reserveListItems_)
        if (record->isUnpaidWon()) unPayReserveListItems_.push_back(record);
    updatePayButton();
}

void QVReservationListViewController::updatePayButton() {
    if (unPayReserveListItems_.empty()) {
        // With nothing to pay the right item gets an empty title and no action.
        payButton_ = jq_addRightItemWithTitle(*this, "");
        return;
    }
    payButton_ = jq_addRightItemWithTitle(*this, "一键付款");
    std::weak_ptr<QVReservationListViewController> weakSelf = self_as<QVReservationListViewController>();
    payButton_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->payItem();
        },
        UIControlEventTouchUpInside);
}

void QVReservationListViewController::handleFirstPageError(const NSErrorPtr& error) {
    jq_hideLoading(view());
    // The list is cleared first because showNetworkErrorView() does nothing while records are
    // listed. The manager has by then set its more-records flag to false, which is the other
    // condition there.
    reserveListItems_.clear();
    setStale(false);
    tableView()->reloadData();
    removeStateViews();
    // For this code the server's message is what the member should read, so it takes the place of
    // the empty state's usual text instead of the network failure view.
    if (error && error->code == kQVReservationListNoticeCode) {
        showEmptyViewWithTitle(QVErrorMessage(error));
        return;
    }
    showNetworkErrorView();
}

void QVReservationListViewController::setStale(bool stale) {
    showingStale_ = stale;
    if (!stale) {
        // Takes the header off only if it is the stale bar, so a header set for another purpose
        // would stay. The label itself is kept for the next stale page.
        if (tableView()->tableHeaderView() == staleLabel_) tableView()->setTableHeaderView(nullptr);
        return;
    }
    if (!staleLabel_) {
        staleLabel_ = std::make_shared<UILabel>(CGRectMake(0, 0, screenWidth(), kStaleBarHeight));
        JQStyleSpec::setLabelStyleWithCodeText(staleLabel_, "12_gray2_regular", kStaleText);
        staleLabel_->setTextAlignment(NSTextAlignmentCenter);
    }
    tableView()->setTableHeaderView(staleLabel_);
}

void QVReservationListViewController::showEmptyViewWithTitle(const std::string& title) {
    // An existing view is configured again rather than stacked under a second one; this happens
    // when a further page asked for from the empty state brings no records either.
    if (!emptyView_) {
        emptyView_ = std::make_shared<QVReservationListEmptyView>(
            CGRectMake(0, 0.28 * screenHeight(), screenWidth(), 200));
        view()->addSubview(emptyView_);
    }
    std::weak_ptr<QVReservationListViewController> weakSelf = self_as<QVReservationListViewController>();
    // The controller owns the view and the view keeps this callback, so a strong capture would
    // hold both in memory. The more-records flag decides whether the member is offered a button.
    emptyView_->setupUIWithTitle(title, manager()->hasMoreItems(), [weakSelf] {
        if (auto self = weakSelf.lock()) self->loadMore(true);
    });
}

void QVReservationListViewController::showNetworkErrorView() {
    // The failure view covers the place of the list, so it is shown only when there is neither a
    // record nor more to ask for.
    if (!reserveListItems_.empty() || manager()->hasMoreItems()) return;
    if (!networkErrorView_) {
        networkErrorView_ = std::make_shared<QVReservationListErrorTipsView>(
            CGRectMake(0, 0.28 * screenHeight(), screenWidth(), 172));
        view()->addSubview(networkErrorView_);
    }
    networkErrorView_->showErrorView();
}

void QVReservationListViewController::removeStateViews() {
    if (emptyView_) emptyView_->removeFromSuperview();
    // Dropping the pointer matters as much as leaving the superview: the show methods add a view
    // only when they create it, so a removed view still held here would not appear again.
    emptyView_.reset();
    if (networkErrorView_) networkErrorView_->removeFromSuperview();
    networkErrorView_.reset();
}

// ---------------------------------------------------------------- table

long QVReservationListViewController::tableViewNumberOfRowsInSection(UITableView*, long) {
    // An empty list has no load-more row, since the empty view brings its own button. Otherwise 3
    // records with more on the server make 4 rows, and row 3 is the load-more row.
    if (reserveListItems_.empty()) return 0;
    return static_cast<long>(reserveListItems_.size()) + (manager()->hasMoreItems() ? 1 : 0);
}

CGFloat QVReservationListViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    // The same comparison picks the height, the cell and the reaction to a tap. Change it in all
    // three places together, or the load-more row could be read as a record past the end of the
    // list.
    return indexPath.row() < static_cast<long>(reserveListItems_.size()) ? QVReservationTableViewCell::kRowHeight
                                                                        : QVReservationLoadMoreTableViewCell::kRowHeight;
}

std::shared_ptr<UITableViewCell> QVReservationListViewController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    const long row = indexPath.row();
    if (row < static_cast<long>(reserveListItems_.size())) {
        auto cell = std::dynamic_pointer_cast<QVReservationTableViewCell>(
            tableView->dequeueReusableCellWithIdentifier(kRecordCell));
        if (!cell) cell = std::make_shared<QVReservationTableViewCell>(UITableViewCellStyle::Default, kRecordCell);
        // Filled on each request, whether the cell is new or reused, as a reused one still carries
        // its former record.
        cell->updateItemInfo(reserveListItems_[static_cast<size_t>(row)]);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<QVReservationLoadMoreTableViewCell>(
        tableView->dequeueReusableCellWithIdentifier(kLoadMoreCell));
    if (!cell) cell = std::make_shared<QVReservationLoadMoreTableViewCell>(UITableViewCellStyle::Default, kLoadMoreCell);
    // The row itself shows no highlight because its button does the work; a tap beside the button
    // ends in the bounds test of the selection method.
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    std::weak_ptr<QVReservationListViewController> weakSelf = self_as<QVReservationListViewController>();
    // The cell keeps this callback and may outlive the moment it was made for, so the controller
    // is captured weakly and looked up at the tap.
    cell->setupUIWithTitle("点击查看更多", [weakSelf] {
        if (auto self = weakSelf.lock()) self->loadMore(false);
    });
    return cell;
}

void QVReservationListViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView,
                                                                      const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const long row = indexPath.row();
    // Keeps the load-more row out, whose index equals the number of records and would read past
    // the end of the list.
    if (indexPath.section() != 0 || row >= static_cast<long>(reserveListItems_.size())) return;
    JQRouter::instance()->pushViewControllerByUrl(
        NSStringFormat("zuderezado://reservationdetail?reservationId=%ld",
                       static_cast<long>(reserveListItems_[static_cast<size_t>(row)]->reservationId)));
}

// ---------------------------------------------------------------- paying

void QVReservationListViewController::payItem() {
    // A second tap while the notice is still on screen is ignored. Testing the superview as well
    // as the pointer lets the notice be shown again after it has been taken down.
    if (bottomPopupView_ && bottomPopupView_->superview()) return;
    std::weak_ptr<QVReservationListViewController> weakSelf = self_as<QVReservationListViewController>();
    // Agreeing to the notice leads to the identity choice; nothing is ordered here.
    bottomPopupView_ = showUserNotice(*this, [weakSelf] {
        if (auto self = weakSelf.lock()) self->showAuthAlert();
    });
}

void QVReservationListViewController::showAuthAlert() { showIdentityChoice(); }

void QVReservationListViewController::onIdentityAuthResult(bool success) {
    // A failed or refused check ends the flow without a change, so the member can start again from
    // the pay button.
    if (!success) return;
    if (unPayReserveListItems_.size() == 1) {
        const nlohmann::json ids = nlohmann::json::array(
            {NSStringFormat("%ld", static_cast<long>(unPayReserveListItems_.front()->reservationId))});
        // The id list is passed as JSON text and not as an array: for id 42 it is an array with
        // the one string "42", written out with an indent of 2.
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://placeorder", {{"orderIdList", ids.dump(2)}});
        return;
    }
    // Route parameters travel as JSON: the records go in their stored form.
    nlohmann::json records = nlohmann::json::array();
    // toJSON() is also the form used for the cached page, so a change to a record's stored form
    // reaches the screen opened here as well.
    for (const auto& record : unPayReserveListItems_) records.push_back(record->toJSON());
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://reservationChoose", {{"reservationList", records}});
}
