/*
 * Runs the page that adds, edits or deletes one address. A route resets the shared model and picks
 * add or edit mode; viewDidLoad builds five rows over that model, and configureRows fills them
 * whichever of the two comes first. Saving pulls the rows' values into the model, checks them in
 * refusal and sends a request; deleting asks for confirmation first. Success calls the route's
 * handler with 1 for a save or 2 for a delete and leaves the page, while failure keeps it open.
 * The default row's position follows the height of the detail row above it.
 */
#include "QVAddressManager/Editor/QVAddressEditorViewController.h"
#include "QVAddressManager/QVAddressStatistics.h"

#include "Foundation/KVJSONReading.h"
#include "Foundation/NSString.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQAlertView.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVAddressManager/Model/QVAddressRequests.h"
#include "QVAddressManager/QVAddressStyle.h"
#include "QVAddressManager/Widgets/QVTextLength.h"
#include "QVNetworking/QVServerCodes.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(QVAddressEditorViewController);
LW_EXPORT_ROUTE(QVAddressEditorViewController);
JQ_EXPORT_URL_PATH(QVAddressEditorViewController);

namespace {

constexpr CGFloat kRowHeight = 55;
constexpr CGFloat kTopGap = 12;
// Together with the 22 added in detailContentHeightChanged this gives 55, the plain row height, so
// the detail row is not shrunk below the other rows.
constexpr CGFloat kMinDetailContent = 33;

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVAddressEditorViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Works before or after the view has loaded. Edit mode needs an address that parses and decodes;
// in any other case the model stays blank and the page adds a new address.
void QVAddressEditorViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    const std::any params = param ? param->params : std::any();
    // The rows share the model object, which may already be on screen when
    // the route arrives: its content is replaced, never the object.
    *model_ = QVAddressModel();
    // 0 adds an address and 1 edits one; the title and the delete button depend on it.
    action_ = 0;
    // The address is JSON text, passed either as a string or as a JSON value holding a string.
    // Other types leave the text empty and are treated like a missing address.
    if (auto value = QVAddressRouteValue(params, "address")) {
        std::string text;
        if (const auto* s = std::any_cast<std::string>(&*value)) text = *s;
        else if (const auto* j = std::any_cast<nlohmann::json>(&*value); j && j->is_string()) text = j->get<std::string>();
        if (!text.empty()) {
            const auto parsed = KVJSONParse(text);
            // Text that is not JSON is reported, while valid JSON that does not decode to an
            // address just leaves the page in add mode.
            if (!parsed.is_discarded()) {
                if (auto decoded = QVAddressModel::modelWithJSON(parsed)) {
                    *model_ = *decoded;
                    action_ = 1;
                }
            } else {
                Bugly::reportError(NSError::errorWithDomain("QVAddressEditor: address is not JSON", -1));
            }
        }
    }
    // A value of another type, or an empty handler, becomes a block that does nothing. Without the
    // key the block is left as it was, which is why callers test it before use.
    if (auto value = QVAddressRouteValue(params, "updatedHandler")) {
        if (const auto* handler = std::any_cast<QVAddressUpdatedHandler>(&*value); handler && *handler)
            updatedBlock_ = *handler;
        else
            updatedBlock_ = [](unsigned long) {};
    }
    setTitle(action_ == 1 ? "编辑地址" : "添加地址");
    if (action_ == 1) {
        deleteButton_ = std::make_shared<UIButton>();
        deleteButton_->setTitle("删除", UIControlStateNormal);
        deleteButton_->setTitleColor(QVAddressColor("7F7F7F"), UIControlStateNormal);
        deleteButton_->setTitleColor(QVAddressColor("7F7F7F"), UIControlStateHighlighted);
        deleteButton_->setFrame(CGRectMake(0, 0, 44, 44));
        // The button is kept by the page, so its action holds the page weakly to avoid a cycle.
        std::weak_ptr<QVAddressEditorViewController> weak = self_as<QVAddressEditorViewController>();
        deleteButton_->addActionForControlEvents(
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->deleteAddress();
            },
            UIControlEventTouchUpInside);
        navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(deleteButton_));
    }
    // Before the view has loaded there are no rows and this does nothing; viewDidLoad calls it
    // again.
    configureRows();
}

void QVAddressEditorViewController::configureRows() {
    std::weak_ptr<QVAddressEditorViewController> weak = self_as<QVAddressEditorViewController>();
    // The index in cells_ is the row type. Rows 0 to 3 form one card, rounded at the top of 0 and
    // the bottom of 3; row 4 is a card of its own, rounded at both ends.
    for (unsigned long type = 0; type < cells_.size(); ++type)
        cells_[type]->config(model_, type,
                             [weak](CGFloat height) {
                                 if (auto self = weak.lock()) self->detailContentHeightChanged(height);
                             },
                             view(), type == 0 || type == 4, type == 3 || type == 4);
}

void QVAddressEditorViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    contentView_ = std::make_shared<UIScrollView>(view()->bounds());
    contentView_->setBackgroundColor(QVAddressColor("F8F8F8"));
    contentView_->setAlwaysBounceVertical(true);
    // The inset lets the end of the content scroll clear of the bottom safe area.
    contentView_->setContentInset(UIEdgeInsetsMake(0, 0, QVAddressBottomSafeArea() + 10, 0));
    contentView_->setKeyboardDismissMode(UIScrollViewKeyboardDismissMode::OnDrag);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // Touches must still reach the fields and the switch beneath this page-wide tap.
    tap->setCancelsTouchesInView(false);
    std::weak_ptr<QVAddressEditorViewController> weak = self_as<QVAddressEditorViewController>();
    // The view that was hit may lie deep inside an input, so the search climbs its superviews
    // until it finds a text field or text view.
    tap->addActionBlock([weak](UIGestureRecognizer& r) {
        auto self = weak.lock();
        if (!self || r.state() != UIGestureRecognizerStateRecognized) return;
        // A tap that lands on an input starts editing there instead.
        for (auto v = self->contentView_->hitTest(r.locationInView(self->contentView_.get()), nullptr); v; v = v->superview())
            if (std::dynamic_pointer_cast<UITextField>(v) || std::dynamic_pointer_cast<UITextView>(v)) return;
        self->view()->endEditing(true);
    });
    contentView_->addGestureRecognizer(tap);
    view()->addSubview(contentView_);

    for (unsigned long type = 0; type <= 4; ++type) {
        auto cell = std::make_shared<QVAddressEditorTableViewCell>(UITableViewCellStyle::Default, "QVAddressEditorTableViewCell");
        // Starting positions with equal heights: row 3 is at 12 + 55 * 3 = 177 and row 4 at 232.
        // moveDefaultRow later adds the gap between the two cards.
        cell->setFrame(CGRectMake(0, kTopGap + kRowHeight * type, screenWidth, kRowHeight));
        contentView_->addSubview(cell);
        cells_.push_back(cell);
        if (type == 3) {
            detailCell_ = cell;
            // The detail row can change its own height during layout, so it reports back here to
            // have the default row moved.
            cell->setOnLayout([weak] {
                if (auto self = weak.lock()) self->moveDefaultRow();
            });
        }
        if (type == 4) defaultButtonCell_ = cell;
    }
    // Comes after the loop so that detailCell_ and defaultButtonCell_ are already set if filling a
    // row causes a height change.
    configureRows();

    saveButton_ = std::make_shared<QVBottomEdgeButton>();
    saveButton_->setTitle("保存", UIControlStateNormal);
    saveButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    saveButton_->titleLabel()->setFont(QVAddressFont("16_regular", 16));
    saveButton_->needBlockNextResponder = true;
    saveButton_->applyGoldWithRoundCornerStyle();
    saveButton_->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->saveAddress();
        },
        UIControlEventTouchUpInside);
    // Added to the page's view after the scroll view, so it lies above the rows and stays put
    // while they scroll.
    view()->addSubview(saveButton_);
    QVAddressStatistics::recordEvent("show_addresseditor_preservation");
}

// In a view 812 high with a bottom safe area of 34, the save button's top is at 812 - 15 - 34 - 44
// = 719.
void QVAddressEditorViewController::viewDidLayoutSubviews() {
    JQBaseController::viewDidLayoutSubviews();
    const CGRect bounds = view()->bounds();
    contentView_->setFrame(bounds);
    // 15 points above the bottom, lifted clear of the home-indicator area.
    saveButton_->setFrame(CGRectMake(15, bounds.size.height - 15 - QVAddressBottomSafeArea() - 44, bounds.size.width - 30, 44));
}

// Receives the content height of the detail text. Heights under 33 are ignored, and detailHeight_
// keeps the whole points above that: 50.6 gives 17. When the row is laid out it works out its
// height again from its text view, capped at 133, and calls moveDefaultRow through its layout
// block.
void QVAddressEditorViewController::detailContentHeightChanged(CGFloat height) {
    if (height < kMinDetailContent || !detailCell_) return;
    detailHeight_ = static_cast<int32_t>(height - kMinDetailContent);
    CGRect frame = detailCell_->frame();
    frame.size.height = height + 22;
    detailCell_->setFrame(frame);
    moveDefaultRow();
}

// With the detail row at 177 and 55 high, the default row goes to 177 + 55 + 12 = 244 and the
// content ends at 299. It can run before both rows exist, and then does nothing.
void QVAddressEditorViewController::moveDefaultRow() {
    if (!detailCell_ || !defaultButtonCell_) return;
    defaultButtonCell_->setFrame(
        CGRectMake(0, CGRectGetMaxY(detailCell_->frame()) + kTopGap, UIScreen::mainScreen()->bounds().size.width, kRowHeight));
    contentView_->setContentSize(CGSizeMake(contentView_->bounds().size.width, CGRectGetMaxY(defaultButtonCell_->frame())));
}

// Answers the message for the first check that fails, in the order of the rows, or nullopt when
// the address may be sent. It reads only the model, so the rows must have been written back first.
std::optional<std::string> QVAddressEditorViewController::refusal() const {
    if (!model_->isNameSet() || model_->name().empty()) return "请填写收货人姓名";
    const std::string mobile = model_->mobile();
    // Its length only: the row offers the number pad and cuts at 11, and the
    // server judges the digits.
    if (NSStringLength(mobile) != 11) return "手机号格式有误，请重新输入";
    // Only the province is required here; a missing city, district or town does not stop the save.
    if (!model_->provinceId || model_->provinceId->empty()) return "请选择省市区县";
    // Tested before isAddressValid so that an empty address gets its own message rather than the
    // one about illegal characters.
    if (model_->address().empty()) return "请输入详细地址";
    if (!model_->isAddressValid()) return "地址包含非法字符！";
    return std::nullopt;
}

// The order matters: collect the rows, shorten the address, check, and only then show loading. A
// refusal therefore returns with no loading view to remove and no request started.
void QVAddressEditorViewController::saveAddress() {
    for (const auto& cell : cells_) cell->updateModelValueForSave();
    // An address longer than the server keeps (an older record) is cut
    // between whole characters, and the member sees what is sent.
    if (NSStringLength(model_->address()) > kMaxDetailLength) {
        model_->setAddress(QVTextCutToLength(model_->address(), kMaxDetailLength));
        if (detailCell_) detailCell_->valueView()->setInputText(model_->address());
    }
    if (auto message = refusal()) {
        showToastWithText(view(), *message);
        return;
    }
    jq_showLoading(view());
    auto request = std::make_shared<QVAddressSaveRequest>();
    auto user = QVUserManager::currentUser();
    // The user id is nullopt when nobody is signed in.
    request->fillFromModel(*model_, user ? user->userId() : std::nullopt);
    std::weak_ptr<QVAddressEditorViewController> weak = self_as<QVAddressEditorViewController>();
    // The answer may come after the page is gone; then neither the handler nor the router is
    // called. Otherwise the handler runs before the page is popped, and the save event is recorded
    // only on success.
    request->startWithSuccess(
        [weak](const auto&, const auto&, const std::any&) {
            auto self = weak.lock();
            if (!self) return;
            jq_hideLoading(self->view());
            if (self->updatedBlock_) self->updatedBlock_(1);
            JQRouter::instance()->popViewControllerAnimated(true);
            QVAddressStatistics::recordEvent("click_addresseditor_preservation");
        },
        [weak](const auto&, const NSErrorPtr& error) {
            if (auto self = weak.lock()) self->requestFailed(error);
        });
}

// Shared by save and delete. The page stays open with its values, so the member can try again.
void QVAddressEditorViewController::requestFailed(const NSErrorPtr& error) {
    jq_hideLoading(view());
    // With this code the error's domain carries the text to show; other errors are reported
    // without a toast.
    if (error && error->code == kQVNetShowMessageCode) showToastWithText(view(), error->domain);
    Bugly::reportError(error);
}

// Nothing is sent until the alert is confirmed; the cancel button has no block. The id comes from
// the model at the moment of confirmation.
void QVAddressEditorViewController::deleteAddress() {
    std::weak_ptr<QVAddressEditorViewController> weak = self_as<QVAddressEditorViewController>();
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("是否确定删除该地址信息"), std::string("返回"), nullptr, std::string("确定"), [weak](auto&&...) {
            auto self = weak.lock();
            if (!self) return;
            jq_showLoading(self->view());
            auto request = std::make_shared<QVAddressDeleteRequest>();
            request->shipAddressId = self->model_->shipAddressId;
            request->startWithSuccess(
                [weak](const auto&, const auto&, const std::any&) {
                    auto self = weak.lock();
                    if (!self) return;
                    jq_hideLoading(self->view());
                    // 2 tells the handler that the address was deleted, as opposed to 1 for saved.
                    if (self->updatedBlock_) self->updatedBlock_(2);
                    JQRouter::instance()->popViewControllerAnimated(true);
                },
                [weak](const auto&, const NSErrorPtr& error) {
                    if (auto self = weak.lock()) self->requestFailed(error);
                });
        });
    alert->show();
}
