/*
 * Runs the checkout: it composes an order from the route parameters, shows it as table rows,
 * submits it and hands it on to payment. The compose reply fills batchModel, deliveryType,
 * selfPickUpSite and payVia; generateCells turns that shared state into staticDataList, from which
 * the table callbacks answer. Changes of delivery type, pickup site, invoice or channel update the
 * state and rebuild the rows locally, whereas picking an address composes again on the server.
 * Submitting reads the same state, so whatever changes it must call generateCells to keep the
 * screen and the order in step.
 */
#include "QVOrderConfirm/QVOrderPayViewController.h"

#include <algorithm>
#include <cfloat>
#include <set>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSLog.h"
#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/NSString+JQUtil.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVLBS/QVLBSServices.h"
#include "QVAddressManager/QVAddressRouting.h"
#include "QVNetworking/QVMediator.h"
#include "QVOrder/QVOrderTrack.h"
#include "QVOrderConfirm/QVApplyPayCells.h"
#include "QVOrderConfirm/QVOrderCellStyle.h"
#include "QVOrderConfirm/QVOrderCityViewController.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "QVOrderConfirm/QVOrderPayViaBottomSheetView.h"
#include "QVPaymentCollection/QVOrderPayRequest.h"
#include "Runtime/MessageSend.h"

// Rows name their tap handler by these strings and the button names its action the same way. A row
// whose selector is not registered here does nothing when tapped, so a renamed selector must be
// changed in both places.
OBJC_REGISTER(QVOrderPayViewController, [](objc::Class* c) {
    c->addMethod("onLineAct:", &QVOrderPayViewController::onLineAct);
    c->addMethod(kQVOrderInvoiceInfoUpdateSEL, &QVOrderPayViewController::invoiceInfoUpdate);
    c->addMethod(kQVFinishedPickupSEL, &QVOrderPayViewController::finishedPickup);
    c->addMethod("didTapAddressCell:data:", &QVOrderPayViewController::didTapAddressCell);
    c->addMethod("didTapPickupCell:data:", &QVOrderPayViewController::didTapPickupCell);
    c->addMethod("didTapInvoiceCell:data:", &QVOrderPayViewController::didTapInvoiceCell);
    c->addMethod("didTapPayViaCell:data:", &QVOrderPayViewController::didTapPayViaCell);
});
LW_EXPORT_ROUTE(QVOrderPayViewController);
JQ_EXPORT_URL_PATH(QVOrderPayViewController);

namespace {

constexpr const char* kWrongDataMessage = "bizCode 2000，但是 data 类型不对或者为空";

// Describes one table row. The section header height is read from a section's first row, so only
// that row needs the header argument. A row without a tap selector ignores taps.
std::shared_ptr<QVStaticTableCellData> row(objc::Class* cls, double height, const char* fill, id model,
                                           std::optional<double> header = std::nullopt, unsigned long long corner = 0,
                                           const char* tap = nullptr) {
    auto data = std::make_shared<QVStaticTableCellData>();
    data->setCellClass(cls);
    data->setCellHeight(height);
    data->setCellCustomSEL(fill);
    data->setModel(std::move(model));
    data->setCornerType(corner);
    if (header) data->setSectionHeaderHeight(*header);
    if (tap) data->setCellSelectSEL(tap);
    return data;
}

bool contains(const std::vector<int64_t>& list, int64_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Missing, empty, unparsable and non-object text all give nullopt, so callers need a single check.
std::optional<nlohmann::json> jsonObject(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    auto parsed = json2Dic(*text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVOrderPayViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Takes over only parameters of the expected type; the rest keep their present values. Composing
// starts even when no usable parameters came, since routeReceived_ is set in every case.
void QVOrderPayViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    const auto* params = param ? std::any_cast<nlohmann::json>(&param->params) : nullptr;
    if (params && params->is_object()) {
        if (auto it = params->find("items"); it != params->end() && it->is_string()) {
            // The items arrive as JSON text inside the parameters, not as an array. Text that
            // can't be parsed is logged and itemList stays as it was.
            const nlohmann::json parsed = KVJSONParse(it->get<std::string>());
            if (parsed.is_discarded()) NSLog("json解析失败：%s", it->get<std::string>().c_str());
            else if (parsed.is_array()) itemList = parsed;
        }
        if (auto it = params->find("shipAddressId"); it != params->end() && it->is_string())
            shipAddressIdFromDetailPage = it->get<std::string>();
        // The route carries the short form: "abc" becomes "qv.shop.app.abc", while an empty value
        // leaves bizId alone.
        if (auto it = params->find("bizId"); it != params->end() && it->is_string() && !it->get<std::string>().empty())
            bizId = "qv.shop.app." + it->get<std::string>();
        // Both 2 and "2" are accepted. A number that doesn't convert to an integer counts as 0.
        if (auto it = params->find("delivery"); it != params->end()) {
            if (it->is_number())
                deliveryType = KVJSONInteger<int64_t>(*it).value_or(0);
            else if (it->is_string()) deliveryType = jqfield::integer(*params, "delivery");
        }
        if (auto it = params->find("selfPickUpSite"); it != params->end() && it->is_string())
            selfPickUpSite = it->get<std::string>();
    }
    routeReceived_ = true;
    composeWhenReady();
}

// The route and the loaded view may come in either order, so both receiveRoute and viewDidLoad
// call this and the later one starts the request. The latch is not reset, so a second route
// updates the fields without composing again.
void QVOrderPayViewController::composeWhenReady() {
    if (composeStarted_ || !routeReceived_ || !isViewLoaded()) return;
    composeStarted_ = true;
    refreshStaticDataWithAddressId(std::nullopt);
}

// Created on first use because its frame is taken from view(). Call it once the view may be
// loaded.
const std::shared_ptr<QVOrderPayView>& QVOrderPayViewController::selfView() {
    if (!selfView_) {
        selfView_ = std::make_shared<QVOrderPayView>(view()->frame());
        auto button = selfView_->qvOnLineBtn();
        button->setTitle("提交订单", UIControlStateNormal);
        button->setTitle("提交订单", UIControlStateSelected);
        button->setTitle("门店已售罄", UIControlStateDisabled);
        // A background colour can't differ by button state, so images are used: the button turns
        // grey, with its own title, when a submit fails with code 4031.
        button->setBackgroundImage(UIImage_imageWithColor(JQStylePaletteColor(&JQStyleConfiguration::red)), UIControlStateNormal);
        button->setBackgroundImage(UIImage_imageWithColor(JQStylePaletteColor(&JQStyleConfiguration::red)), UIControlStateSelected);
        button->setBackgroundImage(UIImage_imageWithColor(qvordercell::hex("CCCCCC")), UIControlStateDisabled);
    }
    return selfView_;
}

// composeWhenReady comes last so that the table, its cell classes and the button are in place
// before a reply can build rows.
void QVOrderPayViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("确认订单");
    jq_applyClearBgBlackTitleStyle(*this);
    view()->addSubview(selfView());
    selfView()->showTimeLimited(false);
    auto self = self_as<QVOrderPayViewController>();
    auto table = selfView()->qvTableView();
    table->setDelegate(self);
    table->setDataSource(self);
    // The identifiers must equal what cellReuseIdentifier returns for the rows built in
    // generateCells, as cells are dequeued by that value.
    table->registerClassForCellReuseIdentifier<QVOrderPayCell>("QVOrderPayCell");
    table->registerClassForCellReuseIdentifier<QVOrderPayFootCell>("QVOrderPayFootCell");
    table->registerClassForCellReuseIdentifier<QVOrderPayHeadCell>("QVOrderPayHeadCell");
    table->registerClassForCellReuseIdentifier<QVOrderDeliveryCell>("QVOrderDeliveryCell");
    table->registerClassForCellReuseIdentifier<QVAddressCell>("QVAddressCell");
    table->registerClassForCellReuseIdentifier<QVPickupCityCell>("QVPickupCityCell");
    selfView()->qvOnLineBtn()->addTarget(self, "onLineAct:", UIControlEventTouchUpInside);
    QVMediator::sharedInstance()->registerService(self, std::string(kQVOrderInvoiceServiceName));
    QVMediator::sharedInstance()->registerService(self, std::string(kQVOrderPickupCityFinishedProtocol));
    composeWhenReady();
}

// Serves both the first load and a change of address. Without an addressId it falls back to the
// address from the route, if there was one, and the outcome is tracked as a plain compose instead
// of an address change.
void QVOrderPayViewController::refreshStaticDataWithAddressId(const std::optional<std::string>& addressId) {
    jq_showLoading(view());
    auto request = std::make_shared<QVOrderPayBatchRequest>();
    request->itemList = itemList;
    request->bizId = bizId;
    request->selfPickUpSite = jsonObject(selfPickUpSite);
    request->updateDeliveryMethod(deliveryType);
    if (addressId) request->updateAddressId(*addressId);
    else if (shipAddressIdFromDetailPage) request->updateAddressId(*shipAddressIdFromDetailPage);
    const bool withAddress = addressId.has_value();
    auto self = self_as<QVOrderPayViewController>();
    auto track = [withAddress](bool success, const std::optional<std::string>& msg, const std::shared_ptr<NSURLSessionDataTask>& task,
                               const NSErrorPtr& error) {
        if (withAddress) QVOrderTrack::trackComposeAddressWithSuccess(success, msg, task, error);
        else QVOrderTrack::trackComposeWithType(1, success, msg, task, error);
    };
    // Both callbacks hold a shared pointer to the controller, so it outlives the request even if
    // the page is closed meanwhile.
    request->startWithSuccess(
        [self, track](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            jq_hideLoading(self->view());
            // An earlier error page is cleared first and comes back just below if the reply holds
            // no usable model.
            self->selfView()->showError(false);
            auto model = QVDataObject<QVOrderPayBatchModel>(data);
            if (!model) {
                track(false, kWrongDataMessage, nullptr, nullptr);
                self->selfView()->showError(true);
                return;
            }
            track(true, std::nullopt, nullptr, nullptr);
            // Stamped on arrival with a monotonic clock, which changes to the wall clock don't
            // affect.
            model->systemUptime = KVClock::monotonicNow();
            self->transactionId = model->transactionId;
            self->batchModel = model;
            self->deliveryType = model->deliverMethod;
            // Kept as JSON text, the form in which the route delivers it and jsonObject reads it.
            // A reply without a site leaves the earlier one in place.
            if (model->selfPickUpSite) self->selfPickUpSite = model->selfPickUpSite->toJSON().dump();
            // A single delivery method leaves nothing to choose, so its type overrides the one
            // just taken from the reply: with deliverMethod -1 and one entry of type 2,
            // deliveryType ends as 2.
            if (model->deliverMethodList && model->deliverMethodList->size() == 1)
                self->deliveryType = model->deliverMethodList->front()->type;
            self->updateLimitedProvinceCode();
            // Each successful compose goes back to the first channel, so a channel picked before
            // an address change is replaced.
            if (model->payChannelList && !model->payChannelList->empty()) {
                self->payVia = model->payChannelList->front();
            } else {
                Bugly::reportError(NSError::errorWithDomain(
                    "QVOrder", 1, {{"msg", std::string(model->payChannelList ? "payChannelList 为空" : "payChannelList 为 nil")}}));
            }
            // Has to follow the assignments above, because the rows are built from deliveryType,
            // selfPickUpSite and payVia.
            self->generateCells();
            // Shown, not enabled: a 4031 keeps submitting off until a pickup
            // city is chosen. Without channels the last chosen one (or none)
            // is sent.
            self->selfView()->isShowOnLinePay(true);
            QVOrderConfirmStatistics::recordEvent("show_composeorder_submitorder");
        },
        [self, track](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
            jq_hideLoading(self->view());
            // The full error page appears only while there are no rows. If a later refresh fails,
            // the previous order stays visible and just the error message is shown.
            if (self->staticDataList.empty()) {
                self->selfView()->showError(true);
                self->selfView()->qvEmptyV()->showOffline();
            }
            self->showCustomError(error, task);
            track(false, std::nullopt, task, error);
        });
}

// Yields a province only if the stores agree on one: "31" and "31" give "31", while "31" and "44"
// give none. Stores without a province are passed over. Without a store list the previous code is
// kept.
void QVOrderPayViewController::updateLimitedProvinceCode() {
    if (!batchModel || !batchModel->storeList) return;
    std::set<std::string> provinces;
    for (const auto& store : *batchModel->storeList)
        if (store->provinceId) provinces.insert(*store->provinceId);
    provinceCode = provinces.size() == 1 ? std::optional<std::string>(*provinces.begin()) : std::nullopt;
}

// The general title stands in while no channel is set; a channel without a description gives an
// empty title.
std::string QVOrderPayViewController::payViaTitle() const {
    if (!payVia) return "在线支付";
    return payVia->desc.value_or("");
}

// Rebuilds the sections from scratch, in the order delivery method, address, pickup city, stores,
// invoice, prices, pay channel. The delivery type decides which of them appear, so section numbers
// are not fixed and must not be stored. Without a store list the table is emptied and the price
// line is left untouched.
void QVOrderPayViewController::generateCells() {
    staticDataList.clear();
    const auto& a = batchModel;
    const int64_t dt = deliveryType;
    if (!a || !a->storeList) {
        selfView()->qvTableView()->reloadData();
        return;
    }
    if (!a->storeList->empty())
        staticDataList.push_back({row(QVOrderDeliveryCell::class_(), 48, kQVCustomCellSEL, a, 12)});
    // The reply lists the delivery types that need an address. With an addressList of {2}, type 2
    // gets this row and type 0 does not.
    if (a->composeController && contains(a->composeController->addressList, dt)) {
        // An address text height of 18 gives a 78 point row and any other height 90; without an
        // address the row is 48.
        const double height = a->userAddress ? (QVAddressCell::heightOfAddress(a) == 18 ? 78 : 90) : 48;
        staticDataList.push_back({row(QVAddressCell::class_(), height, kQVCustomCellSEL, a, 12, 4, "didTapAddressCell:data:")});
    }
    if (a->composeController && contains(a->composeController->cityList, dt)) {
        // The site held by the page wins over the one in the reply, so a city picked since the
        // last compose is the one displayed.
        std::shared_ptr<QVPickUpAdrressModel> site;
        if (auto parsed = jsonObject(selfPickUpSite)) site = QVPickUpAdrressModel::modelWithJSON(*parsed);
        if (!site) site = a->selfPickUpSite;
        staticDataList.push_back({row(QVPickupCityCell::class_(), 48, kQVCustomCellSEL, site, 12, 4, "didTapPickupCell:data:")});
    }
    // One section per store. Two items under type 0 give four rows, head, two items and foot;
    // under another type the foot is left out and there are three.
    for (const auto& store : *a->storeList) {
        std::vector<std::shared_ptr<QVStaticTableCellData>> section;
        section.push_back(row(QVOrderPayHeadCell::class_(), 44, "customCell:headerData:", store, 12));
        for (const auto& item : store->orderCartItemList)
            section.push_back(row(QVOrderPayCell::class_(), 114, kQVCustomCellSEL, item, std::nullopt, dt != 0 ? 3 : 2));
        // A store without an address keeps its foot row at height 0, so the number of rows doesn't
        // depend on the address.
        if (dt == 0)
            section.push_back(row(QVOrderPayFootCell::class_(), store->storeAddress.empty() ? 0 : 44, kQVCustomCellSEL, store));
        staticDataList.push_back(std::move(section));
    }
    if (dt == 1 || dt == 2) {
        // Works on a copy, so the display flag "exposed" doesn't get into the invoice data that is
        // later submitted.
        nlohmann::json invoice = invoiceSubmitDTO.is_object() ? invoiceSubmitDTO : nlohmann::json::object();
        invoice["exposed"] = exposedInvoice;
        staticDataList.push_back({row(QVOrderPayHeadCell::class_(), 44, "customCell:invoice:", std::make_shared<QVOrderJSONModel>(invoice),
                                      12, 0, "didTapInvoiceCell:data:")});
    }
    // Prices are keyed by the delivery type as decimal text, so type 2 looks up "2". Without an
    // entry both the price section and the amount in the pay bar are missing.
    const auto price = a->orderPriceMap.find(std::to_string(dt));
    if (price != a->orderPriceMap.end()) {
        std::vector<std::shared_ptr<QVStaticTableCellData>> section;
        section.push_back(row(QVOrderPayHeadCell::class_(), 44, "customCell:totalPrice:", price->second, 12, dt == 1 ? 1 : 4));
        if (dt == 1 || dt == 2) {
            section.push_back(row(QVOrderPayHeadCell::class_(), 44, "customCell:freightPrice:", price->second));
            section.push_back(row(QVOrderPayHeadCell::class_(), 44, "customCell:deductFreightPrice:", price->second));
        }
        staticDataList.push_back(std::move(section));
    }
    if (dt == 0 && a->payChannelList && !a->payChannelList->empty()) {
        // isSingle is true under the same condition that makes didTapPayViaCell ignore the tap.
        const nlohmann::json payRow = {{"title", payViaTitle()}, {"isSingle", a->payChannelList->size() == 1}};
        staticDataList.push_back({row(QVOrderPayHeadCell::class_(), 44, "customCell:payVia:", std::make_shared<QVOrderJSONModel>(payRow), 12,
                                      0, "didTapPayViaCell:data:")});
    }
    selfView()->qvTableView()->reloadData();
    // Starts empty so that the old amount is cleared when no delivery type is chosen or no price
    // is known for it.
    std::string payLine;
    if (dt != -1) {
        const auto shown = price != a->orderPriceMap.end() ? price->second->showActualPrice : std::nullopt;
        if (shown) payLine = "应付金额：" + *shown;
    }
    selfView()->qvPayPriceAttributedText(payLine);
}

// Type -1 means that no delivery method is chosen yet, and the tap ends with a prompt. An order
// with exactly one method is let through.
void QVOrderPayViewController::onLineAct(const id& sender) {
    auto button = std::dynamic_pointer_cast<UIView>(sender);
    const bool single = batchModel && batchModel->deliverMethodList && batchModel->deliverMethodList->size() == 1;
    if (deliveryType == -1 && !single) {
        showToastWithText(view(), "请选择收货方式");
        return;
    }
    // Blocks repeated taps for one second, after which the timer lifts the block whether or not
    // the request has finished; submitting_ covers longer requests. The button is held weakly so
    // the timer doesn't keep it alive.
    if (button) button->setUserInteractionEnabled(false);
    toCreateOrderAct(deliveryType, payVia);
    std::weak_ptr<UIView> weakButton = button;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), dispatch_get_main_queue(), [weakButton] {
        if (auto b = weakButton.lock()) b->setUserInteractionEnabled(true);
    });
    QVOrderConfirmStatistics::recordEvent("click_composeorder_submitorder");
}

// Sends the create request from the state on screen and, depending on the channel, goes on to the
// order page or to payment. A failure clears submitting_ and permits another try, whereas a
// success sets submitted_ for good.
void QVOrderPayViewController::toCreateOrderAct(int64_t dt, const std::shared_ptr<QVOrderPayChannelModel>& channel) {
    // One order per checkout: nothing is sent while a submit is in flight or after one succeeded.
    if (submitting_ || submitted_) return;
    auto request = std::make_shared<QVOrderPayCreateRequest>();
    request->itemList = itemList;
    request->transactionId = transactionId;
    request->bizId = bizId;
    request->selfPickUpSite = jsonObject(selfPickUpSite);
    request->updatePayChannel(channel ? channel->type : 0);
    request->updateDeliveryMethod(dt);
    // Only types 1 and 2 carry an invoice. submitType 2 selects "addTaxInvoiceVO" and any other
    // number "normalInvoiceVO"; if that entry is missing or not an object, the order goes out
    // without an invoice.
    if ((dt == 1 || dt == 2) && invoiceSubmitDTO.is_object() && invoiceSubmitDTO.contains("submitType") &&
        invoiceSubmitDTO["submitType"].is_number()) {
        const nlohmann::json picked =
            invoiceSubmitDTO.value(jqfield::integer(invoiceSubmitDTO, "submitType") == 2 ? "addTaxInvoiceVO" : "normalInvoiceVO", nlohmann::json());
        if (picked.is_object()) request->invoiceSubmitDTO = picked;
    }
    // batchModel still holds the address after a switch to a type that needs none, so the list is
    // checked again before the address is sent.
    if (batchModel && batchModel->userAddress && batchModel->userAddress->shipAddressId && batchModel->composeController &&
        contains(batchModel->composeController->addressList, dt))
        request->updateAddressId(*batchModel->userAddress->shipAddressId);
    submitting_ = true;
    jq_showLoading(view());
    // Copied now because the reply must be handled by the channel that was submitted, even if
    // payVia has changed by then.
    const int64_t payType = channel ? channel->type : 0;
    auto self = self_as<QVOrderPayViewController>();
    request->startWithSuccess(
        [self, payType](const std::shared_ptr<NSURLSessionDataTask>& task, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            jq_hideLoading(self->view());
            self->submitting_ = false;
            auto result = QVDataObject<QVOrderPayResultModel>(data);
            if (!result || !result->orderId || result->orderId->empty()) {
                // Nothing to pay or show: the member finds the order in the list.
                self->submitted_ = true;
                QVOrderTrack::trackSubmitWithType(1, false, "bizCode 2000，但是没有订单号", task, nullptr);
                showToastWithText(self->view(), "下单结果未知，请在订单列表查看");
                return;
            }
            self->submitted_ = true;
            QVOrderTrack::trackSubmitWithType(1, true, std::nullopt, task, nullptr);
            // Channel type 1 needs no payment request and leads straight to the order's page.
            // Popping to the root first removes this checkout from the stack, so going back
            // doesn't return to it.
            if (payType == 1) {
                if (auto root = JQRouter::instance()->rootNavigationController()) root->popToRootViewControllerAnimated(false);
                JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", QVOrderDetailPageURL(*result->orderId)}});
            } else {
                self->toPayOrder(*result->orderId);
            }
        },
        [self](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
            jq_hideLoading(self->view());
            self->submitting_ = false;
            self->showCustomError(error, task);
            // This turns off the enabled state, which is separate from the user interaction flag,
            // so the one second timer in onLineAct doesn't undo it. finishedPickup turns it on
            // again.
            if (error && error->code == 4031) self->selfView()->qvOnLineBtn()->setEnabled(false);
            QVOrderTrack::trackSubmitWithType(1, false, QVOrderTrackDetail(task, error), task, error);
        });
}

// Fetches the payment data for an order that already exists, so no branch here creates another.
// Without usable data the page stays open with a hint; a failed request leads to the order list.
void QVOrderPayViewController::toPayOrder(const std::string& orderId) {
    auto request = std::make_shared<QVOrderPayRequest>();
    request->orderId = orderId;
    auto self = self_as<QVOrderPayViewController>();
    request->startWithSuccess(
        [self, orderId](const std::shared_ptr<NSURLSessionDataTask>& task, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            auto pay = QVDataObject<QVOrderPayModel>(data);
            if (!pay) {
                QVOrderTrack::trackComposeOrderPayWithSuccess(false, "data object empty", task, nullptr);
                showToastWithText(self->view(), "订单已创建，请在订单列表完成支付");
                return;
            }
            QVOrderTrack::trackComposeOrderPayWithSuccess(true, std::nullopt, task, nullptr);
            // The checkout leaves the stack before the payment page is pushed, so closing that
            // page ends at the list or root. The controller lives on through the captured self.
            self->popToOrderList();
            nlohmann::json params = pay->routeParams(orderId);
            params["payResultURL"] = QVOrderPayResultPageURL();
            params["orderType"] = "1";
            JQRouter::instance()->pushViewControllerByUrl("zuderezado://qvpaysdk", params);
        },
        [self](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
            self->showCustomError(error, task);
            self->popToOrderList();
            JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", QVOrderListPageURL("-1")}});
            QVOrderTrack::trackComposeOrderPayWithSuccess(false, QVOrderTrackDetail(task, error), task, error);
        });
}

// Goes back to the reservation list if it is on the stack and otherwise to the root. Neither pop
// is animated, because callers push the next page right away.
void QVOrderPayViewController::popToOrderList() {
    auto router = JQRouter::instance();
    if (!router->popToViewControllerClass(objc::lookUpClass("QVReservationListViewController"), false))
        router->popToRootViewControllerAnimated(false);
}

void QVOrderPayViewController::showCustomError(const NSErrorPtr& error, const std::shared_ptr<NSURLSessionDataTask>& task) {
    QVOrderShowCustomError(view(), error, task, true);
}

// The new data replaces the earlier invoice as a whole and is not merged with it. Anything but a
// JSON object is ignored.
void QVOrderPayViewController::invoiceInfoUpdate(const std::any& info) {
    const auto* dict = std::any_cast<nlohmann::json>(&info);
    if (!dict || !dict->is_object()) return;
    invoiceSubmitDTO = *dict;
    generateCells();
}

// Takes the picked site and enables submitting again, which a 4031 may have turned off. An object
// of another class changes nothing, so the button then stays as it was. The order is not composed
// again.
void QVOrderPayViewController::finishedPickup(const id& pickup) {
    auto site = std::dynamic_pointer_cast<QVPickUpAdrressModel>(pickup);
    if (!site) return;
    selfView()->qvOnLineBtn()->setEnabled(true);
    selfPickUpSite = site->toJSON().dump();
    generateCells();
}

// Opens the address list with the present address and, if the stores share one, their province.
// The handler holds the page weakly, as the page may be gone when an address is picked.
void QVOrderPayViewController::didTapAddressCell(const id&, const id&) {
    std::weak_ptr<QVOrderPayViewController> weak = self_as<QVOrderPayViewController>();
    QVAddressRouteParams params;
    params["select"] = nlohmann::json(true);
    params["handler"] = QVAddressPickHandler([weak](const nlohmann::json& picked) {
        std::optional<std::string> addressId;
        // Only an integer id is taken, so 42 becomes "42". Otherwise the id stays unset and the
        // refresh falls back to the address from the route.
        if (picked.is_object() && picked.contains("shipAddressId") && picked["shipAddressId"].is_number_integer())
            addressId = std::to_string(picked["shipAddressId"].get<int64_t>());
        // Moves to the main queue because the refresh touches views.
        dispatch_async(dispatch_get_main_queue(), [weak, addressId] {
            if (auto self = weak.lock()) self->refreshStaticDataWithAddressId(addressId);
        });
    });
    if (batchModel && batchModel->userAddress && batchModel->userAddress->shipAddressId)
        params["id"] = nlohmann::json(*batchModel->userAddress->shipAddressId);
    if (provinceCode) params["provinceCode"] = nlohmann::json(*provinceCode);
    params["type"] = nlohmann::json(batchModel && batchModel->composeController ? batchModel->composeController->selectAddressFlag : 0);
    QVAddressPushURL("zuderezado://addressmanagement", std::move(params));
}

// An unset or unreadable site is passed on as an empty object, so the city page receives an object
// in every case.
void QVOrderPayViewController::didTapPickupCell(const id&, const id&) {
    nlohmann::json site = nlohmann::json::object();
    if (auto parsed = jsonObject(selfPickUpSite)) site = *parsed;
    JQRouter::instance()->pushViewControllerByUrl(QVOrderCityViewController::kURLPath, {{"pickupCity", site}});
}

// If the reply says that invoices are not enabled, a hint is shown and the page doesn't open.
// Otherwise the member's own earlier entry is preferred to the initial data from the reply, with
// "{}" when there is neither.
void QVOrderPayViewController::didTapInvoiceCell(const id&, const id&) {
    if (batchModel && batchModel->invoiceInitVO && !batchModel->invoiceInitVO->isInvoiceEnable()) {
        showToastWithText(view(), "您可至订单详情页，填写发票信息");
        return;
    }
    std::string text = "{}";
    if (invoiceSubmitDTO.is_object()) text = invoiceSubmitDTO.dump();
    else if (batchModel && batchModel->invoiceInitVO) text = batchModel->invoiceInitVO->toJSON().dump();
    QVOrderConfirmStatistics::recordEvent("click_composeorder_makeinvoice");
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://invoice", {{"invoiceIntiInfo", text}});
}

void QVOrderPayViewController::didTapPayViaCell(const id&, const id&) {
    if (!batchModel || !batchModel->payChannelList || batchModel->payChannelList->size() == 1) return;
    auto sheet = std::make_shared<QVOrderPayViaBottomSheetView>();
    sheet->setPayVia(payVia);
    sheet->setPayViaList(*batchModel->payChannelList);
    auto host = QVBottomActionSheetViewController::showsIn(self_as<QVOrderPayViewController>(), sheet);
    // The host owns the sheet as its content view, so the sheet refers back to it weakly; two
    // shared pointers would keep both alive.
    sheet->targetVC = host;
    std::weak_ptr<QVOrderPayViewController> weak = self_as<QVOrderPayViewController>();
    sheet->onSelectedHandler = [weak](const std::shared_ptr<QVOrderPayChannelModel>& channel) {
        auto self = weak.lock();
        if (!self) return;
        self->payVia = channel;
        self->generateCells();
    };
}

// Switches the delivery type without asking the server, since the reply already holds prices by
// type. The model is updated along with deliveryType because the delivery row is filled from the
// model and the other rows depend on deliveryType.
void QVOrderPayViewController::deliveryChanged(int64_t type) {
    if (!batchModel || type == batchModel->deliverMethod) return;
    batchModel->deliverMethod = type;
    deliveryType = type;
    generateCells();
    QVOrderConfirmStatistics::recordEvent("click_composeorder_deliverymethod", {{"type", type}});
}

void QVOrderPayViewController::open3rdPartyMap(const std::shared_ptr<QVOrderPayBatchStoreInfoModel>& store) {
    if (!store) return;
    std::weak_ptr<QVOrderPayViewController> weak = self_as<QVOrderPayViewController>();
    QVLBSServices::sharedServices()->open3rdPartyMapWithAlertWithLatitude(
        store->lat, store->lng, store->storeName, store->storeAddress, [weak](long status) {
            // Status 2 is the one result that needs a message, namely that no map app is
            // installed.
            if (status != 2) return;
            if (auto self = weak.lock()) showToastWithText(self->view(), "您尚未安装地图软件");
        });
}

std::shared_ptr<QVStaticTableCellData> QVOrderPayViewController::rowAt(long section, long index) const {
    return qvordercell::rowAt(staticDataList, section, index);
}

long QVOrderPayViewController::numberOfSectionsInTableView(UITableView*) { return static_cast<long>(staticDataList.size()); }

long QVOrderPayViewController::tableViewNumberOfRowsInSection(UITableView*, long section) {
    return qvordercell::rowCount(staticDataList, section);
}

// Fills a reused or new cell by sending it the selector named in the row data. An unknown
// position, a row without a class or an unregistered identifier gives a blank cell, as the table
// needs one in any case.
std::shared_ptr<UITableViewCell> QVOrderPayViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                           const NSIndexPath& indexPath) {
    auto data = rowAt(indexPath.section(), indexPath.row());
    if (!data || !data->cellClass()) return std::make_shared<UITableViewCell>();
    auto cell = tableView->dequeueReusableCellWithIdentifier(data->cellReuseIdentifier());
    if (!cell) return std::make_shared<UITableViewCell>();
    if (!data->cellCustomSEL().empty() && cell->respondsToSelector(data->cellCustomSEL())) {
        objc::send<LWStaticTableCellSig>(cell.get(), data->cellCustomSEL(), id(cell), data->model());
        // The invoice row holds its own copy of this flag, so the change reaches it with the next
        // generateCells.
        if (deliveryType == 1 || deliveryType == 2) exposedInvoice = true;
    }
    if (auto jq = std::dynamic_pointer_cast<JQTableViewCell>(cell)) jq->setCornerType(data->cornerType());
    // Set on every pass because cells are reused between rows.
    if (auto foot = std::dynamic_pointer_cast<QVOrderPayFootCell>(cell)) foot->delegate = self_as<QVOrderPayViewController>();
    if (auto delivery = std::dynamic_pointer_cast<QVOrderDeliveryCell>(cell)) {
        // The table owns the cell and this page owns the table, so a shared pointer in the
        // callback would close a cycle.
        std::weak_ptr<QVOrderPayViewController> weak = self_as<QVOrderPayViewController>();
        delivery->onChanged = [weak](int64_t type) {
            if (auto self = weak.lock()) self->deliveryChanged(type);
        };
    }
    return cell;
}

// A missing row and a height that is not positive both give 0, which is how the foot of a store
// without an address disappears.
CGFloat QVOrderPayViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    auto data = rowAt(indexPath.section(), indexPath.row());
    return data && data->cellHeight() > 0 ? data->cellHeight() : 0;
}

// The height comes from the section's first row; a section without one gets 10.
CGFloat QVOrderPayViewController::tableViewHeightForHeaderInSection(UITableView*, long section) {
    auto first = rowAt(section, 0);
    return first ? first->sectionHeaderHeight() : 10;
}

CGFloat QVOrderPayViewController::tableViewHeightForFooterInSection(UITableView*, long section) {
    return qvordercell::footerHeight(staticDataList, section);
}

std::shared_ptr<UIView> QVOrderPayViewController::tableViewViewForHeaderInSection(UITableView* tableView, long section) {
    return qvordercell::sectionBand(tableViewHeightForHeaderInSection(tableView, section));
}

std::shared_ptr<UIView> QVOrderPayViewController::tableViewViewForFooterInSection(UITableView* tableView, long section) {
    return qvordercell::sectionBand(tableViewHeightForFooterInSection(tableView, section));
}

// Returning nullopt refuses the selection, which covers a tap on a section that a rebuild has just
// removed.
std::optional<NSIndexPath> QVOrderPayViewController::tableViewWillSelectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    if (indexPath.section() >= static_cast<long>(staticDataList.size())) return std::nullopt;
    return indexPath;
}

// Sends the row's tap selector to this controller. Unlike the fill selector, which receives the
// model, the handler gets the whole row data as its second argument.
void QVOrderPayViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    auto data = rowAt(indexPath.section(), indexPath.row());
    if (!data || data->cellSelectSEL().empty() || !respondsToSelector(data->cellSelectSEL())) return;
    objc::send<LWStaticTableCellSig>(this, data->cellSelectSEL(), id(tableView->cellForRowAtIndexPath(indexPath)), id(data));
}
