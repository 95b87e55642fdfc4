/*
 * Feeds the view model's rows to a grouped table and keeps them current through two asynchronous
 * calls, one that checks all the rows and one that requests the tapped row. Both show a loading
 * view first, pass a block that holds the controller weakly, and on the answer hide the loading
 * view and reload the whole table. The view model and the table are built on first use. The
 * controller must be owned by a shared_ptr before its view loads, since shared_from_this is needed
 * from then on.
 */
#include "QVSystemAuth/Classes/QVSystemAuthController.h"

#include <limits>

#include "Foundation/NSNotificationCenter.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVLog/QVLogger.h"
#include "QVSystemAuth/Classes/QVSystemAuthCell.h"
#include "UIKit/KVLayout.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UITableViewHeaderFooterView.h"

OBJC_REGISTER(QVSystemAuthController);
LW_EXPORT_ROUTE(QVSystemAuthController);
JQ_EXPORT_URL_PATH(QVSystemAuthController);

namespace {

// Marks the label inside a header's content view, so that a reused header can be recognised as
// already filled.
constexpr long kHeaderLabelTag = 9999;
const char* const kBackground = "F8F8F8";

std::shared_ptr<UILabel> headerLabel() {
    auto label = std::make_shared<UILabel>();
    label->setTag(kHeaderLabelTag);
    // The text holds one line break, so it needs two lines; the UIKit default of one would cut off
    // the second.
    label->setNumberOfLines(2);
    NSParagraphStyle paragraph;
    paragraph.lineSpacing = 3;
    NSAttributes attributes;
    attributes.font = UIFont::systemFontOfSizeWeight(12, UIFontWeightRegular);
    attributes.foregroundColor = UIColor_colorWithHexString("7F7F7F", 1);
    attributes.paragraphStyle = paragraph;
    label->setAttributedText(
        NSAttributedString("为了向您提供更好的用户体验\n我们会在特定场景下向您申请以下手机系统权限", attributes));
    return label;
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVSystemAuthController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(urlPath());
}

// A block observer stays registered until its token is removed. The token is null if the view was
// never loaded.
QVSystemAuthController::~QVSystemAuthController() {
    if (activeObserver_) NSNotificationCenter::defaultCenter()->removeObserver(activeObserver_);
}

const std::shared_ptr<QVSystemAuthViewModel>& QVSystemAuthController::viewModel() {
    if (!viewModel_) viewModel_ = std::make_shared<QVSystemAuthViewModel>();
    return viewModel_;
}

const std::shared_ptr<JQTableView>& QVSystemAuthController::tableView() {
    if (!tableView_) {
        tableView_ = std::make_shared<JQTableView>(CGRectZero, UITableViewStyle::Grouped);
        tableView_->setBackgroundColor(UIColor_colorWithHexString(kBackground, 1));
        // The delegate method tableViewHeightForRowAtIndexPath returns the same 77 and takes
        // precedence in UIKit, so a new height has to go into both places.
        tableView_->setRowHeight(77);
        // Lets the last row scroll clear of the bottom safe area with 10 points to spare: a safe
        // area of 34 gives an inset of 44.
        tableView_->setContentInset(UIEdgeInsetsMake(0, 0, JQSafeAreaBottomHeight() + 10, 0));
        tableView_->registerClassForHeaderFooterViewReuseIdentifier<UITableViewHeaderFooterView>(
            "UITableViewHeaderFooterView");
        tableView_->registerClassForCellReuseIdentifier<QVSystemAuthCell>("QVSystemAuthCell");
        auto self = std::static_pointer_cast<QVSystemAuthController>(shared_from_this());
        tableView_->setDataSource(self);
        tableView_->setDelegate(self);
    }
    return tableView_;
}

void QVSystemAuthController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("系统权限管理");
    view()->setBackgroundColor(UIColor_colorWithHexString(kBackground, 1));
    // The call to tableView() also creates the table, which the layout below relies on when it
    // uses tableView_ directly.
    view()->addSubview(tableView());
    UIView* root = view().get();
    KVLayout::make(tableView_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::top(root)).offset(JQNavigationBarHeight());
        m.left.equalTo(KVLayout::left(root));
        m.right.equalTo(KVLayout::right(root));
        m.bottom.equalTo(KVLayout::bottom(root));
    });

    checkAuth();

    // Back from the system settings: the member may have changed any row.
    std::weak_ptr<QVSystemAuthController> weakSelf =
        std::static_pointer_cast<QVSystemAuthController>(shared_from_this());
    // The notification center keeps this block until the destructor removes it. A strong capture
    // would keep the controller alive, and that destructor would never run.
    activeObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidBecomeActiveNotification, nullptr, nullptr, [weakSelf](const NSNotification&) {
            if (auto self = weakSelf.lock()) self->checkAuth();
        });
}

// Without a navigation controller the loading view goes on the screen's own view.
std::shared_ptr<UIView> QVSystemAuthController::loadingHost() {
    auto nav = navigationController();
    return nav ? nav->view() : view();
}

void QVSystemAuthController::checkAuth() {
    // Shown before the query starts, because the rows may answer at once and the hiding in the
    // block must come after the showing.
    if (auto host = loadingHost()) jq_showLoading(host);
    std::weak_ptr<QVSystemAuthController> weakSelf =
        std::static_pointer_cast<QVSystemAuthController>(shared_from_this());
    viewModel()->checkAuthWithCallBack([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto host = self->loadingHost()) jq_hideLoading(host);
        self->tableView()->reloadData();
    });
}

long QVSystemAuthController::tableViewNumberOfRowsInSection(UITableView*, long) {
    return static_cast<long>(viewModel()->itemViewModels.size());
}

std::shared_ptr<UITableViewCell> QVSystemAuthController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                        const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCell<QVSystemAuthCell>("QVSystemAuthCell");
    if (!cell) cell = std::make_shared<QVSystemAuthCell>(UITableViewCellStyle::Default, "QVSystemAuthCell");
    const auto& items = viewModel()->itemViewModels;
    // The row is tested for a negative value before the cast, since -1 as size_t would be a huge
    // index. A row outside the list still returns a cell, but no view model is set on it.
    if (indexPath.row() >= 0 && static_cast<size_t>(indexPath.row()) < items.size())
        cell->setViewModel(items[static_cast<size_t>(indexPath.row())]);
    return cell;
}

CGFloat QVSystemAuthController::tableViewHeightForFooterInSection(UITableView*, long) {
    // The table takes 0 as "the default height"; the smallest positive one shows nothing.
    return std::numeric_limits<double>::min();
}

std::shared_ptr<UIView> QVSystemAuthController::tableViewViewForHeaderInSection(UITableView* tableView, long) {
    auto header = tableView->dequeueReusableHeaderFooterViewWithIdentifier("UITableViewHeaderFooterView");
    if (!header) header = std::make_shared<UITableViewHeaderFooterView>("UITableViewHeaderFooterView");
    header->contentView()->setBackgroundColor(UIColor_colorWithHexString(kBackground, 1));
    // A header from the reuse queue still carries its label; adding one without this test would
    // stack a new label at each reuse.
    if (!header->contentView()->viewWithTag(kHeaderLabelTag)) {
        auto label = headerLabel();
        header->contentView()->addSubview(label);
        KVLayout::make(label, [&](KVConstraintMaker& m) {
            m.centerY.equalToSuperview();
            m.left.equalToSuperview().offset(15);
            // The label keeps its natural width and is held back only at the right edge.
            m.right.lessThanOrEqualToSuperview();
        });
    }
    return header;
}

void QVSystemAuthController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    // Comes before the range check, so the highlight goes away even when the tap leads to nothing.
    tableView->deselectRowAtIndexPath(indexPath, false);
    const auto& items = viewModel()->itemViewModels;
    if (indexPath.row() < 0 || static_cast<size_t>(indexPath.row()) >= items.size()) return;
    if (auto host = loadingHost()) jq_showLoading(host);
    std::weak_ptr<QVSystemAuthController> weakSelf =
        std::static_pointer_cast<QVSystemAuthController>(shared_from_this());
    // The block runs after the row has been requested and checked again, so the reload reads the
    // new status and text.
    items[static_cast<size_t>(indexPath.row())]->requestWithCallBack([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto host = self->loadingHost()) jq_hideLoading(host);
        self->tableView()->reloadData();
    });
}
