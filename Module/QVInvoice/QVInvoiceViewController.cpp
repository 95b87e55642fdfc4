/*
 * Runs the invoice form, from the route's JSON text to the posted invoice. The text is split into
 * an ordinary and a tax dictionary, and the rows are built from one of them for the kind in
 * submitType_: 0 personal, 1 company, 2 tax. Finished edits go back into that dictionary, and a
 * choice rebuilds all rows from it, so the dictionaries and not the cells hold the form's state.
 * Submitting checks the dictionary, asks for confirmation and posts it; on success the updated
 * opening data goes to the registered service and the page closes. The route and the view's
 * loading may come in either order.
 */
#include "QVInvoice/QVInvoiceViewController.h"

#include <algorithm>
#include <limits>

#include "JQFoundation/JQLayout.h"
#include "JQFoundation/NSString+JQUtil.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQAlertView.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "JQFoundation/JQJSONField.h"
#include "QVFoundation/NSDictionary+QVSafeValue.h"
#include "QVFoundation/NSString+QVTools.h"
#include "QVInvoice/QVInvoiceRequests.h"
#include "QVInvoice/QVInvoiceServiceProtocol.h"
#include "QVInvoice/QVInvoiceStatistics.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVRequestError.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVInvoiceViewController);
LW_EXPORT_ROUTE(QVInvoiceViewController);
JQ_EXPORT_URL_PATH(QVInvoiceViewController);

namespace {
// Both texts are button titles and also what invoiceCellClicked compares a tapped title with, so
// the two uses must share these constants.
constexpr const char* kOrdinary = "普通发票";
constexpr const char* kSpecial = "增值税专用发票";
constexpr const char* kContentNotice = "依据国税局开票法规，订单开具纸质普通发票，开票内容为明细";
constexpr const char* kTaxNumberNotice =
    "据国税总局规定：购买方为企业的，索取增值税普通发票时，应向销售方提供纳税人识别号或统一社会信用代码；"
    "销售方为其开具增值税普通发票时，应在“购买方纳税人识别号”栏填写购买方的纳税人识别号或统一社会信用代码。"
    "不符合规定的发票，不得作为税收凭证。纳税人识别号有两种方式获取：①联系公司财务咨询开票信息；"
    "②登录全国组织代码管理中心查询：https://www.cods.org.cn";
constexpr const char* kTaxTip = "开具增值税发票，确保开票信息需与贵司税务登记信息一致，避免因开票信息给贵公司带来损失";
// Server answers carry the brand's four-digit codes; anything else (an HTTP
// status, a negative client code) is a transport failure.
constexpr long kFirstServerCode = 1000;

// Gives "" for a null dictionary, a missing key or a value that is not a string; a number such as
// 12 reads as empty too.
std::string valueOf(const nlohmann::json* dict, const std::string& key) {
    if (!dict || !dict->is_object()) return "";
    auto it = dict->find(key);
    return it != dict->end() && it->is_string() ? it->get<std::string>() : "";
}

bool present(const std::optional<nlohmann::json>& dict, const char* key) {
    return dict && !valueOf(&*dict, key).empty();
}
}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVInvoiceViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// ------------------------------------------------------------ route

void QVInvoiceViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    // Stays empty when there is no param, when the params are not JSON, or when the key is missing
    // or not a string. The pointer form of any_cast gives null on another type instead of
    // throwing.
    std::string text;
    if (param)
        if (const auto* params = std::any_cast<nlohmann::json>(&param->params))
            if (auto it = params->find("invoiceIntiInfo"); params->is_object() && it != params->end() && it->is_string())
                text = it->get<std::string>();
    readInvoiceIntiInfo(text);
    // Tells viewDidLoad that the order is known, so the show events can carry its id.
    routeReceived_ = true;
    // The router may hand the route over after the view has loaded: the
    // form is built again from it then.
    if (isViewLoaded()) {
        buildFormOfSubmitType();
        recordShowEvents();
    }
}

// A kind other than 0 or 1 opens the tax form, and finishForm then sets submitType_ to 2, so an
// odd value such as 7 does not last.
void QVInvoiceViewController::buildFormOfSubmitType() {
    if (submitType_ == 0) buildPersonalForm();
    else if (submitType_ == 1) buildCompanyForm();
    else buildTaxForm();
}

void QVInvoiceViewController::recordShowEvents() {
    // Once per controller, even if a second route rebuilds the form.
    if (showRecorded_) return;
    showRecorded_ = true;
    QVInvoiceStatistics::recordEvent("show_invoice_title", orderParameters());
    QVInvoiceStatistics::recordEvent("show_invoice_submit", orderParameters());
}

// Sets every value taken from the route afresh, so a second route leaves nothing of the first
// behind. Text that is empty or does not hold an object counts as an empty dictionary.
void QVInvoiceViewController::readInvoiceIntiInfo(const std::string& text) {
    const std::optional<nlohmann::json> info = text.empty() ? std::nullopt : json2Dic(text);
    const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& dict = info && info->is_object() ? *info : empty;
    // The whole dictionary is kept, including keys this form does not use, because it is handed
    // back as the reply after a successful submit.
    invoiceInit_ = dict;
    // Limited to the 32-bit range before the cast, so a huge number cannot wrap round to a valid
    // kind.
    submitType_ = static_cast<int32_t>(std::clamp<int64_t>(jqfield::integer(dict, "submitType"),
                                                           std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
    orderId_ = 0;
    orderIdRefused_ = false;
    // A missing or null id means there is no order yet, and so does 0. Only an integer from 0 to
    // INT64_MAX is taken: "12", 1.5 and -3 set orderIdRefused_, which blocks submitting. The
    // unsigned test comes first because such a value may not fit the signed type it is read into.
    if (auto it = dict.find("orderId"); it != dict.end() && !it->is_null()) {
        if (it->is_number_integer() && !(it->is_number_unsigned() && it->get<uint64_t>() > INT64_MAX) &&
            it->get<int64_t>() >= 0)
            orderId_ = it->get<int64_t>();
        else
            orderIdRefused_ = true;  // text, fraction, negative: not an order this form can file against
    }
    editEnable_ = jqfield::boolean(dict, "editEnable");
    emailEnable_ = jqfield::boolean(dict, "emailEnable");
    const auto* normal = qv_safeDictValueForkey(dict, "normalInvoiceVO");
    // Copied, because the pointer leads into the dictionary parsed here, which ends with this
    // call.
    normalJsonDict_ = normal ? std::optional<nlohmann::json>(*normal) : std::nullopt;
    const auto* tax = qv_safeDictValueForkey(dict, "addTaxInvoiceVO");
    // Whether this has a value also decides if the ordinary forms offer the tax invoice.
    taxJsonDict_ = tax ? std::optional<nlohmann::json>(*tax) : std::nullopt;
}

// Null without an order, so such events carry no id.
nlohmann::json QVInvoiceViewController::orderParameters() const {
    return orderId_ != 0 ? nlohmann::json{{"orderid", orderId_}} : nlohmann::json(nullptr);
}

// ------------------------------------------------------------ view

const std::shared_ptr<UITableView>& QVInvoiceViewController::tableView() {
    // Made on first use, when shared_from_this already works; in the constructor it would not.
    if (!tableView_) {
        const CGRect screen = UIScreen::mainScreen()->bounds();
        const CGFloat top = JQNavigationBarHeight();
        // Starts below the navigation bar and takes the rest: with a screen 667 high and a bar of
        // 64 the table is 603 high.
        tableView_ = std::make_shared<UITableView>(CGRectMake(0, top, screen.size.width, screen.size.height - top),
                                                   UITableViewStyle::Plain);
        tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        tableView_->setBackgroundColor(JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->background2())
                                           .value_or(UIColor::whiteColor()));
        auto self = std::dynamic_pointer_cast<QVInvoiceViewController>(shared_from_this());
        tableView_->setDataSource(self);
        tableView_->setDelegate(self);
    }
    return tableView_;
}

void QVInvoiceViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("发票信息");
    jq_applyWhiteBgBlackTitleStyle(*this);
    view()->addSubview(tableView());
    // Builds from what is known so far; if the route comes later, receiveRoute builds again.
    buildFormOfSubmitType();
    submitButton_ = jq_addRightItemWithTitle(*this, "提交");
    // Weak, since the controller keeps the button and the button keeps this action; a strong
    // pointer would hold both in a cycle.
    std::weak_ptr<QVInvoiceViewController> weak = std::dynamic_pointer_cast<QVInvoiceViewController>(shared_from_this());
    submitButton_->addActionForControlEvents([weak](UIControl&) { if (auto s = weak.lock()) s->submitClicked(); },
                                             UIControlEventTouchUpInside);
    // Without a route the events wait for receiveRoute, which records them once it has read the
    // order.
    if (routeReceived_) recordShowEvents();
}

// ------------------------------------------------------------ forms

void QVInvoiceViewController::addChooseRow(const std::string& title, const std::string& first, const std::string& second,
                                           int32_t index) {
    // An empty `second` gives a row with one button; index is 1 or 2.
    auto row = std::make_shared<QVInvoiceChooseModel>();
    row->title = title;
    row->title1 = first;
    row->title2 = second;
    row->chooseIndex = index;
    cellDataList_.push_back(row);
}

void QVInvoiceViewController::addEditRow(const nlohmann::json* dict, const std::string& title, const std::string& key,
                                         const std::string& placeholder, bool needFlag) {
    // The key works both ways: the starting text is read from the dictionary under it, and the
    // finished edit is written back under it.
    auto row = std::make_shared<QVInvoiceEditerModel>();
    row->title = title;
    row->key = key;
    row->placeHolder = placeholder;
    row->text = valueOf(dict, key);
    row->needFlag = needFlag;
    cellDataList_.push_back(row);
}

void QVInvoiceViewController::addShowRow(const nlohmann::json* dict, const std::string& title, const std::string& key,
                                         bool needFlag) {
    auto row = std::make_shared<QVInvoiceModel>();
    row->title = title;
    // A copy taken when the row is built; a later change in the dictionary shows only after the
    // form is built again.
    row->content = valueOf(dict, key);
    row->needFlag = needFlag;
    cellDataList_.push_back(row);
}

void QVInvoiceViewController::addGap() { cellDataList_.push_back(std::make_shared<QVInvoiceLineModel>()); }

// Last step of each build. submitType_ from here on decides which dictionary takes edits and gets
// submitted. The member is tested directly, because calling tableView() would create the table.
void QVInvoiceViewController::finishForm(int32_t kind) {
    submitType_ = kind;
    if (tableView_) tableView_->reloadData();
}

// Starts from an empty list and copies the values into the rows, so the dictionary pointer is
// needed only while building.
void QVInvoiceViewController::buildPersonalForm() {
    cellDataList_.clear();
    const nlohmann::json* dict = normalJsonDict_ ? &*normalJsonDict_ : nullptr;
    // The empty second title hides the tax choice when the route brought no tax dictionary.
    addChooseRow("发票类型", kOrdinary, taxJsonDict_ ? kSpecial : "", 1);
    addGap();
    addChooseRow("*发票抬头", "个人", "单位", 1);
    // The name can be typed only if the route allows it; otherwise the same value is shown as
    // plain text.
    if (editEnable_) addEditRow(dict, "", "realName", "请输入个人或者姓名");
    else addShowRow(dict, "", "realName", false);
    addShowRow(dict, "发票内容", "content", true);
    addShowRow(dict, "发票金额", "price", false);
    addGap();
    addEditRow(dict, "收票人手机", "mobile", "请输入手机号");
    if (emailEnable_) addEditRow(dict, "收票邮箱", "email", "请输入收票电子邮箱");
    finishForm(0);
}

// Reads the same dictionary as the personal form, so a mobile number or email stored under one is
// still there after switching to the other.
void QVInvoiceViewController::buildCompanyForm() {
    cellDataList_.clear();
    const nlohmann::json* dict = normalJsonDict_ ? &*normalJsonDict_ : nullptr;
    addChooseRow("发票类型", kOrdinary, taxJsonDict_ ? kSpecial : "", 1);
    addGap();
    // Index 2 marks the second title as chosen, to match the form being built.
    addChooseRow("*发票抬头", "个人", "单位", 2);
    addEditRow(dict, "", "title", "请输单位名称");
    addEditRow(dict, "*纳税人识别号", "taxNumber", "或统一社会信用代码", true);
    addShowRow(dict, "发票内容", "content", true);
    addShowRow(dict, "发票金额", "price", false);
    addGap();
    addEditRow(dict, "收票人手机", "mobile", "请输入手机号");
    if (emailEnable_) addEditRow(dict, "收票邮箱", "email", "请输入收票电子邮箱");
    finishForm(1);
}

void QVInvoiceViewController::buildTaxForm() {
    cellDataList_.clear();
    const nlohmann::json* dict = taxJsonDict_ ? &*taxJsonDict_ : nullptr;
    addChooseRow("发票类型", kOrdinary, kSpecial, 2);
    addGap();
    // The only button is number 1 and already selected, so its taps are ignored; otherwise its
    // text would lead invoiceCellClicked to the company form.
    addChooseRow("*发票抬头", "单位", "", 1);
    addEditRow(dict, "", "title", "请输单位名称");
    addEditRow(dict, "*纳税人识别号", "taxNumber", "或统一社会信用代码", true);
    addEditRow(dict, "*注册地址", "registeredAddress", "请确保与贵司税务登记征信信息一致");
    addEditRow(dict, "*注册电话", "registeredMobile", "请确保与贵司税务登记征信信息一致");
    addEditRow(dict, "*开户银行", "depositBank", "请输入开户银行");
    addEditRow(dict, "*银行账户", "bankAccount", "请输入银行账户");
    addShowRow(dict, "发票内容", "content", true);
    addShowRow(dict, "发票金额", "price", false);
    auto tip = std::make_shared<QVInvoiceTipsModel>();
    // The text must be in place before getCellHeight measures it.
    tip->content = kTaxTip;
    tip->getCellHeight();
    cellDataList_.push_back(tip);
    addGap();
    addEditRow(dict, "收票人手机", "mobile", "请输入手机号");
    if (emailEnable_) addEditRow(dict, "收票邮箱", "email", "请输入收票电子邮箱");
    finishForm(2);
}

// ------------------------------------------------------------ cell reports

void QVInvoiceViewController::invoiceCellClicked(const nlohmann::json& info) {
    if (!info.is_object()) return;
    // A choice rebuilds the form and ends here, so "chooseTitle" is never stored as an invoice
    // field.
    if (auto it = info.find("chooseTitle"); it != info.end()) {
        const std::string text = it->is_string() ? it->get<std::string>() : "";
        nlohmann::json parameters = {{"name", text}};
        if (orderId_ != 0) parameters["orderid"] = orderId_;
        QVInvoiceStatistics::recordEvent("click_invoice_title", parameters);
        // The tapped text alone decides. Both the ordinary invoice type and the personal title
        // fall to the last branch, so going back from the tax form to an ordinary invoice opens
        // the personal form.
        if (text == kSpecial) buildTaxForm();
        else if (text == "单位") buildCompanyForm();
        else buildPersonalForm();
        return;
    }
    // A reference, so the edit lands in the member itself. The dictionary is the one the visible
    // rows were built from.
    auto& dict = submitType_ == 2 ? taxJsonDict_ : normalJsonDict_;
    if (!dict) return;
    for (auto it = info.begin(); it != info.end(); ++it) (*dict)[it.key()] = it.value();
}

void QVInvoiceViewController::invoiceIconClicked(const std::string& title) {
    // Only the content row and the taxpayer number rows show an icon, so any title other than the
    // first means the taxpayer number.
    auto alert = JQAlertView::initWithNoticeInfoEnterTitle(std::string(title == "发票内容" ? kContentNotice : kTaxNumberNotice),
                                                           std::string("确定"));
    alert->show();
}

// ------------------------------------------------------------ submitting

std::optional<std::string> QVInvoiceViewController::firstFailingCheck() const {
    // Returns the message for the first value missing, in the order the rows appear, or nullopt
    // when the form may be sent. It reads the dictionaries, so an edit still open in a field must
    // have ended first.
    if (submitType_ == 0 || submitType_ == 1) {
        if (submitType_ == 0 && !present(normalJsonDict_, "realName")) return "请输入发票抬头";
        if (submitType_ == 1 && !present(normalJsonDict_, "title")) return "请输入发票抬头";
        if (submitType_ == 1 && !present(normalJsonDict_, "taxNumber")) return "请输入纳税人识别号";
        if (!present(normalJsonDict_, "mobile")) return "请输入手机号";
        if (emailEnable_) {
            if (!present(normalJsonDict_, "email")) return "请输入电子发票邮箱";
            // The check above has shown that the dictionary exists, so it can be dereferenced
            // here.
            if (!validateEmail(valueOf(&*normalJsonDict_, "email"))) return "邮箱格式不正确";
        }
        return std::nullopt;
    }
    // In row order, so the message names the topmost gap: with title and depositBank both empty,
    // the title is asked for.
    const std::pair<const char*, const char*> checks[] = {
        {"title", "请输入发票抬头"},          {"taxNumber", "请输入纳税人识别号"}, {"registeredAddress", "请输入注册地址"},
        {"registeredMobile", "请输入注册手机号"}, {"depositBank", "请输入开户银行"},  {"bankAccount", "请输入银行账户"},
    };
    for (const auto& [key, message] : checks)
        if (!present(taxJsonDict_, key)) return std::string(message);
    if (emailEnable_ && !present(taxJsonDict_, "email")) return "请输入电子发票邮箱";
    return std::nullopt;
}

void QVInvoiceViewController::submitClicked() {
    // Must come first: it ends the open edit, which writes the text into the dictionary. Without
    // it the checks and the request would miss what was typed last.
    view()->endEditing(true);
    if (submitting_) return;
    // Recorded before the checks, so attempts that fail them count as well.
    QVInvoiceStatistics::recordEvent("click_invoice_submit", orderParameters());
    if (orderIdRefused_) {
        showToastWithText(view(), kBadOrderMessage);
        return;
    }
    if (auto message = firstFailingCheck()) {
        showToastWithText(view(), *message);
        return;
    }
    // The alert may outlive the page; the weak pointer then makes its button do nothing.
    std::weak_ptr<QVInvoiceViewController> weak = std::dynamic_pointer_cast<QVInvoiceViewController>(shared_from_this());
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("请确认发票信息是否正确"), std::string("返回"), nullptr, std::string("确定"), [weak](JQAlertView&) {
            if (auto s = weak.lock()) s->sendInvoice();
        });
    alert->show();
}

void QVInvoiceViewController::sendInvoice() {
    // Tested again, because the confirmation comes later than the checks in submitClicked and
    // either flag may have changed by then.
    if (submitting_ || orderIdRefused_) return;
    // With an order the invoice is filed against it; without one it is saved for the order still
    // to be made.
    const bool toOrder = orderId_ != 0;
    std::shared_ptr<QVInoviceSaveRequest> request =
        toOrder ? std::make_shared<QVInoviceSubmitRequest>() : std::make_shared<QVInoviceSaveRequest>();
    auto& dict = submitType_ == 2 ? taxJsonDict_ : normalJsonDict_;
    // The two fields set next encode the kind: personal is type 0 with titleType 0, company type 0
    // with titleType 1, and tax 1 for both.
    if (!dict) dict = nlohmann::json::object();
    (*dict)["type"] = submitType_ == 2 ? 1 : 0;
    (*dict)["titleType"] = submitType_ == 2 ? 1 : submitType_;
    if (toOrder) (*dict)["orderId"] = orderId_;
    request->info = *dict;
    // The reply is updated before sending, so the success handler passes on the same values as
    // were posted.
    invoiceInit_[submitType_ == 2 ? "addTaxInvoiceVO" : "normalInvoiceVO"] = *dict;
    invoiceInit_["submitType"] = submitType_;
    // Set before the request starts and cleared by both handlers, so a second tap sends nothing
    // while a failed attempt can be repeated.
    submitting_ = true;
    std::weak_ptr<QVInvoiceViewController> weak = std::dynamic_pointer_cast<QVInvoiceViewController>(shared_from_this());
    request->startWithSuccess(
        [weak](const auto&, const auto&, const std::any&) {
            auto s = weak.lock();
            // If the page is gone, the service gets no answer and no page is popped.
            if (!s) return;
            s->submitting_ = false;
            id service = QVMediator::sharedInstance()->serviceForProtocol(std::string(kQVInvoiceServiceProtocol));
            // Answering is optional: without a service that has this method the page still closes.
            if (service && service->respondsToSelector(kQVInvoiceInfoUpdateSelector)) {
                try {
                    objc::send<QVInvoiceInfoUpdateSignature>(service, kQVInvoiceInfoUpdateSelector,
                                                             std::any(s->invoiceInit_));
                } catch (const objc::NSException&) {
                    // A service whose method takes something else answers nothing.
                }
            }
            // After the answer, so the opener has the new invoice data before its page comes back.
            JQRouter::instance()->popViewControllerAnimated(true);
        },
        [weak, toOrder](const auto&, const NSErrorPtr& error) {
            auto s = weak.lock();
            if (!s) return;
            s->submitting_ = false;
            const std::string message = QVErrorMessage(error);
            // Only a server's own message is shown. Code 2001 with a text shows that text; 404, a
            // null error or an empty message shows the general transport text.
            const bool fromServer = error && error->code >= kFirstServerCode && !message.empty();
            showToastWithText(s->view(), fromServer ? message : kTransportFailureMessage);
            // Reports the error's own message, even when the toast showed the general one.
            Bugly::reportError(NSError::errorWithDomain((toOrder ? "发票submit , " : "发票save , ") + message, 4044));
        });
}

// ------------------------------------------------------------ table

long QVInvoiceViewController::tableViewNumberOfRowsInSection(UITableView*, long) {
    return static_cast<long>(cellDataList_.size());
}

CGFloat QVInvoiceViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    const long row = indexPath.row();
    // A row outside the list gets no height here and a plain cell in
    // tableViewCellForRowAtIndexPath, so neither reads past the end.
    if (row < 0 || row >= static_cast<long>(cellDataList_.size())) return 0;
    return cellDataList_[row]->cellHegiht;
}

std::shared_ptr<UITableViewCell> QVInvoiceViewController::tableViewCellForRowAtIndexPath(UITableView* table,
                                                                                        const NSIndexPath& indexPath) {
    const long row = indexPath.row();
    if (row < 0 || row >= static_cast<long>(cellDataList_.size()))
        return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "UITableViewCell");
    const auto& model = cellDataList_[row];
    auto self = std::dynamic_pointer_cast<QVInvoiceCellDelegate>(shared_from_this());
    std::shared_ptr<QVBaseInvoiceCell> cell;
    bool delegated = true;
    // Each name asked for must equal the default reuseIdentifier of the cell made in its place;
    // otherwise cells would not be found again for reuse.
    switch (model->cellType) {
        case 1:
            cell = table->dequeueReusableCell<QVInVoiceShowNameCell>("QVInVoiceShowNameCell");
            if (!cell) cell = std::make_shared<QVInVoiceShowNameCell>();
            break;
        case 2:
            cell = table->dequeueReusableCell<QVInvoiceButtonChooseCell>("QVInvoiceButtonChooseCell");
            if (!cell) cell = std::make_shared<QVInvoiceButtonChooseCell>();
            break;
        case 3:
            cell = table->dequeueReusableCell<QVInvoiceEditCell>("QVInvoiceEditCell");
            if (!cell) cell = std::make_shared<QVInvoiceEditCell>();
            break;
        case 4:
            cell = table->dequeueReusableCell<QVInvoiceTipsCell>("QVInvoiceTipsCell");
            if (!cell) cell = std::make_shared<QVInvoiceTipsCell>();
            // A tip row has nothing to tap or edit, so it needs no delegate.
            delegated = false;
            break;
        // Takes the gap rows (99) and any type not listed, and returns early because the band has
        // nothing to bind.
        default:
            cell = table->dequeueReusableCell<QVInvoiceLineCell>("QVInvoiceLineCell");
            if (!cell) cell = std::make_shared<QVInvoiceLineCell>();
            return cell;
    }
    if (delegated) cell->setDelegate(self);
    // Needed for reused cells too, which still hold the texts of the row they showed before.
    cell->bind(model);
    return cell;
}

// Ends the edit before its cell can scroll away and be reused for another row, so the text is
// stored under the right key.
void QVInvoiceViewController::scrollViewWillBeginDragging(UIScrollView*) { view()->endEditing(true); }
