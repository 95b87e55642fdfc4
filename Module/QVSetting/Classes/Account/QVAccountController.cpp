/*
 * Shows the account screen as a table with one section per entry of itemModels, each holding a
 * single row. The entries are plain dictionaries, and their keys decide the header height, the
 * layout, the arrow and what a tap does, so a new row mostly means a new entry. A tap on the
 * cancellation row leads from the warning to the request, and its answer ends in a logout or a
 * failure alert.
 */
#include "QVSetting/Classes/Account/QVAccountController.h"

#include "QVSetting/Classes/Common/QVSettingGroupedTable.h"
#include <cfloat>

#include "Graphics/UIFont.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQAlertView.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVNetworking/QVRequestError.h"
#include "QVNetworking/QVServerCodes.h"
#include "QVUser/QVUserManager.h"
#include "QVUser/QVUserUnregistRequest.h"
#include "UIKit/KVLayout.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

OBJC_REGISTER(QVAccountController);
LW_EXPORT_ROUTE(QVAccountController);
JQ_EXPORT_URL_PATH(QVAccountController);

namespace {

using C = JQStyleConfiguration;

// Accepts a boolean or a non-zero number, since the entries write their flags as 1; a missing key
// or another type counts as false.
bool flag(const nlohmann::json& item, const char* key) {
    auto it = item.find(key);
    if (it == item.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    return it->is_number() && it->get<double>() != 0;
}

// A missing or non-string value gives an empty string, which callers use as "nothing to show" or
// "nowhere to go".
std::string text(const nlohmann::json& item, const char* key) {
    auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::shared_ptr<UILabel> semiboldLabel(NSTextAlignment alignment) {
    auto label = std::make_shared<UILabel>();
    label->setTextAlignment(alignment);
    label->setTextColor(UIColor_colorWithString("333333"));
    label->setFont(UIFont::systemFontOfSizeWeight(16, UIFontWeightSemibold));
    return label;
}

}  // namespace

QVAccountController::~QVAccountController() {
    // This line in the log shows that the screen was released; a callback holding it strongly
    // would delay that.
    QVLogger::logWithLevel(2, __FILE__, __LINE__, "QVSetting", "QVAccountController dealloc");
}

std::shared_ptr<LWControllerRouterConfig> QVAccountController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVAccountController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("账号管理");
    view()->setBackgroundColor(JQStylePaletteColor(&C::background2));
    // The first call to tableView() creates the table, so this line also sets up the screen's
    // content.
    tableView()->setUserInteractionEnabled(true);
}

const std::vector<nlohmann::json>& QVAccountController::itemModels() {
    // The list is built once per screen, so the mobile is the one known at first access and a
    // later change does not appear here.
    if (itemModels_) return *itemModels_;
    const std::string findIdentity = QVNetConfig::sharedInstance()->getH5Host() + "/qv/findIdentity";
    itemModels_ = std::vector<nlohmann::json>{
        {{"title", "手机"}, {"subtitle", QVUserManager::currentUser()->mobile().value_or("")}},
        {{"title", "找回身份"},
         {"jumpUrl", "zuderezado://webview?url=" + urlEncode(findIdentity)},
         {"hasRightArrow", 1}},
        {{"title", "注销账户"}, {"isCancel", 1}},
    };
    return *itemModels_;
}

const std::shared_ptr<JQTableView>& QVAccountController::tableView() {
    if (tableView_) return tableView_;
    auto self = self_as<QVAccountController>();
    tableView_ = QVSettingGroupedTable(view(), self, self);
    tableView_->setRowHeight(60);
    tableView_->registerClassForCellReuseIdentifier<UITableViewCell>("UITableViewCell");
    return tableView_;
}

long QVAccountController::numberOfSectionsInTableView(UITableView*) { return static_cast<long>(itemModels().size()); }

CGFloat QVAccountController::tableViewHeightForHeaderInSection(UITableView*, long section) {
    const auto& items = itemModels();
    // The cancellation row is set apart by a taller gap: the three sections get headers of 12, 12
    // and 42.
    if (section >= 0 && section < static_cast<long>(items.size()) && flag(items[size_t(section)], "isCancel")) return 42;
    return 12;
}

// The smallest positive normal double instead of 0, which a grouped table in UIKit takes as a
// request for its default height.
CGFloat QVAccountController::tableViewHeightForFooterInSection(UITableView*, long) { return DBL_MIN; }

std::shared_ptr<UIView> QVAccountController::tableViewViewForHeaderInSection(UITableView* tableView, long) {
    return QVSettingSectionHeader(tableView);
}

std::shared_ptr<UITableViewCell> QVAccountController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                     const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifierForIndexPath("UITableViewCell", indexPath);
    const auto& content = cell->contentView();
    content->setBackgroundColor(JQStylePaletteColor(&C::white));
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);

    // Cells are reused, so the subviews are looked up by tag and created only when absent; adding
    // them each time would stack labels.
    auto title = std::dynamic_pointer_cast<UILabel>(content->viewWithTag(kTitleTag));
    if (!title) {
        title = semiboldLabel(NSTextAlignmentCenter);
        title->setTag(kTitleTag);
        content->addSubview(title);
    }
    auto arrow = QVSettingRowArrow(content, kArrowTag);
    auto value = std::dynamic_pointer_cast<UILabel>(content->viewWithTag(kValueTag));
    if (!value) {
        value = semiboldLabel(NSTextAlignmentLeft);
        value->setTag(kValueTag);
        content->addSubview(value);
        // The value label's constraints are the same for every row and are made once, when the
        // label is. The arrow must exist by then, as the right edge is tied to it.
        KVLayout::make(value, [&](KVConstraintMaker& m) {
            m.centerY.equalTo(content);
            m.left.equalTo(content).offset(82);
            m.right.lessThanOrEqualTo(KVLayout::left(arrow)).offset(-5);
            m.height.equalTo(24);
        });
    }

    const auto& items = itemModels();
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(items.size())) return cell;
    const auto& item = items[static_cast<size_t>(indexPath.section())];
    const bool isCancel = flag(item, "isCancel");
    // The title's constraints depend on the row, so they are replaced on each pass; a reused cell
    // could otherwise keep the centred layout of the cancellation row beside the left-aligned one.
    KVLayout::remake(title, [&](KVConstraintMaker& m) {
        if (isCancel) {
            m.center.equalTo(content);
        } else {
            m.centerY.equalTo(content);
            m.left.equalTo(content).offset(20);
            m.height.equalTo(24);
        }
    });
    // Text and arrow are set for every row, even when empty or hidden, so nothing remains from the
    // row the cell showed before.
    title->setText(text(item, "title"));
    value->setText(text(item, "subtitle"));
    arrow->setHidden(!flag(item, "hasRightArrow"));
    return cell;
}

void QVAccountController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, false);
    const auto& items = itemModels();
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(items.size())) return;
    // A copy, so the entry does not depend on the controller's list while the alert or the router
    // runs.
    const nlohmann::json item = items[static_cast<size_t>(indexPath.section())];
    // The cancellation entry has no "jumpUrl", so nothing is pushed after the warning. The mobile
    // entry has neither key, and a tap on it only deselects.
    if (flag(item, "isCancel")) cancel();
    const std::string jumpUrl = text(item, "jumpUrl");
    if (!jumpUrl.empty()) JQRouter::instance()->pushViewControllerByUrl(jumpUrl);
}

void QVAccountController::cancel() {
    // The alert holds the screen weakly, so confirming after the screen has gone sends no request.
    std::weak_ptr<QVAccountController> weakSelf = self_as<QVAccountController>();
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        kCancelWarning, "取消", [](JQAlertView&) {}, "继续注销", [weakSelf](JQAlertView&) {
            if (auto self = weakSelf.lock()) self->requestToCancel();
        });
    alert->show();
}

void QVAccountController::requestToCancel() {
    auto request = std::make_shared<QVUserUnregistRequest>();
    jq_showLoading(view());
    std::weak_ptr<QVAccountController> weakSelf = self_as<QVAccountController>();
    request->startWithSuccess(
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>& envelope,
                   const std::any&) {
            auto self = weakSelf.lock();
            if (self) jq_hideLoading(self->view());
            // Arriving here only means that an answer came; the envelope's code decides. A missing
            // envelope or another code shows kCancelFailed.
            if (envelope && envelope->code() == kQVNetSuccessCode) {
                if (self) showToastWithText(self->view(), "注销成功");
                // The account is gone on the server: the device forgets the
                // member whether or not the screen is still there.
                QVUserManager::logout();
            } else if (self) {
                self->processCancelFailureWithErrorMessage(kCancelFailed);
            }
        },
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            auto self = weakSelf.lock();
            // After a failure there is only the loading view to hide and an alert to show, so a
            // screen that has gone needs nothing.
            if (!self) return;
            jq_hideLoading(self->view());
            const std::string message = QVErrorMessage(error);
            self->processCancelFailureWithErrorMessage(message.empty() ? std::string(kCancelFailed) : message);
        });
}

void QVAccountController::processCancelFailureWithErrorMessage(const std::string& message) {
    // The absent cancel title leaves "确定" as the only button, and the empty callbacks mean that
    // pressing it starts nothing further here.
    auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string(), message, std::nullopt, {}, "确定", {});
    alert->show();
}
