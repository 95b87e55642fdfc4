/*
 * Loads one order and shows it: every answer with an order sets the bottom bar, rebuilds the list
 * of sections and reloads the table, whose callbacks read from that list. A load starts when the
 * route arrives late, when the screen appears, when the app becomes active, after a successful
 * cancellation and after a failed pickup-code request. Request callbacks hold the screen weakly
 * and do no view work once it is gone. The countdown ticks on a background queue and passes each
 * value to the main queue, where a generation number discards values of an earlier countdown.
 */
#include "QVOrder/Detail/QVOrderDetailViewController.h"

#include <cfloat>
#include <cmath>

#include "Dispatch/KVClock.h"
#include "Foundation/NSDateFormatter.h"
#include "Foundation/NSNotificationCenter.h"
#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQAlertView.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "Net/NSURLSession.h"
#include "QVLBS/QVLBSServices.h"
#include "QVNetworking/QVRequestError.h"
#include "QVOrder/Models/QVOrderCardSupport.h"
#include "JQFoundation/JQJSONField.h"
#include "QVOrder/Models/QVOrderPayRoute.h"
#include "QVOrder/Models/QVOrderRowValue.h"
#include "QVOrder/Models/QVOrderStaticTable.h"
#include "UIKit/UIApplication.h"

OBJC_REGISTER(QVOrderDetailViewController);
LW_EXPORT_ROUTE(QVOrderDetailViewController);
JQ_EXPORT_URL_PATH(QVOrderDetailViewController);

namespace {

// A negative header means that the row data keeps its own default header height; 0 is a real value
// and is set.
std::shared_ptr<QVStaticTableCellData> rowData(objc::Class* cls, double height, double header, unsigned long long corner,
                                               const id& model) {
    auto data = QVOrderRowData(cls, height, corner, model);
    if (header >= 0) data->setSectionHeaderHeight(header);
    return data;
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVOrderDetailViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// The notification centre keeps a block observer until it is removed, so the token has to be given
// back here. It is unset if the view was never loaded.
QVOrderDetailViewController::~QVOrderDetailViewController() {
    if (activeObserver_) NSNotificationCenter::defaultCenter()->removeObserver(activeObserver_);
    cancelTimer();
}

void QVOrderDetailViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    // The pointer form of any_cast gives null for another type instead of throwing. In that case
    // the id stays as it was, but the route still counts as received.
    const auto* params = std::any_cast<nlohmann::json>(&param->params);
    if (params && params->is_object()) orderId_ = jqfield::text(*params, "orderId");
    // The router may hand the route over after the screen has appeared.
    const bool first = !routeReceived_;
    routeReceived_ = true;
    // Makes up for the load that viewWillAppear skipped while there was no route. If the view is
    // not loaded yet, viewWillAppear will do it. A later route only changes the id, which the next
    // refresh picks up.
    if (first && isViewLoaded()) refreshStaticData();
}

// Created on first use and placed below the navigation bar: a view 800 high with a bar of 88
// leaves 712 for the content.
const std::shared_ptr<QVOrderDetailView>& QVOrderDetailViewController::selfView() {
    if (!selfView_) {
        const CGRect b = view()->bounds();
        const CGFloat top = JQNavigationBarHeight();
        selfView_ = std::make_shared<QVOrderDetailView>(CGRectMake(0, top, b.size.width, b.size.height - top));
    }
    return selfView_;
}

void QVOrderDetailViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("订单详情");
    view()->addSubview(selfView());
    auto self = self_as<QVOrderDetailViewController>();
    selfView()->qvTableView()->setDataSource(self);
    selfView()->qvTableView()->setDelegate(self);
    // The screen owns the buttons through its view, and the buttons own these closures, so a
    // strong capture would form a cycle and the destructor would never run.
    std::weak_ptr<QVOrderDetailViewController> weak = self;
    selfView()->qvCancelBtn()->addActionForControlEvents([weak](UIControl&) { if (auto s = weak.lock()) s->cancelAct(); },
                                                         UIControlEventTouchUpInside);
    selfView()->qvCancelStatusBtn()->addActionForControlEvents(
        [weak](UIControl&) { if (auto s = weak.lock()) s->cancelStatusAct(); }, UIControlEventTouchUpInside);
    selfView()->qvPayBtn()->addActionForControlEvents(
        [weak](UIControl& c) { if (auto s = weak.lock()) s->payAct(dynamic_cast<UIButton&>(c)); }, UIControlEventTouchUpInside);
    // The main queue is needed because the refresh touches views.
    activeObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidBecomeActiveNotification, nullptr, dispatch_get_main_queue(), [weak](const NSNotification&) {
            auto s = weak.lock();
            // A screen without a window is not visible, so it skips this load; viewWillAppear
            // reloads when it comes back.
            if (s && s->isViewLoaded() && s->view()->window()) s->refreshStaticData();
        });
}

void QVOrderDetailViewController::viewWillAppear(bool animated) {
    JQBaseController::viewWillAppear(animated);
    // Runs on every appearance, so returning from another screen also fetches the current state of
    // the order.
    if (routeReceived_) refreshStaticData();
}

// Can be called repeatedly: an answer replaces the rows instead of adding to them.
void QVOrderDetailViewController::refreshStaticData() {
    jq_showLoading(view());
    auto request = std::make_shared<QVOrderDetailRequest>();
    request->orderId = orderId_;
    std::weak_ptr<QVOrderDetailViewController> weak = self_as<QVOrderDetailViewController>();
    request->startWithSuccess(
        [weak](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            jq_hideLoading(self->view());
            // buildSections only appends, so without this each refresh would show the cards once
            // more.
            self->staticDataList_.clear();
            auto detail = QVDataObject<QVOrderDetailModel>(data);
            const auto& v = self->selfView();
            if (!detail) {
                // Nothing to show: no rows the table could still ask for, no bar
                // for an order that is not there.
                v->qvEmptyV()->setHidden(false);
                v->qvEmptyV()->showOffline();
                v->setPayViewHidden(true);
                // Remembers that the bar is hidden for lack of an order, not because of the
                // order's state, so that a later successful load may bring it back.
                self->barHiddenForEmpty_ = true;
                self->cancelTimer();
                v->qvTableView()->reloadData();
                return;
            }
            v->qvEmptyV()->setHidden(true);
            // Brings the bar back only if the empty view was the reason for hiding it. This has to
            // come before applyBarState, which may hide the bar again for the new state.
            if (self->barHiddenForEmpty_ && !self->barHiddenByState_) v->setPayViewHidden(false);
            self->barHiddenForEmpty_ = false;
            // Marks when remainPayTime was received, so setTimeDown can subtract the time passed
            // since. A monotonic clock is not affected when the user changes the device time.
            detail->systemUptime = KVClock::monotonicNow();
            // Kept beyond the model because the pay and cancel actions check or send the status
            // later.
            self->status_ = detail->status;
            self->orderCancelStepList_ = detail->orderCancelStepList;
            self->cancelOrderDialogTip_ = detail->clientTextCustom ? detail->clientTextCustom->cancelOrderDialogTip : std::string();
            self->applyBarState(*detail);
            // The same condition under which applyBarState shows the countdown strip: status 0 and
            // not paid at the store.
            if (detail->status == 0 && detail->payChannel != 1) self->setTimeDown(detail);
            v->qvPayPriceAttributedText("合计：" + (detail->orderPriceInfo ? detail->orderPriceInfo->realPriceDesc : std::string()));
            self->buildSections(detail);
            v->qvTableView()->reloadData();
        },
        [weak](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            auto self = weak.lock();
            if (self) {
                jq_hideLoading(self->view());
                // If an earlier load filled the table, its rows stay on screen and the failure is
                // only reported; the empty view appears just when there is nothing else to show.
                if (self->staticDataList_.empty()) {
                    const auto& v = self->selfView();
                    v->setPayViewHidden(true);
                    self->barHiddenForEmpty_ = true;
                    v->qvEmptyV()->setHidden(false);
                    if (error && error->code == 4030) showToastWithText(self->view(), QVErrorMessage(error));
                    v->qvEmptyV()->showOffline();
                }
            }
            // Outside the check for the screen, so the error is reported even after the screen has
            // been closed.
            if (error) Bugly::reportError(error);
        });
}

// Status 0 shows cancel, plus pay and the countdown unless payChannel is 1. Status 1 leaves only
// cancel, or hides the whole bar for payChannel 1. Status 2 to 5 shows only the cancellation
// progress button, and 6 and 7 hide the bar. Another status leaves the buttons as they were.
void QVOrderDetailViewController::applyBarState(const QVOrderDetailModel& detail) {
    const auto& v = selfView();
    const int64_t s = detail.status;
    const bool atStore = detail.payChannel == 1;
    if (s == 0) {
        v->qvCancelStatusBtn()->setHidden(true);
        v->qvCancelBtn()->setHidden(false);
        v->setPayBtnHidden(atStore);
        v->setPayTimeViewHidden(atStore);
    } else if (s == 1) {
        v->qvCancelStatusBtn()->setHidden(true);
        if (!atStore) v->qvCancelBtn()->setHidden(false);
        v->setPayBtnHidden(true);
        v->setPayTimeViewHidden(true);
        if (atStore) {
            v->setPayViewHidden(true);
            // Stops the next refresh from showing the bar again merely because the empty view had
            // been up in between.
            barHiddenByState_ = true;
        }
    } else if (s >= 2 && s <= 5) {
        v->qvCancelStatusBtn()->setHidden(false);
        v->qvCancelBtn()->setHidden(true);
        v->setPayBtnHidden(true);
        v->setPayTimeViewHidden(true);
    } else if (s == 6 || s == 7) {
        v->setPayTimeViewHidden(true);
        v->setPayViewHidden(true);
        barHiddenByState_ = true;
    }
    // A running countdown is not stopped by a new state: only a new countdown,
    // reaching zero or the screen's release ends it.
    if (detail.pickUpStatus == 1) {
        // Checked last, so it wins over the status: with status 1 and online payment the cancel
        // button was just shown, yet the bar that contains it is hidden.
        v->setPayViewHidden(true);
        barHiddenByState_ = true;
    }
}

// Appends the cards in display order: store, pickup, one per goods item, order information. Two
// items and a pickup card give 1 + 1 + 2 + 1 = 5 sections. The corner argument is 1 for the first
// row of a card, 2 for a middle and 3 for the last.
void QVOrderDetailViewController::buildSections(const std::shared_ptr<QVOrderDetailModel>& detail) {
    Section store;
    if (detail->storeInfoTO) store.push_back(rowData(QVOrderDetailAddressCell::class_(), 160, 10, 1, detail->storeInfoTO));
    if (detail->reservationInfo) store.push_back(rowData(QVOrderDetailUserCell::class_(), 77, -1, 3, detail->reservationInfo));
    // Added even when it has no rows, so the store is section 0 for every order.
    staticDataList_.push_back(store);
    // The pickup card needs the pickup data and an order that is either in status 1 or still to be
    // paid at the store.
    if (detail->pickUpModelInfo() && (detail->status == 1 || (detail->status == 0 && detail->payChannel == 1))) {
        Section pickup;
        if (detail->status == 1) pickup.push_back(rowData(QVOrderDetailPickTimeCell::class_(), 79, 10, 1, detail));
        else pickup.push_back(rowData(QVOrderDetailOffLinePickTimeCell::class_(), 147, 10, 1, detail));
        pickup.push_back(rowData(QVOrderDetailQRCodeCell::class_(), 84, 0, 3, detail));
        staticDataList_.push_back(pickup);
    }
    for (const auto& item : detail->orderCartItemList) {
        // The head gets the whole order, the row below it only its own item.
        staticDataList_.push_back({rowData(QVOrderDetailHeadCell::class_(), 52, 10, 1, detail),
                                   rowData(QVOrderDetailGoodCell::class_(), 121, 10, 3, item)});
    }
    Section info{rowData(QVOrderDetailHeadCell::class_(), 52, 10, 1, std::make_shared<QVOrderRowText>("订单信息"))};
    // The order here is the order on screen. A missing price gives an empty text, so the line
    // itself stays.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"订单编号", detail->orderId},
        {"下单时间", getTimeFromTimestamp(detail->createTime)},
        {"支付方式", detail->payChannelDesc},
        {"商品总价", detail->orderPriceInfo ? detail->orderPriceInfo->realPriceDesc : std::string()}};
    for (size_t i = 0; i < lines.size(); ++i) {
        auto model = std::make_shared<QVOrderRowDictionary>(nlohmann::json{{"title", lines[i].first}, {"content", lines[i].second}});
        // Of the four lines, those with i = 0 to 2 are middle rows and i = 3 closes the card.
        info.push_back(rowData(QVOrderDetailContentCell::class_(), 40, 10, i + 1 == lines.size() ? 3 : 2, model));
    }
    staticDataList_.push_back(info);
}

std::string QVOrderDetailViewController::getTimeFromTimestamp(double milliseconds) {
    // Dividing by 1000.0 turns milliseconds into the seconds the formatter takes: 1500000000000
    // becomes 1500000000.
    NSDateFormatter formatter;
    formatter.setDateFormat("yyyy/MM/dd HH:mm");
    return formatter.stringFromDate(milliseconds / 1000.0);
}

void QVOrderDetailViewController::cancelTimer() {
    // Cancelling the source does not take back blocks already queued on the main queue. The new
    // number makes them return without touching the label, even if no timer is set at the moment.
    ++timerGeneration_;
    if (timer_) dispatch_source_cancel(timer_);
    timer_.reset();
}

void QVOrderDetailViewController::setTimeDown(const std::shared_ptr<QVOrderDetailModel>& detail) {
    // Comes before the early return, so an older countdown cannot overwrite the zeros set below.
    cancelTimer();
    const auto& v = selfView();
    if (detail->remainPayTime <= 0) {
        v->updateTimeText("00:00:00");
        return;
    }
    // Milliseconds from the server minus the seconds since the answer: 90500 received 0.2 s ago
    // gives 90.3, cut to 90 below.
    const double left = detail->remainPayTime / 1000.0 - (KVClock::monotonicNow() - detail->systemUptime);
    // On the heap because the handler's captured copies are const, while the count has to change
    // from tick to tick. After this set-up only the handler uses it. The clamp keeps the
    // conversion to an integer within range.
    auto remaining = std::make_shared<int64_t>(jqfield::clampToInt64(std::trunc(left)));
    timer_ = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0));
    // The first tick comes at once, so the text is right without waiting a second.
    dispatch_source_set_timer(timer_, dispatch_time(DISPATCH_TIME_NOW, 0), NSEC_PER_SEC, 0);
    std::weak_ptr<QVOrderDetailViewController> weak = self_as<QVOrderDetailViewController>();
    // The source owns its handler; a strong pointer to the source inside it would keep both alive.
    std::weak_ptr<DispatchSource> weakTimer = timer_;
    const uint64_t generation = timerGeneration_;
    dispatch_source_set_event_handler(timer_, [weak, weakTimer, remaining, generation] {
        // Copied before the decrement, so a count of 2 shows 2, 1, 0. The tick that finds 0
        // cancels the source and still posts the final zero.
        const int64_t value = *remaining;
        if (value <= 0) {
            if (auto t = weakTimer.lock()) dispatch_source_cancel(t);
        } else {
            --*remaining;
        }
        dispatch_async(dispatch_get_main_queue(), [weak, value, generation] {
            auto self = weak.lock();
            // Drops a value whose countdown was replaced or cancelled while the block waited in
            // the queue.
            if (!self || self->timerGeneration_ != generation) return;
            // A negative start, when the time ran out before the timer was set, is shown as zero.
            self->selfView()->updateTimeText(QVOrderRemainTimeText(std::max<int64_t>(value, 0)));
        });
    });
    // A dispatch source is created suspended and would not fire without this.
    dispatch_resume(timer_);
}

void QVOrderDetailViewController::payAct(UIButton& button) {
    // Blocks further taps for one second. The release is scheduled before the status check, so the
    // button also becomes usable again when the method returns early.
    button.setUserInteractionEnabled(false);
    // Weak, so the delayed block does not keep the button alive after the screen has closed.
    std::weak_ptr<UIButton> weakButton = std::static_pointer_cast<UIButton>(button.shared_from_this());
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), dispatch_get_main_queue(), [weakButton] {
        if (auto b = weakButton.lock()) b->setUserInteractionEnabled(true);
    });
    // Uses the status of the last load: only status 0 can still be paid.
    if (status_ != 0) return;
    QVOrderPayAgain(orderId_, view());
}

// Only asks for confirmation, with the tip from the last loaded order; the request is sent from
// the confirm button's block.
void QVOrderDetailViewController::cancelAct() {
    std::weak_ptr<QVOrderDetailViewController> weak = self_as<QVOrderDetailViewController>();
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        cancelOrderDialogTip_, std::string("返回"), [](JQAlertView&) {}, std::string("确认取消"), [weak](JQAlertView&) {
            if (auto s = weak.lock()) s->toCancelAct();
        });
    if (alert) alert->show();
}

void QVOrderDetailViewController::toCancelAct() {
    jq_showLoading(view());
    auto request = std::make_shared<QVOrderDetailCancelRequest>();
    request->orderId = orderId_;
    // Sends the status this screen last loaded along with the id.
    request->orderStatus = status_;
    std::weak_ptr<QVOrderDetailViewController> weak = self_as<QVOrderDetailViewController>();
    request->startWithSuccess(
        [weak](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            jq_hideLoading(self->view());
            auto result = QVDataObject<QVOrderDetailCancelModel>(data);
            // Without a positive opResult nothing changes on screen except that the loading view
            // disappears.
            if (!result || !result->opResult) return;
            // Hidden at once, so the order cannot be cancelled a second time while the refresh is
            // still running; applyBarState then sets the buttons for the new status.
            self->selfView()->qvCancelBtn()->setHidden(true);
            showToastWithText(self->view(), result->successDesc);
            self->refreshStaticData();
        },
        [weak](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            if (auto self = weak.lock()) {
                jq_hideLoading(self->view());
                if (error && error->code == 4030) showToastWithText(self->view(), QVErrorMessage(error));
            }
            if (error) Bugly::reportError(error);
        });
}

void QVOrderDetailViewController::cancelStatusAct() {
    // Hands over the steps stored by the last refresh as JSON, so no further request is made here.
    JQRouter::instance()->pushViewControllerByUrl(
        "zuderezado://ordercancelprg", {{"orderCancelStepList", QVOrderListCancelStepModel::JSONWithList(orderCancelStepList_)}});
}

void QVOrderDetailViewController::open3rdPartyMap(const std::shared_ptr<QVOrderStoreInfoTOModel>& store) {
    if (!store) return;
    std::weak_ptr<QVOrderDetailViewController> weak = self_as<QVOrderDetailViewController>();
    QVLBSServices::sharedServices()->open3rdPartyMapWithAlertWithLatitude(
        store->lat, store->lng, store->storeName, store->storeAddress, [weak](long result) {
            auto self = weak.lock();
            // Result 2 is the one case reported to the user, as having no map app installed.
            if (self && result == 2) showToastWithText(self->view(), "您尚未安装地图软件");
        });
}

void QVOrderDetailViewController::guideNoticeUrl(const std::string& url) { JQRouter::instance()->pushViewControllerByUrl(url); }

// Fetches the pickup code first and opens the code screen only when there is one.
void QVOrderDetailViewController::toShowQRcode(const std::string& orderId) {
    jq_showLoading(view());
    auto request = std::make_shared<QVQRCodeRequest>();
    request->orderId = orderId;
    std::weak_ptr<QVOrderDetailViewController> weak = self_as<QVOrderDetailViewController>();
    // The id is captured by value, because the caller's string may be gone when the answer
    // arrives.
    request->startWithSuccess(
        [weak, orderId](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            jq_hideLoading(self->view());
            auto model = QVDataObject<QVQRCodeModel>(data);
            if (!model || !model->hasPickUpCode) return;
            JQRouter::instance()->pushViewControllerByUrl("zuderezado://orderqrcode", {{"orderId", orderId}, {"pickUpCode", model->pickUpCode}});
        },
        [weak](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            if (auto self = weak.lock()) {
                jq_hideLoading(self->view());
                if (error && error->code == 4030) showToastWithText(self->view(), QVErrorMessage(error));
                // Unlike a failed cancellation, a failure here also reloads the order, so the
                // pickup card is rebuilt from its current state.
                self->refreshStaticData();
            }
            if (error) Bugly::reportError(error);
        });
}

// The pointer refers to data owned by staticDataList_, so do not keep it across a refresh, which
// clears the list.
const QVStaticTableCellData* QVOrderDetailViewController::row(const NSIndexPath& path) const { return QVOrderRowAt(staticDataList_, path); }

long QVOrderDetailViewController::tableViewNumberOfRowsInSection(UITableView*, long section) { return QVOrderRowCount(staticDataList_, section); }

std::shared_ptr<UITableViewCell> QVOrderDetailViewController::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) {
    // Cells can be reused, so the delegate is set each time a row is asked for. The casts pick out
    // the three kinds that report taps; the offline pick-time cell is covered by its base class.
    auto cell = QVOrderCellForRow(tableView, row(path));
    auto self = self_as<QVOrderDetailViewController>();
    if (auto c = std::dynamic_pointer_cast<QVOrderDetailAddressCell>(cell)) c->setDelegate(self);
    if (auto c = std::dynamic_pointer_cast<QVOrderDetailPickTimeCell>(cell)) c->setDelegate(self);
    if (auto c = std::dynamic_pointer_cast<QVOrderDetailQRCodeCell>(cell)) c->setDelegate(self);
    return cell;
}

CGFloat QVOrderDetailViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& path) {
    return QVOrderRowHeight(staticDataList_, path);
}

CGFloat QVOrderDetailViewController::tableViewHeightForHeaderInSection(UITableView*, long section) {
    return QVOrderHeaderHeight(staticDataList_, section, 60);
}

CGFloat QVOrderDetailViewController::tableViewHeightForFooterInSection(UITableView*, long section) {
    return QVOrderFooterHeight(staticDataList_, section);
}

std::shared_ptr<UIView> QVOrderDetailViewController::tableViewViewForHeaderInSection(UITableView* t, long section) {
    // Takes the height from the height callback, so the spacer and the space the table reserves
    // cannot differ.
    return QVOrderSpacerView(t, tableViewHeightForHeaderInSection(t, section));
}

std::shared_ptr<UIView> QVOrderDetailViewController::tableViewViewForFooterInSection(UITableView* t, long section) {
    return QVOrderSpacerView(t, tableViewHeightForFooterInSection(t, section));
}

void QVOrderDetailViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) {
    // Only removes the highlight; a tap on a row leads nowhere, as the actions sit on the buttons
    // inside the cells.
    if (row(path)) tableView->deselectRowAtIndexPath(path, true);
}
