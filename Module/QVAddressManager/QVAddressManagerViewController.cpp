/*
 * Drives the address book from route to result. receiveRoute turns the parameters into a mode, a
 * handler and list settings; tableView() builds the list from them on first use, and installList
 * shows and loads it. The list reads those settings only while being made, so a later route has to
 * replace it. The pick is reported from the destructor, which is why the closures here hold the
 * screen and the list weakly.
 */
#include "QVAddressManager/QVAddressManagerViewController.h"

#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVAddressManager/Editor/QVAddressEditorViewController.h"
#include "QVAddressManager/QVAddressStyle.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(QVAddressManagerViewController);
LW_EXPORT_ROUTE(QVAddressManagerViewController);
JQ_EXPORT_URL_PATH(QVAddressManagerViewController);

namespace {

// A JSON or typed value as the screen reads it: a number's truth, or the
// text "true".
bool selectValue(const std::any& value) {
    // any_cast matches the exact stored type, so an int64_t or a string literal falls through to
    // false. The text "1" is false here too.
    if (const auto* b = std::any_cast<bool>(&value)) return *b;
    if (const auto* i = std::any_cast<int>(&value)) return *i != 0;
    if (const auto* s = std::any_cast<std::string>(&value)) return *s == "true";
    if (const auto* j = std::any_cast<nlohmann::json>(&value)) {
        if (j->is_boolean()) return j->get<bool>();
        if (j->is_number()) return j->get<double>() != 0;
        if (j->is_string()) return j->get<std::string>() == "true";
    }
    return false;
}

// Numeric text is not converted: "12" gives nullopt, 12 gives 12.0.
std::optional<double> numberValue(const std::any& value) {
    if (const auto* i = std::any_cast<int>(&value)) return *i;
    if (const auto* l = std::any_cast<int64_t>(&value)) return static_cast<double>(*l);
    if (const auto* d = std::any_cast<double>(&value)) return *d;
    if (const auto* j = std::any_cast<nlohmann::json>(&value); j && j->is_number()) return j->get<double>();
    return std::nullopt;
}

std::optional<std::string> textValue(const std::any& value) {
    if (const auto* s = std::any_cast<std::string>(&value)) return *s;
    if (const auto* j = std::any_cast<nlohmann::json>(&value); j && j->is_string()) return j->get<std::string>();
    return std::nullopt;
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVAddressManagerViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Reporting here covers every way of leaving the screen with a single call. The field is read
// directly because tableView() would build a list just to find nothing picked.
QVAddressManagerViewController::~QVAddressManagerViewController() {
    if (!handler_) return;
    auto picked = tableView_ ? tableView_->pickedModel() : nullptr;
    handler_(picked ? picked->toJSONObject() : nlohmann::json::object());
}

const std::shared_ptr<QVAddressTableView>& QVAddressManagerViewController::tableView() {
    if (!tableView_) {
        tableView_ = QVAddressTableView::initWithType(displayMode_ != 0 ? 1 : 0);
        if (provinceCode_) tableView_->setProvinceCode(provinceCode_);
        if (listType_) tableView_->setType(*listType_);
        if (selectId_) tableView_->selectId(*selectId_);
    }
    return tableView_;
}

void QVAddressManagerViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    const std::any params = param ? param->params : std::any();
    // Without a dictionary the screen keeps its initial manage mode and has no handler to call.
    if (!QVAddressRouteParamsAreDictionary(params)) {
        setTitle("收货地址");
        return;
    }
    const auto select = QVAddressRouteValue(params, "select");
    displayMode_ = select && selectValue(*select) ? 1 : 0;
    setTitle(displayMode_ == 1 ? "选择收货地址" : "收货地址");
    if (displayMode_ == 1) {
        // The id to preselect is read only when a handler came along. A handler of another type,
        // or an empty one, becomes a closure that does nothing.
        if (auto handler = QVAddressRouteValue(params, "handler")) {
            if (const auto* block = std::any_cast<QVAddressPickHandler>(&*handler); block && *block)
                handler_ = *block;
            else
                handler_ = [](const nlohmann::json&) {};
            if (auto id = QVAddressRouteValue(params, "id"))
                if (auto number = numberValue(*id)) selectId_ = static_cast<int32_t>(*number);
        }
    }
    if (auto code = QVAddressRouteValue(params, "provinceCode"))
        if (auto text = textValue(*code)) provinceCode_ = text;
    if (auto type = QVAddressRouteValue(params, "type"))
        if (auto number = numberValue(*type)) listType_ = static_cast<int64_t>(*number);
    // The router may have shown the screen before handing over the route:
    // the list is then made again for the mode the route asks for.
    const bool listDiffers = tableView_ && (tableView_->tableViewType() != (displayMode_ != 0 ? 1u : 0u) ||
                                            provinceCode_ || listType_ || selectId_);
    // Before the view is loaded there is nothing to replace on screen, and viewDidLoad installs
    // the list. Afterwards, a list made for manage mode (type 0) meeting a route with select true
    // (type 1) is rebuilt, and so is one whose mode matches once a province, type or id is set.
    // The reset must come before installList, or tableView() would return the old list.
    if (isViewLoaded() && listDiffers) {
        if (tableView_) tableView_->removeFromSuperview();
        tableView_.reset();
        installList();
    }
}

void QVAddressManagerViewController::installList() {
    // The screen owns the list and the list keeps this closure; a strong capture would form a
    // cycle, and the destructor that reports the pick would never run.
    std::weak_ptr<QVAddressManagerViewController> weak = self_as<QVAddressManagerViewController>();
    tableView()->setOnSelected([weak] {
        if (auto self = weak.lock()) lw_back(self);
    });
    // Index 0 keeps the list beneath the button, also when it is reinstalled after the button was
    // added.
    view()->insertSubviewAtIndex(tableView(), 0);
    // A new list gets its frame only in viewDidLayoutSubviews, so a layout pass is requested.
    view()->setNeedsLayout();
    tableView()->refresh();
}

void QVAddressManagerViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    view()->setBackgroundColor(QVAddressColor("F8F8F8"));
    std::weak_ptr<QVAddressManagerViewController> weak = self_as<QVAddressManagerViewController>();
    createButton_ = std::make_shared<QVBottomEdgeButton>();
    createButton_->setTitle("+添加地址", UIControlStateNormal);
    createButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    createButton_->titleLabel()->setFont(QVAddressFont("16_regular", 16));
    createButton_->applyGoldWithRoundCornerStyle();
    createButton_->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->addAddress();
        },
        UIControlEventTouchUpInside);
    view()->addSubview(createButton_);
    installList();
}

void QVAddressManagerViewController::viewDidLayoutSubviews() {
    JQBaseController::viewDidLayoutSubviews();
    const CGRect bounds = view()->bounds();
    CGFloat top = 0;
    if (auto nav = navigationController(); nav && !nav->isNavigationBarHidden())
        top = CGRectGetMaxY(nav->navigationBar()->frame());
    // The list runs to the bottom edge, behind the button. With a height of 812 and a bottom safe
    // area of 34, the button starts at 812 - 34 - 15 - 44 = 719.
    tableView()->setFrame(CGRectMake(0, top, bounds.size.width, bounds.size.height - top));
    createButton_->setFrame(CGRectMake(15, bounds.size.height - QVAddressBottomSafeArea() - 15 - 44, bounds.size.width - 30, 44));
}

void QVAddressManagerViewController::addAddress() {
    // The editor may answer after this list has been replaced or released; the result is then
    // ignored.
    std::weak_ptr<QVAddressTableView> list = tableView();
    QVAddressRouteParams params;
    params["updatedHandler"] = QVAddressUpdatedHandler([list](unsigned long result) {
        auto table = list.lock();
        if (!table) return;
        // A deletion (2) tells the list first and then reloads it, a save (1) only reloads, and 0
        // does neither.
        if (result == 2) table->onDelete();
        if (result == 1 || result == 2) table->refresh();
    });
    QVAddressPushURL(QVAddressEditorViewController::kURLPath, std::move(params));
}
