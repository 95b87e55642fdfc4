/*
 * Shows a batch of reservation records with its payment countdown and turns it into an order. The
 * route and the loaded view may come in either order; once both are there, one request fetches the
 * batch, and its answer fills the table rows, the countdown, the pay buttons and the transaction
 * id. A tap leads through a confirmation to the create request; channel 1 then opens the order's
 * detail page, while another channel fetches payment parameters and opens the payment route.
 * creating_, created_ and onLineLocked_ hold back repeated taps. The countdown fires on a global
 * queue and touches the views only through the main queue.
 */
#include "QVOrderConfirm/QVApplyPayViewController.h"

#include <cfloat>
#include <cmath>

#include "Dispatch/KVClock.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQLog/JQLog.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Text/JQComplexTextVOModel.h"
#include "LWRouter/LWControllerRouter.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSLog.h"
#include "QVFoundation/QVTime.h"
#include "QVLBS/QVLBSServices.h"
#include "QVOrder/QVOrderTrack.h"
#include "QVOrderConfirm/QVOrderCellStyle.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "QVPaymentCollection/QVOrderPayRequest.h"
#include "Runtime/MessageSend.h"
#include "UIKit/UIScreen.h"

// The buttons find these methods by name at run time, so the strings must equal those given to
// addTarget in viewDidLoad.
OBJC_REGISTER(QVApplyPayViewController, [](objc::Class* c) {
    c->addMethod("onLineAct:", &QVApplyPayViewController::onLineAct);
    c->addMethod("offLineAct", &QVApplyPayViewController::offLineAct);
});
LW_EXPORT_ROUTE(QVApplyPayViewController);
JQ_EXPORT_URL_PATH(QVApplyPayViewController);

namespace {

constexpr const char* kWrongDataMessage = "bizCode 2000，但是 data 类型不对或者为空";
constexpr const char* kNoOrderMessage = "bizCode 2000，但是没有订单号";

// Describes one table row for the table callbacks to read later. The corner values used below are
// 1 for the first row of a store's section, 2 for its goods lines, 3 for its last row and 4 for a
// row alone in its section. A header height counts only on a section's first row, the one
// tableViewHeightForHeaderInSection looks at.
std::shared_ptr<QVStaticTableCellData> row(objc::Class* cls, double height, unsigned long long corner, id model,
                                           std::optional<double> header = std::nullopt) {
    auto data = std::make_shared<QVStaticTableCellData>();
    data->setCellClass(cls);
    data->setCellHeight(height);
    data->setCellCustomSEL(kQVCustomCellSEL);
    data->setCornerType(corner);
    data->setModel(std::move(model));
    if (header) data->setSectionHeaderHeight(*header);
    return data;
}

// Takes tenths of a second and drops the fraction: 37254 is 3725 seconds, shown as 01:02:05. Hours
// do not wrap into days, so 100 hours or more take a third digit.
std::string formatTime(int64_t tenths) {
    return NSStringFormat("%02d:%02d:%02d", static_cast<int>(tenths / 10 / 60 / 60), static_cast<int>((tenths / 10 / 60) % 60),
                          static_cast<int>((tenths / 10) % 60));
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVApplyPayViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// The timer's handler holds the screen weakly, so the screen can go away in mid-countdown; the
// source is cancelled here and not left to fire for nobody.
QVApplyPayViewController::~QVApplyPayViewController() { cancelTimer(); }

// The route is read first because loadWhenReady may send the request at once, with orderIdList as
// it is at that moment. A route without usable ids still counts as received, so the request goes
// out all the same.
void QVApplyPayViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    readRoute(param);
    routeReceived_ = true;
    loadWhenReady();
}

void QVApplyPayViewController::loadWhenReady() {
    // Called from both receiveRoute and viewDidLoad; whichever comes second gets through, and
    // loadStarted_ stops a later route from loading again. isViewLoaded is asked first because
    // touching view() would itself load the view.
    if (loadStarted_ || !routeReceived_ || !isViewLoaded()) return;
    loadStarted_ = true;
    refreshStaticData();
}

// The ids come as a string that holds JSON, not as a JSON array: the text ["12", 34, 1.5] yields
// "12" and "34", and the fraction is skipped. Each early return leaves orderIdList as it was.
void QVApplyPayViewController::readRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    // The pointer form of any_cast answers null for another type where the reference form would
    // throw.
    const auto* params = std::any_cast<nlohmann::json>(&param->params);
    if (!params || !params->is_object()) return;
    auto it = params->find("orderIdList");
    if (it == params->end() || !it->is_string()) return;
    const nlohmann::json parsed = KVJSONParse(it->get<std::string>());
    // A discarded value is the JSON library's mark of a failed parse. It would fail the array test
    // too; it is caught here so that the text gets logged.
    if (parsed.is_discarded()) {
        NSLog("json解析失败：%s", it->get<std::string>().c_str());
        return;
    }
    if (!parsed.is_array()) return;
    std::vector<std::string> ids;
    for (const auto& v : parsed)
        if (v.is_string()) ids.push_back(v.get<std::string>());
        else if (v.is_number_integer()) ids.push_back(std::to_string(v.get<long long>()));
    // Reached for an array of any content, so the text [] stores an empty list, which the request
    // sends as an empty array.
    orderIdList = std::move(ids);
}

// Built on first use with the frame view() has at that moment; nothing here adjusts it afterwards.
const std::shared_ptr<QVOrderPayView>& QVApplyPayViewController::selfView() {
    if (!selfView_) selfView_ = std::make_shared<QVOrderPayView>(view()->frame());
    return selfView_;
}

void QVApplyPayViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("订单支付");
    jq_applyClearBgBlackTitleStyle(*this);
    view()->addSubview(selfView());
    selfView()->showTimeLimited(true);
    auto self = self_as<QVApplyPayViewController>();
    auto table = selfView()->qvTableView();
    table->setDelegate(self);
    table->setDataSource(self);
    // Cells are dequeued by the cellReuseIdentifier of the row data, so each cell class used in
    // appendRows needs its registration here; a row whose name finds no cell is drawn as a blank
    // one.
    table->registerClassForCellReuseIdentifier<QVApplyPayCell>("QVApplyPayCell");
    table->registerClassForCellReuseIdentifier<QVApplyPayFootCell>("QVApplyPayFootCell");
    table->registerClassForCellReuseIdentifier<QVApplyPayHeadCell>("QVApplyPayHeadCell");
    table->registerClassForCellReuseIdentifier<QVApplyPayPickupRulesCell>("QVApplyPayPickupRulesCell");
    // The router may show the screen before it hands over the route: the
    // batch is asked for once both have happened.
    loadWhenReady();
    selfView()->qvOnLineBtn()->addTarget(self, "onLineAct:", UIControlEventTouchUpInside);
    selfView()->qvOffLineBtn()->addTarget(self, "offLineAct", UIControlEventTouchUpInside);
}

// On a first appearance model_ is usually still null and nothing happens; the success handler
// starts the countdown then. remainTime keeps the server's figure throughout, and setTimeDown
// takes off the time gone by since the answer.
void QVApplyPayViewController::viewWillAppear(bool animated) {
    JQBaseController::viewWillAppear(animated);
    // Back on the screen: the countdown resumes from the clocks, not from
    // where it stopped.
    if (model_ && !timer_ && model_->remainTime > 0) setTimeDown(model_);
}

// Cancelling also clears timer_, which is the condition for viewWillAppear to start a new
// countdown.
void QVApplyPayViewController::viewDidDisappear(bool animated) {
    JQBaseController::viewDidDisappear(animated);
    // A screen that is not shown runs no timer.
    cancelTimer();
}

void QVApplyPayViewController::refreshStaticData() {
    jq_showLoading(view());
    auto request = std::make_shared<QVApplyPayRequest>();
    request->reservationRecordIdList = orderIdList;
    // Held strongly by both handlers, so the screen lives until the answer has come; the timer and
    // the alert hold it weakly instead.
    auto self = self_as<QVApplyPayViewController>();
    request->startWithSuccess(
        [self](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            jq_hideLoading(self->view());
            self->selfView()->showError(false);
            auto model = QVDataObject<QVApplyPayModel>(data);
            if (!model) {
                // Recorded only: the table stays empty and no pay button shows.
                QVOrderTrack::trackComposeWithType(0, false, kWrongDataMessage, nullptr, nullptr);
                return;
            }
            QVOrderTrack::trackComposeWithType(0, true, std::nullopt, nullptr, nullptr);
            self->model_ = model;
            self->transactionId = model->transactionId;
            // Must come before setTimeDown, which subtracts the time since this stamp. Left at 0,
            // the whole clock reading would be taken off the remaining time.
            model->systemUptime = KVClock::monotonicNow();
            self->setTimeDown(model);
            self->appendRows(model);
            // Type 0 sets up the online button and type 1 the offline one; other types are passed
            // over. If two channels share a type, the title of the later one stays.
            for (const auto& channel : model->payChannelList) {
                if (channel->type == 0) {
                    self->selfView()->isShowOnLinePay(true);
                    self->selfView()->qvOnLineBtn()->setTitle(channel->desc, UIControlStateNormal);
                    self->selfView()->qvOnLineBtn()->setTitle(channel->desc, UIControlStateSelected);
                } else if (channel->type == 1) {
                    self->selfView()->qvOffLineBtn()->setHidden(false);
                    self->selfView()->qvOffLineBtn()->setTitle(channel->desc, UIControlStateNormal);
                    self->selfView()->qvOffLineBtn()->setTitle(channel->desc, UIControlStateSelected);
                }
            }
            if (model->payDialogTip.is_array()) {
                // The tip keeps the server's styling (colours, weight, sizes) of
                // each segment; a tip that cannot be built leaves the plain message.
                try {
                    if (auto tip = NSAttributedString_jq_attributedStringFromArray(
                            JQComplexTextVOModel::modelsWithJSON(model->payDialogTip)))
                        self->payDialogTip = *tip;
                } catch (const std::exception& e) {
                    JQLogError("QVApplyPayViewController jq_attributedStringFromArray error : %s", e.what());
                }
            }
            // Has to follow appendRows, because the table asks for its sections and rows out of
            // staticDataList.
            self->selfView()->qvTableView()->reloadData();
            self->selfView()->qvPayPriceAttributedText(
                std::string("合计：") + (model->orderPrice ? model->orderPrice->showActualPrice : std::string()));
        },
        [self](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
            jq_hideLoading(self->view());
            // The offline page is for a table with nothing in it; rows already there stay visible
            // and just the error message is shown.
            if (self->staticDataList.empty()) {
                self->selfView()->showError(true);
                self->selfView()->qvEmptyV()->showOffline();
            }
            self->showCustomError(error, task);
            QVOrderTrack::trackComposeWithType(0, false, std::nullopt, task, error);
        });
}

// Each inner vector is one table section: the pickup heading, then one section per store group,
// then the rules. A group with two goods lines has four rows of 44, 114, 114 and 44, together 316
// high. Rows are added to what is there, so a second call without clearing staticDataList would
// show everything twice.
void QVApplyPayViewController::appendRows(const std::shared_ptr<QVApplyPayModel>& model) {
    if (model->batchPlaceOrderTOList) {
        staticDataList.push_back({row(QVApplyPayHeadCell::class_(), 44, 4, std::make_shared<QVOrderTextModel>("门店自提"), 12)});
        for (const auto& group : *model->batchPlaceOrderTOList) {
            std::vector<std::shared_ptr<QVStaticTableCellData>> section;
            section.push_back(row(QVApplyPayHeadCell::class_(), 44, 1, group->storeInfo, 12));
            // A group without a line list still gets its head and foot rows.
            if (group->orderCartItemList)
                for (const auto& item : *group->orderCartItemList) section.push_back(row(QVApplyPayCell::class_(), 114, 2, item));
            section.push_back(row(QVApplyPayFootCell::class_(), 44, 3, group->storeInfo));
            staticDataList.push_back(std::move(section));
        }
    }
    // The one row whose height depends on its text, so it is measured here and stored with the
    // row.
    if (model->orderRuleInfo)
        staticDataList.push_back({row(QVApplyPayPickupRulesCell::class_(),
                                      QVApplyPayPickupRulesCell::heightForContent(model->orderRuleInfo->content), 4,
                                      model->orderRuleInfo, 20)});
}

void QVApplyPayViewController::cancelTimer() {
    // Ticks of this countdown already on their way to the main queue carry
    // the old generation and are dropped there.
    ++timerGeneration_;
    if (timer_) dispatch_source_cancel(timer_);
    timer_.reset();
}

void QVApplyPayViewController::setTimeDown(const std::shared_ptr<QVApplyPayModel>& model) {
    cancelTimer();
    // The old countdown is cancelled before this test; otherwise its next tick would write over
    // the zeros. timer_ stays null on this path.
    if (!model || model->remainTime <= 0) {
        selfView()->qvPayTimeL()->setText("00:00:00");
        selfView()->qvPayTimeDotL()->setText("0");
        return;
    }
    timeInterval = QVTime::systemUptime();
    // Counted in tenths of a second. With a remainTime of 90000 ms and 2.5 s since the answer,
    // this is 900 - 25 = 875. Right after the answer the second term is close to 0; on a return to
    // the screen it covers the time spent away.
    const int64_t ticks =
        static_cast<int64_t>(model->remainTime / 100 - 10 * (KVClock::monotonicNow() - model->systemUptime));
    auto timer = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT));
    // The first firing is due at once, so the labels fill without a wait, then one every
    // 100,000,000 ns, a tenth of a second, with no leeway asked for.
    dispatch_source_set_timer(timer, DISPATCH_TIME_NOW, 100000000ull, 0);
    std::weak_ptr<QVApplyPayViewController> weak = self_as<QVApplyPayViewController>();
    // The source owns its handler, so a strong capture of the source inside it would be a cycle
    // that keeps both alive.
    std::weak_ptr<DispatchSource> weakTimer = timer;
    // Copied so that the handler, which runs on a global queue, does not read members that belong
    // to the main queue.
    const double started = timeInterval;
    const uint64_t generation = timerGeneration_;
    dispatch_source_set_event_handler(timer, [weak, weakTimer, ticks, started, generation] {
        // Worked out afresh from the elapsed time and not counted down by one, so late or merged
        // firings cause no drift. With 875 ticks and 3.27 s gone, 32 whole tenths are taken off
        // and 843 remain.
        const int64_t left = ticks - static_cast<int64_t>(10 * QVTime::systemUptime() - 10 * started);
        if (left <= 0) {
            // The source is stopped through its own handle because timer_ may be touched only on
            // the main queue, where the block below clears it.
            if (auto t = weakTimer.lock()) dispatch_source_cancel(t);
            dispatch_async(dispatch_get_main_queue(), [weak, generation] {
                auto self = weak.lock();
                // A newer countdown may have begun while this block was queued; without the
                // generation test, it would lose its timer_ and have its labels set to zero.
                if (!self || self->timerGeneration_ != generation) return;
                // On a later return to the screen viewWillAppear finds no timer and starts one
                // again; its ticks are then 0 or less, so it ends at its first firing.
                self->timer_.reset();
                self->selfView()->qvPayTimeL()->setText("00:00:00");
                self->selfView()->qvPayTimeDotL()->setText("0");
            });
            return;
        }
        dispatch_async(dispatch_get_main_queue(), [weak, left, generation] {
            auto self = weak.lock();
            if (self && self->timerGeneration_ == generation) self->setRemainPayTime(left);
        });
    });
    timer_ = timer;
    // Sources are created suspended, so nothing fires before this call and the handler is already
    // in place when it does.
    dispatch_resume(timer);
}

// Splits one count over two labels: 843 tenths appear as 00:01:24 and 3.
void QVApplyPayViewController::setRemainPayTime(int64_t tenths) {
    if (!timer_) return;  // a firing that was queued before the timer stopped
    selfView()->qvPayTimeL()->setText(formatTime(tenths));
    selfView()->qvPayTimeDotL()->setText(NSStringFormat("%d", static_cast<int>(tenths % 10)));
}

// Works out both buttons from the flags. The online button has a second condition, so the end of a
// create request does not free it while its one-second lock still holds.
void QVApplyPayViewController::setCreating(bool creating) {
    creating_ = creating;
    selfView()->qvOnLineBtn()->setUserInteractionEnabled(!creating && !onLineLocked_);
    selfView()->qvOffLineBtn()->setUserInteractionEnabled(!creating);
}

void QVApplyPayViewController::onLineAct(const id& sender) {
    if (creating_ || created_ || onLineLocked_) return;
    // Opening the alert does not set creating_, so this lock is what keeps a quick double tap from
    // raising two alerts.
    onLineLocked_ = true;
    selfView()->qvOnLineBtn()->setUserInteractionEnabled(false);
    std::weak_ptr<QVApplyPayViewController> weak = self_as<QVApplyPayViewController>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), dispatch_get_main_queue(), [weak] {
        if (auto self = weak.lock()) {
            self->onLineLocked_ = false;
            // Goes through setCreating and does not enable the button directly: if the member
            // confirmed within that second, creating_ is true and the button must stay off.
            self->setCreating(self->creating_);
        }
    });
    // The last argument is the channel type. It travels unchanged through the alert into
    // payChannel of the create request, 0 here and 1 for the offline button.
    showConfirm("请您尽快完成付款，否则订单将会自动取消", payDialogTip, 0);
}

void QVApplyPayViewController::offLineAct(const id&) {
    if (creating_ || created_) return;
    showConfirm("请于有效期内前往门店支付并提货，选择后支付方式无法更改", std::nullopt, 1);
}

void QVApplyPayViewController::showConfirm(const std::string& message, const std::optional<NSAttributedString>& tip,
                                           int64_t payChannel) {
    // The screen keeps the alert in alert_ and the alert keeps this block, so a strong capture
    // would tie the two into a cycle.
    std::weak_ptr<QVApplyPayViewController> weak = self_as<QVApplyPayViewController>();
    alert_ = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        message, std::string("返回"), [](JQAlertView&) {}, std::string("继续支付"), [weak, payChannel](JQAlertView&) {
            if (auto self = weak.lock()) self->toCreateOrderAct(payChannel);
        });
    // Replaces the plain message the alert was built with, and so must come after its creation.
    if (tip) alert_->noticeInfoLabel()->setAttributedText(*tip);
    alert_->show();
}

void QVApplyPayViewController::toCreateOrderAct(int64_t payChannel) {
    // One order per screen: a second confirmation while one is being made,
    // or after it was made, does nothing.
    if (creating_ || created_) return;
    // Set before the request starts, so that taps and confirmations arriving while it runs are
    // turned away.
    setCreating(true);
    jq_showLoading(view());
    auto request = std::make_shared<QVApplyPayCreateRequest>();
    request->reservationRecordIdList = orderIdList;
    // Taken from the batch answer, which ties the order to the batch on display; when that had no
    // id, the key is left out.
    request->transactionId = transactionId;
    request->deliverMethod = "0";
    request->payChannel = payChannel;
    auto self = self_as<QVApplyPayViewController>();
    request->startWithSuccess(
        [self, payChannel](const std::shared_ptr<NSURLSessionDataTask>& task, const std::shared_ptr<QVNetBaseModel>&,
                           const std::any& data) {
            auto result = QVDataObject<QVApplyPayResultModel>(data);
            // The server may have made the orders: the records screen reloads either way.
            NSNotificationCenter::defaultCenter()->postNotificationName("QVCreateOrderNotifation", nullptr);
            if (!result || !result->orderId || result->orderId->empty()) {
                // No order id: nothing can be paid or shown; the member finds the order in the list.
                jq_hideLoading(self->view());
                self->setCreating(false);
                // Set although no id came back, because the order may exist and another try could
                // make a second one. The buttons take touches again, but their handlers return on
                // this flag.
                self->created_ = true;
                QVOrderTrack::trackSubmitWithType(0, false, kNoOrderMessage, task, nullptr);
                showToastWithText(self->view(), "下单结果未知，请在订单列表查看");
                return;
            }
            self->created_ = true;
            QVOrderTrack::trackSubmitWithType(0, true, std::nullopt, task, nullptr);
            const std::string orderId = *result->orderId;
            if (payChannel == 1) {
                jq_hideLoading(self->view());
                self->setCreating(false);
                // Clears the stack down to its root before the push, so that going back from the
                // order page does not lead to this screen. Without a root controller the page is
                // still pushed.
                if (auto root = JQRouter::instance()->rootNavigationController()) root->popToRootViewControllerAnimated(false);
                JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", QVOrderDetailPageURL(orderId)}});
            } else {
                // The loading view and creating_ are deliberately left on here; both handlers of
                // toPayOrder clear them.
                self->toPayOrder(orderId);
            }
        },
        [self](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
            jq_hideLoading(self->view());
            // created_ stays false after a failed create request, so the member can confirm again.
            self->setCreating(false);
            self->showCustomError(error, task);
            QVOrderTrack::trackSubmitWithType(0, false, QVOrderTrackDetail(task, error), task, error);
        });
}

// Second step of an online payment: the order exists and created_ is already true, so a failure
// here sends the member to the order list, by message or by page, and does not reopen creation.
void QVApplyPayViewController::toPayOrder(const std::string& orderId) {
    auto request = std::make_shared<QVOrderPayRequest>();
    request->orderId = orderId;
    auto self = self_as<QVApplyPayViewController>();
    request->startWithSuccess(
        [self, orderId](const std::shared_ptr<NSURLSessionDataTask>& task, const std::shared_ptr<QVNetBaseModel>&,
                        const std::any& data) {
            jq_hideLoading(self->view());
            self->setCreating(false);
            auto pay = QVDataObject<QVOrderPayModel>(data);
            if (!pay) {
                QVOrderTrack::trackWithEvent("special_placeorder_payorder", false, "data object empty", task, nullptr);
                showToastWithText(self->view(), "订单已创建，请在订单列表完成支付");
                return;
            }
            // Popped before the push, so that the payment page lies on top of the reservation list
            // or the root and not on this screen.
            self->popToOrderList();
            nlohmann::json params = pay->routeParams(orderId);
            // Added after routeParams, so it replaces an entry of the same name.
            params["payResultURL"] = QVOrderPayResultPageURL();
            JQRouter::instance()->pushViewControllerByUrl("zuderezado://qvpaysdk", params);
        },
        [self](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
            jq_hideLoading(self->view());
            self->setCreating(false);
            self->showCustomError(error, task);
            QVOrderTrack::trackWithEvent("special_placeorder_payorder", false, QVOrderTrackDetail(task, error), task, error);
            self->popToOrderList();
            JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", QVOrderListPageURL("-1")}});
        });
}

// Goes back to the reservation list if it is on the stack, otherwise to the root. The class is
// looked up by name, which spares an include of its header. Neither pop is animated, since both
// callers push another page straight away.
void QVApplyPayViewController::popToOrderList() {
    auto router = JQRouter::instance();
    if (!router->popToViewControllerClass(objc::lookUpClass("QVReservationListViewController"), false))
        router->popToRootViewControllerAnimated(false);
}

void QVApplyPayViewController::open3rdPartyMap(const std::shared_ptr<QVApplyPayStoreInfoModel>& store) {
    if (!store) return;
    std::weak_ptr<QVApplyPayViewController> weak = self_as<QVApplyPayViewController>();
    QVLBSServices::sharedServices()->open3rdPartyMapWithAlertWithLatitude(
        store->lat, store->lng, store->storeName, store->storeAddress, [weak](long status) {
            // Other status values end silently; this one alone tells the member that no map app is
            // installed.
            if (status != 2) return;
            if (auto self = weak.lock()) showToastWithText(self->view(), "您尚未安装地图软件");
        });
}

void QVApplyPayViewController::showCustomError(const NSErrorPtr& error, const std::shared_ptr<NSURLSessionDataTask>& task) {
    QVOrderShowCustomError(view(), error, task, false);
}

// Answers null when there is no such row; the three callbacks that use it each fall back to a
// plain cell or a height of 10.
std::shared_ptr<QVStaticTableCellData> QVApplyPayViewController::rowAt(long section, long index) const {
    return qvordercell::rowAt(staticDataList, section, index);
}

long QVApplyPayViewController::numberOfSectionsInTableView(UITableView*) { return static_cast<long>(staticDataList.size()); }

long QVApplyPayViewController::tableViewNumberOfRowsInSection(UITableView*, long section) {
    return qvordercell::rowCount(staticDataList, section);
}

std::shared_ptr<UITableViewCell> QVApplyPayViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                           const NSIndexPath& indexPath) {
    auto data = rowAt(indexPath.section(), indexPath.row());
    // A table view must be given a cell for each row it asks about, so a missing row or an
    // unregistered cell is answered with a blank one, not with null.
    if (!data || !data->cellClass()) return std::make_shared<UITableViewCell>();
    auto cell = tableView->dequeueReusableCellWithIdentifier(data->cellReuseIdentifier());
    if (!cell) return std::make_shared<UITableViewCell>();
    // The cell takes its model through a selector, so this method need not know the cell types.
    // The signature used for the send must match the method behind that selector.
    if (cell->respondsToSelector(data->cellCustomSEL()))
        objc::send<LWStaticTableCellSig>(cell.get(), data->cellCustomSEL(), id(cell), data->model());
    if (auto jq = std::dynamic_pointer_cast<JQTableViewCell>(cell)) jq->setCornerType(data->cornerType());
    // The foot cell is the one type that reports back to the screen. The delegate is set on each
    // pass because the dequeued cell may be new.
    if (auto foot = std::dynamic_pointer_cast<QVApplyPayFootCell>(cell))
        foot->delegate = self_as<QVApplyPayViewController>();
    return cell;
}

CGFloat QVApplyPayViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    auto data = rowAt(indexPath.section(), indexPath.row());
    // A height of 0 or less counts as not set and becomes 10, like a missing row.
    return data && data->cellHeight() > 0 ? data->cellHeight() : 10;
}

CGFloat QVApplyPayViewController::tableViewHeightForHeaderInSection(UITableView*, long section) {
    // A section has no record of its own, so its header height is kept on its first row.
    auto first = rowAt(section, 0);
    return first ? first->sectionHeaderHeight() : 10;
}

CGFloat QVApplyPayViewController::tableViewHeightForFooterInSection(UITableView*, long section) {
    return qvordercell::footerHeight(staticDataList, section);
}

std::shared_ptr<UIView> QVApplyPayViewController::tableViewViewForHeaderInSection(UITableView* tableView, long section) {
    // Asks the height method itself, so the band and the space the table reserves for it agree.
    return qvordercell::sectionBand(tableViewHeightForHeaderInSection(tableView, section));
}

std::shared_ptr<UIView> QVApplyPayViewController::tableViewViewForFooterInSection(UITableView* tableView, long section) {
    return qvordercell::sectionBand(tableViewHeightForFooterInSection(tableView, section));
}

std::optional<NSIndexPath> QVApplyPayViewController::tableViewWillSelectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    // An index path from before a reload may point past the last section; answering nothing
    // refuses the selection.
    if (indexPath.section() >= static_cast<long>(staticDataList.size())) return std::nullopt;
    return indexPath;
}

void QVApplyPayViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    // Selecting a row does nothing else, so the highlight is just faded out again.
    tableView->deselectRowAtIndexPath(indexPath, true);
}
