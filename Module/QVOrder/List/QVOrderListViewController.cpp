/*
 * Loads the order list page by page and shows each order as its own table section. A refresh, run
 * at each appearance and on pull-down, replaces the sections with the first page; the footer's
 * load-more appends the page after the last order seen. Both pass their answers to manageData,
 * which builds the rows, and a generation number discards answers that a newer refresh has
 * overtaken. Row taps open the order detail, while the foot button's tap arrives through
 * orderStatus and leads to payment, detail or cancel progress.
 */
#include "QVOrder/List/QVOrderListViewController.h"

#include <cfloat>
#include <set>

#include "Dispatch/KVClock.h"
#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "Net/NSURLSession.h"
#include "QVNetworking/QVRequestError.h"
#include "QVOrder/List/QVOrderListOrderCell.h"
#include "QVOrder/List/QVOrderListOrderHeadCell.h"
#include "QVOrder/Models/QVOrderCardSupport.h"
#include "QVOrder/Models/QVOrderPayRoute.h"
#include "QVOrder/Models/QVOrderRowValue.h"
#include "QVOrder/Models/QVOrderStaticTable.h"

OBJC_REGISTER(QVOrderListView);
OBJC_REGISTER(QVOrderListViewController);
LW_EXPORT_ROUTE(QVOrderListViewController);
JQ_EXPORT_URL_PATH(QVOrderListViewController);

namespace {

constexpr const char* kNoOrders = "暂无订单";
constexpr int kPageSize = 20;

// Here model is what the cell binds to and order is what row taps and the duplicate check read.
// They differ for the goods row, which binds to a cart item but must still lead to its order.
std::shared_ptr<QVStaticTableCellData> rowData(objc::Class* cls, double height, unsigned long long corner, const id& model,
                                               const id& order) {
    auto data = QVOrderRowData(cls, height, corner, model);
    data->setDidSelModel(order);
    return data;
}

}  // namespace

QVOrderListView::QVOrderListView(CGRect frame) : UIView(frame) {
    setBackgroundColor(QVOrderPalette(&JQStyleConfiguration::background1));
    table_ = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Grouped);
    table_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table_->setBackgroundColor(QVOrderPalette(&JQStyleConfiguration::background1));
    addSubview(table_);
    empty_ = std::make_shared<QVOrderEmptyView>();
    // Hidden until an answer shows that there is nothing to list, so the first load does not flash
    // an empty message.
    empty_->setHidden(true);
    addSubview(empty_);
    empty_->showErrorView(kNoOrders, QVOrderEmptyView::emptyListImage());
}

void QVOrderListView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGFloat top = JQNavigationBarHeight();
    table_->setFrame(CGRectMake(0, top, b.size.width, std::max<CGFloat>(0, b.size.height - top)));
    // The empty view was added after the table and shares its frame, so it covers the table when
    // shown.
    empty_->setFrame(table_->frame());
}

std::shared_ptr<LWControllerRouterConfig> QVOrderListViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Created on first use with the size of the controller's view; later calls return the same object.
const std::shared_ptr<QVOrderListView>& QVOrderListViewController::selfView() {
    if (!selfView_) selfView_ = std::make_shared<QVOrderListView>(view()->bounds());
    return selfView_;
}

void QVOrderListViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("订单列表");
    view()->addSubview(selfView());
    selfView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto self = self_as<QVOrderListViewController>();
    const auto& table = selfView()->qvTableView();
    table->setDataSource(self);
    table->setDelegate(self);
    // The controller owns the header and footer, which keep these blocks, so a strong reference in
    // them would form a cycle.
    std::weak_ptr<QVOrderListViewController> weak = self;
    header_ = QVRefreshView::headerWithRefreshingBlock([weak] {
        if (auto s = weak.lock()) s->refreshStaticData();
    });
    header_->setTitleForState("下拉刷新", QVRefreshStateIdle);
    header_->setTitleForState("释放刷新", QVRefreshStatePulling);
    header_->setTitleForState("正在刷新", QVRefreshStateRefreshing);
    header_->lastUpdatedTimeLabel()->setHidden(true);
    header_->attachToScrollView(table);
    footer_ = QVRefreshFooterView::footerWithRefreshingBlock([weak] {
        if (auto s = weak.lock()) s->loadMoreData();
    });
    footer_->attachToScrollView(table);
    // There is no further page to ask for until an answer reports hasMore.
    footer_->setHidden(true);
}

void QVOrderListViewController::viewWillAppear(bool animated) {
    JQBaseController::viewWillAppear(animated);
    // Reloading on return picks up a status that changed on another screen. It also drops any
    // further pages, since a successful refresh starts again from the first one.
    refreshStaticData();
}

// Requests the first page and replaces the rows only when it arrives, so the old rows stay visible
// meanwhile.
void QVOrderListViewController::refreshStaticData() {
    // Makes the answers of all earlier requests stale, refreshes and load-mores alike.
    const uint64_t generation = ++loadGeneration_;
    // A load-more made stale above returns before it clears this flag, so without the reset no
    // further page could be loaded.
    loadingMore_ = false;
    auto request = std::make_shared<QVOrderListRequest>();
    // Starts from the beginning of the list, whatever lastOrderId_ holds.
    request->lastOrderId = "0";
    request->size = kPageSize;
    std::weak_ptr<QVOrderListViewController> weak = self_as<QVOrderListViewController>();
    request->startWithSuccess(
        [weak, generation](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            auto self = weak.lock();
            if (!self || generation != self->loadGeneration_) return;
            auto page = QVDataObject<QVOrderListModel>(data);
            if (self->header_->isRefreshing()) self->header_->endRefreshing();
            // Cleared before manageData, which appends and skips orders already listed; with the
            // old rows still in place, the refreshed orders would be dropped as duplicates.
            self->staticDataList_.clear();
            self->footer_->resetNoMoreData();
            self->footer_->endRefreshing();
            // An answer that holds no page hides the footer just like a last page.
            self->footer_->setHidden(!(page && page->hasMore));
            const auto& empty = self->selfView()->qvEmptyV();
            if (page && !page->orderList.empty()) {
                empty->setHidden(true);
                self->manageData(page);
            } else {
                empty->setHidden(false);
                empty->showNOData(kNoOrders);
            }
            // Needed for an empty answer too, so that the table lets go of rows whose data was
            // just cleared.
            self->selfView()->qvTableView()->reloadData();
        },
        [weak, generation](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            // Reported before the generation check, so errors of overtaken requests are recorded
            // as well.
            if (error) Bugly::reportError(error);
            auto self = weak.lock();
            if (!self || generation != self->loadGeneration_) return;
            if (self->header_->isRefreshing()) self->header_->endRefreshing();
            // A load-more this refresh made stale never ends the footer
            // itself; left loading, the footer would never fire again.
            if (self->footer_->isRefreshing()) self->footer_->endRefreshing();
            // A failed refresh keeps the orders already on screen; the empty view is only for a
            // list that has none.
            if (!self->staticDataList_.empty()) return;
            const auto& empty = self->selfView()->qvEmptyV();
            empty->setHidden(false);
            // A missing error object counts as code 0 and so shows the offline state. Code 4030
            // shows the error's message as well as the empty text, and other codes show the empty
            // text alone.
            const long code = error ? error->code : 0;
            if (code == 4030) {
                showToastWithText(self->view(), QVErrorMessage(error));
                empty->showNOData(kNoOrders);
            } else if (code == 0) {
                empty->showOffline();
            } else {
                empty->showNOData(kNoOrders);
            }
        });
}

// Appends the next page. One load-more runs at a time, because a second request with the same
// lastOrderId would fetch the same page again.
void QVOrderListViewController::loadMoreData() {
    if (loadingMore_) return;
    loadingMore_ = true;
    // Reads the generation without raising it: loading more must not invalidate a refresh, but a
    // refresh must invalidate this.
    const uint64_t generation = loadGeneration_;
    auto request = std::make_shared<QVOrderListRequest>();
    request->lastOrderId = lastOrderId_;
    request->size = kPageSize;
    std::weak_ptr<QVOrderListViewController> weak = self_as<QVOrderListViewController>();
    request->startWithSuccess(
        [weak, generation](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            // A first page that started since has replaced the rows this page follows.
            if (generation != self->loadGeneration_) return;
            self->loadingMore_ = false;
            auto page = QVDataObject<QVOrderListModel>(data);
            self->footer_->endRefreshing();
            self->footer_->setHidden(!(page && page->hasMore));
            // An empty page adds nothing and leaves the earlier rows as they are.
            if (page && !page->orderList.empty()) self->manageData(page);
            self->selfView()->qvTableView()->reloadData();
        },
        [weak, generation](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            if (error) Bugly::reportError(error);
            auto self = weak.lock();
            if (!self || generation != self->loadGeneration_) return;
            self->loadingMore_ = false;
            if (error && error->code == 4030) showToastWithText(self->view(), QVErrorMessage(error));
            // The footer stays visible and lastOrderId_ is untouched here, so the next pull asks
            // for the same page again.
            self->footer_->endRefreshing();
        });
}

// Appends a section for each new order of the page and moves lastOrderId_ forward. Callers must
// reload the table afterwards.
void QVOrderListViewController::manageData(const std::shared_ptr<QVOrderListModel>& page) {
    if (!page) return;
    std::set<std::string> shown;
    // The ids already listed are collected afresh from the sections' first rows, so they cannot
    // drift from what the table holds.
    for (const auto& section : staticDataList_) {
        if (section.empty()) continue;
        if (auto order = std::dynamic_pointer_cast<QVOrderListItemModel>(section.front()->didSelModel()); order && order->hasOrderId)
            shown.insert(order->orderId);
    }
    // One arrival time serves the whole page. The head cell subtracts it from the current uptime
    // to find how much pay time is left.
    const double now = KVClock::monotonicNow();
    for (const auto& order : page->orderList) {
        if (!order) continue;
        // Moved before the duplicate check, so a page of known orders still advances the paging.
        // With A and B listed, a page of B and C adds only C and leaves lastOrderId_ at C.
        lastOrderId_ = order->hasOrderId ? order->orderId : std::string();
        // The copy already listed wins. Orders without an id, or with an empty one, cannot be
        // compared and are always added.
        if (order->hasOrderId && !order->orderId.empty() && !shown.insert(order->orderId).second) continue;
        order->systemUptime = now;
        Section section;
        // An order with goods takes 48 + 114 + 50 = 212 points below its 10 point header. One
        // without goods has no middle row and takes 98.
        auto head = rowData(QVOrderListOrderHeadCell::class_(), 48, 1, order, order);
        head->setSectionHeaderHeight(10);
        section.push_back(head);
        if (!order->orderCartItemList.empty())
            section.push_back(rowData(QVOrderListOrderCell::class_(), 114, 2, order->orderCartItemList.front(), order));
        section.push_back(rowData(QVOrderListOrderFootCell::class_(), 50, 3, order, order));
        staticDataList_.push_back(std::move(section));
    }
}

void QVOrderListViewController::toPayOrder(const std::string& orderId) { QVOrderPayAgain(orderId, view()); }

// Called by the foot cell when its button is tapped. Status 0 goes to payment unless the pay
// channel is 1; that case and status 1 open the detail, and 2 to 5 open the cancel progress.
void QVOrderListViewController::orderStatus(const std::shared_ptr<QVOrderListItemModel>& order) {
    if (!order) return;
    const int64_t s = order->statusCode();
    if (s == 0 && order->payChannel != 1) {
        toPayOrder(order->orderId);
    } else if (s == 0 || s == 1) {
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://orderdetail", {{"orderId", order->orderId}});
    } else if (s >= 2 && s <= 5) {
        // The steps travel as JSON text in the route's parameters.
        JQRouter::instance()->pushViewControllerByUrl(
            "zuderezado://ordercancelprg", {{"orderCancelStepList", QVOrderListCancelStepModel::JSONWithList(order->orderCancelStepList)}});
    }
}

const QVStaticTableCellData* QVOrderListViewController::row(const NSIndexPath& path) const { return QVOrderRowAt(staticDataList_, path); }

long QVOrderListViewController::numberOfSectionsInTableView(UITableView*) { return static_cast<long>(staticDataList_.size()); }

long QVOrderListViewController::tableViewNumberOfRowsInSection(UITableView*, long section) { return QVOrderRowCount(staticDataList_, section); }

std::shared_ptr<UITableViewCell> QVOrderListViewController::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) {
    auto cell = QVOrderCellForRow(tableView, row(path));
    // Set each time a cell is handed out, so new and reused foot cells alike report here. The cell
    // holds its delegate weakly, so this forms no cycle.
    if (auto foot = std::dynamic_pointer_cast<QVOrderListOrderFootCell>(cell)) foot->setDelegate(self_as<QVOrderListViewController>());
    return cell;
}

CGFloat QVOrderListViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& path) {
    return QVOrderRowHeight(staticDataList_, path);
}

CGFloat QVOrderListViewController::tableViewHeightForHeaderInSection(UITableView*, long section) {
    // A grouped UITableView reads a header height of 0 as its default height, so the tiny positive
    // DBL_MIN is passed to get practically no gap.
    return QVOrderHeaderHeight(staticDataList_, section, DBL_MIN);
}

CGFloat QVOrderListViewController::tableViewHeightForFooterInSection(UITableView*, long section) {
    return QVOrderFooterHeight(staticDataList_, section);
}

std::shared_ptr<UIView> QVOrderListViewController::tableViewViewForHeaderInSection(UITableView* tableView, long section) {
    // Uses the same height the table is told, so spacer and header space agree.
    return QVOrderSpacerView(tableView, tableViewHeightForHeaderInSection(tableView, section));
}

std::shared_ptr<UIView> QVOrderListViewController::tableViewViewForFooterInSection(UITableView* tableView, long section) {
    return QVOrderSpacerView(tableView, tableViewHeightForFooterInSection(tableView, section));
}

void QVOrderListViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) {
    const auto* data = row(path);
    // A path without row data is ignored before anything is deselected or opened.
    if (!data) return;
    tableView->deselectRowAtIndexPath(path, true);
    // Head, goods and foot rows all carry the order as their selection model, so a tap anywhere on
    // the card opens the same detail.
    if (auto order = std::dynamic_pointer_cast<QVOrderListItemModel>(data->didSelModel()))
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://orderdetail", {{"orderId", order->orderId}});
}
