/*
 * Shows one item pool as a grouped table, from routed parameters to taps and show events. Type and
 * pool key are stored first, a view model is then built for the key, and its sections feed the
 * data source methods, which read viewModel_ afresh at each call. A load ends in one of two
 * states, table with pull header or error view. Frames, insets and the cart badge depend on type_
 * as it stands when the views are built, so it has to be set before the view loads; a later change
 * does not move them.
 */
#include "QVMall/Classes/CategoryMall/Controller/QVMallCategoryController.h"

#include <cmath>
#include <limits>

#include "Dispatch/Dispatch.h"
#include "Graphics/UIFont.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVLog/QVLogger.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallCategoryCells.h"
#include "QVMall/Classes/QVMallFeedback.h"
#include "QVMall/Classes/QVMallStatistics.h"

OBJC_REGISTER(QVMallCategoryController);
LW_EXPORT_ROUTE(QVMallCategoryController);
JQ_EXPORT_URL_PATH(QVMallCategoryController);

namespace {

// The least positive height the table accepts: a row or header that takes no room.
constexpr CGFloat kMinimalHeight = std::numeric_limits<double>::min();
// Taken off both sides of the table, so a 375-point view gives a 345-point table, and cell heights
// are worked out from that smaller width.
constexpr CGFloat kSideInset = 15;
// Excludes the bottom safe area, which the frame calculations add separately.
constexpr CGFloat kTabBarHeight = 49;

// A routed "type": any whole number in the unsigned range, however the
// caller's JSON holds it (unsigned, signed or a floating 1.0); a fraction, a
// negative or non-finite value, and anything not a number give 0.
unsigned long routedType(const nlohmann::json& value) {
    // The unsigned test has to come first: is_number_integer is also true for unsigned values, and
    // one above the int64_t range, such as 2^63, would come out negative there and be turned into
    // 0.
    if (value.is_number_unsigned()) return value.get<unsigned long>();
    if (value.is_number_integer()) {
        const auto n = value.get<int64_t>();
        // Without the sign test, -1 would wrap to the largest unsigned value.
        return n >= 0 ? static_cast<unsigned long>(n) : 0;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^64 itself is past the range; every double below it converts exactly.
        constexpr double kLimit = 18446744073709551616.0;
        // The range tests stand before the cast because converting a double outside the target's
        // range is undefined. 1.0 passes as 1, while 1.5 differs from its truncation 1 and gives
        // 0.
        if (!std::isfinite(d) || d < 0 || d >= kLimit || std::trunc(d) != d) return 0;
        return static_cast<unsigned long>(d);
    }
    return 0;
}

}  // namespace

QVMallCategoryController::~QVMallCategoryController() { QVLog(2, "QVMall", "QVMallCategoryController dealloc"); }

std::shared_ptr<LWControllerRouterConfig> QVMallCategoryController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Needs the controller to be owned by a shared_ptr already, so it cannot be used in the
// constructor or the destructor.
std::shared_ptr<QVMallCategoryController> QVMallCategoryController::self() {
    return std::dynamic_pointer_cast<QVMallCategoryController>(shared_from_this());
}

void QVMallCategoryController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    // The pointer form of any_cast gives null instead of throwing when the parameters hold another
    // type, so such a route falls through to the defaults below.
    const nlohmann::json* params = param ? std::any_cast<nlohmann::json>(&param->params) : nullptr;
    // Both values start afresh, so a route without parameters gives type 0 and pool "0" and keeps
    // nothing from an earlier one.
    type_ = 0;
    std::optional<std::string> key;
    if (params && params->is_object()) {
        // A query-string value is text, so a routed "type" is 0 unless a caller passed a number.
        if (auto it = params->find("type"); it != params->end()) type_ = routedType(*it);
        if (auto it = params->find("itemPoolSourceKey"); it != params->end() && it->is_string())
            key = it->get<std::string>();
    }
    // A missing key is passed on as an empty string, which the setter turns into "0".
    setItemPoolSourceKey(key.value_or(""));
}

void QVMallCategoryController::setItemPoolSourceKey(const std::optional<std::string>& key) {
    // Until the first call the member is an empty optional, and a load started then hands that to
    // the view model as it is.
    itemPoolSourceKey_ = key && !key->empty() ? *key : std::string("0");
}

// ------------------------------------------------------------ building

void QVMallCategoryController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    configInitialView();
    // The router hands the route's parameters over after the screen has
    // loaded: the first load waits for them (one turn of the main queue), so
    // it asks for the routed pool and not for pool "0" first.
    std::weak_ptr<QVMallCategoryController> weak = self();
    // The weak pointer lets a page that was closed before this turn go away without starting a
    // request.
    dispatch_async(dispatch_get_main_queue(), [weak] {
        if (auto s = weak.lock()) s->configInitialData();
    });
}

void QVMallCategoryController::viewWillAppear(bool animated) {
    JQBaseController::viewWillAppear(animated);
    // The badge exists only on the routed screen. Asking again here picks up a count that changed
    // while another page, such as the cart, was in front.
    if (shopCartView_) shopCartView_->updateCount();
}

void QVMallCategoryController::configInitialView() {
    view()->setBackgroundColor(UIColor::whiteColor());
    // Called for its side effect: the first call builds the table and adds it to the view. The
    // error view follows, so it lies above the table.
    tableView();
    errorView()->setHidden(true);
    if (isInTabBar()) return;
    setTitle(kTitle);
    // Without a navigation controller no badge is made and shopCartView_ stays null, which
    // viewWillAppear checks for.
    if (auto nav = navigationController()) {
        const auto& bar = nav->navigationBar();
        shopCartView_ = QVMallShopCartView::create();
        const CGRect b = bar->bounds();
        // In a bar of 375 × 44 the button lands at x = 375 - 15 - 27 = 333 and y = 44 - 8.5 - 27 =
        // 8.5.
        shopCartView_->setFrame(CGRectMake(b.size.width - 15 - QVMallShopCartView::kSide,
                                           b.size.height - 8.5 - QVMallShopCartView::kSide, QVMallShopCartView::kSide,
                                           QVMallShopCartView::kSide));
        bar->addSubview(shopCartView_);
    }
}

// Builds the table on first use and afterwards returns the same one, so the frame, the
// registrations and the pull header are set up once.
const std::shared_ptr<JQTableView>& QVMallCategoryController::tableView() {
    if (!tableView_) {
        const CGRect b = view()->bounds();
        const CGFloat top = isInTabBar() ? 0 : JQNavigationBarHeight();
        const CGFloat bottom = isInTabBar() ? JQSafeAreaBottomHeight() + kTabBarHeight : 0;
        // With a view height of 812 and a bottom safe area of 34, the tab page gets 812 - 0 - (34
        // + 49) = 729, while the routed page loses just the navigation bar height at the top.
        tableView_ = std::make_shared<JQTableView>(
            CGRectMake(kSideInset, top, b.size.width - 2 * kSideInset, b.size.height - top - bottom),
            UITableViewStyle::Grouped);
        tableView_->setBackgroundColor(UIColor::whiteColor());
        // The tab page's frame already ends above the safe area, so 10 is enough there. The routed
        // table reaches the bottom of the view and needs the safe area added for its last row to
        // scroll clear.
        tableView_->setContentInset(
            UIEdgeInsetsMake(0, 0, isInTabBar() ? 10 : JQSafeAreaBottomHeight() + 10, 0));
        tableView_->setDataSource(self());
        tableView_->setDelegate(self());
        tableView_->registerClassForHeaderFooterViewReuseIdentifier<UITableViewHeaderFooterView>(
            "UITableViewHeaderFooterView");
        // These identifiers have to match the strings chosen in tableViewCellForRowAtIndexPath.
        tableView_->registerClassForCellReuseIdentifier<QVMallCategoryBannerCell>("QVMallCategoryBannerCell");
        tableView_->registerClassForCellReuseIdentifier<QVMallCategoryCommonCell>("QVMallCategoryCommonCell");
        tableView_->registerClassForCellReuseIdentifier<QVMallCategoryBaseCell>("QVMallCategoryBaseCell");
        view()->addSubview(tableView_);
        header()->attachToScrollView(tableView_);
    }
    return tableView_;
}

const std::shared_ptr<QVRefreshView>& QVMallCategoryController::header() {
    if (!header_) {
        std::weak_ptr<QVMallCategoryController> weak = self();
        // The controller owns the header and the header keeps this block, so a strong pointer here
        // would keep both alive in a cycle.
        header_ = QVRefreshView::headerWithRefreshingBlock([weak] {
            if (auto s = weak.lock()) s->configDataAfterHeaderRefresh();
        });
        header_->lastUpdatedTimeLabel()->setHidden(true);
        header_->stateLabel()->setTextColor(UIColor_colorWithHexString("7F7F7F", 1));
        header_->stateLabel()->setFont(UIFont::systemFontOfSize(13));
        header_->setTitleForState("下拉刷新", QVRefreshStateIdle);
        header_->setTitleForState("释放刷新", QVRefreshStatePulling);
        header_->setTitleForState("正在刷新", QVRefreshStateRefreshing);
        // Stays hidden until configNormalView, so there is no pull to refresh before a load has
        // brought sections.
        header_->setHidden(true);
    }
    return header_;
}

const std::shared_ptr<JQErrorView>& QVMallCategoryController::errorView() {
    if (!errorView_) {
        std::weak_ptr<QVMallCategoryController> weak = self();
        const CGRect b = view()->bounds();
        // Covers the same height as the table but the full width, without the side insets.
        const CGRect frame = isInTabBar()
                                 ? CGRectMake(0, 0, b.size.width, b.size.height - kTabBarHeight - JQSafeAreaBottomHeight())
                                 : CGRectMake(0, JQNavigationBarHeight(), b.size.width, b.size.height - JQNavigationBarHeight());
        // Retry goes through configData and so shows the loading overlay. The weak pointer avoids
        // a cycle through the view this controller owns.
        errorView_ = QVMallMakeErrorView(frame, [weak] {
            if (auto s = weak.lock()) s->configData();
        });
        view()->addSubview(errorView_);
    }
    return errorView_;
}

// ------------------------------------------------------------ loading

void QVMallCategoryController::configInitialData() {
    // A view model set beforehand is used as it is. If its sections are empty, the page shows the
    // error view, whose retry then makes a real request.
    if (viewModel_) {
        // Handed over by the mall with its first answer: nothing to ask.
        configSomeViewsWhenFirstSucceededButDataEmpty();
        tableView()->reloadData();
        return;
    }
    configData();
}

void QVMallCategoryController::configData() {
    // From here the data source reads the new model, although the table is reloaded only when an
    // answer succeeds. The range checks in the table methods cover queries for old rows in
    // between.
    viewModel_ = std::make_shared<QVMallCategoryViewModel>(itemPoolSourceKey_);
    // Closes a running pull, as the overlay now stands for the loading.
    if (header()->isRefreshing()) header()->endRefreshing();
    jq_showLoading(view());
    std::weak_ptr<QVMallCategoryController> weak = self();
    viewModel_->requestDataWithCallBack([weak](bool success, const std::optional<std::string>& message) {
        auto s = weak.lock();
        if (!s) return;
        // Taken away before the result is looked at, so that neither outcome leaves the overlay
        // up.
        jq_hideLoading(s->view());
        if (success) {
            // Success means that an answer came, not that it holds sections, so the choice between
            // table and error view is made there.
            s->configSomeViewsWhenFirstSucceededButDataEmpty();
            s->tableView()->reloadData();
        } else {
            s->configErrorView();
        }
        QVMallToastWhenOffline(s->view(), message);
    });
}

void QVMallCategoryController::configDataAfterHeaderRefresh() {
    // The pull header is the sign of progress here, so there is no overlay; it is closed in the
    // callback after either outcome. A failed refresh also covers the earlier rows, since their
    // model has been replaced.
    viewModel_ = std::make_shared<QVMallCategoryViewModel>(itemPoolSourceKey_);
    std::weak_ptr<QVMallCategoryController> weak = self();
    viewModel_->requestDataWithCallBack([weak](bool success, const std::optional<std::string>& message) {
        auto s = weak.lock();
        if (!s) return;
        if (success) {
            s->configSomeViewsWhenFirstSucceededButDataEmpty();
            s->tableView()->reloadData();
        } else {
            s->configErrorView();
        }
        s->header()->endRefreshing();
        QVMallToastWhenOffline(s->view(), message);
    });
}

void QVMallCategoryController::configSomeViewsWhenFirstSucceededButDataEmpty() {
    // A missing view model counts as empty and leads to the error view too.
    if (viewModel_ && !viewModel_->sectionViewModels().empty())
        configNormalView();
    else
        configErrorView();
}

void QVMallCategoryController::configNormalView() {
    errorView()->setHidden(true);
    header()->setHidden(false);
}

void QVMallCategoryController::configErrorView() {
    errorView()->setHidden(false);
    // Views added after the error view would otherwise cover it and its retry button.
    view()->bringSubviewToFront(errorView());
    header()->setHidden(true);
}

// ------------------------------------------------------------ the table

QVMallCategoryCellModelPtr QVMallCategoryController::cellModelAt(const NSIndexPath& indexPath) const {
    // Null stands for both no model and an index outside the current sections. Callers turn it
    // into a plain base cell of minimal height.
    if (!viewModel_) return nullptr;
    const auto& sections = viewModel_->sectionViewModels();
    if (indexPath.section() < 0 || static_cast<size_t>(indexPath.section()) >= sections.size()) return nullptr;
    const auto& cells = sections[indexPath.section()]->cellModels;
    if (indexPath.row() < 0 || static_cast<size_t>(indexPath.row()) >= cells.size()) return nullptr;
    return cells[indexPath.row()];
}

long QVMallCategoryController::numberOfSectionsInTableView(UITableView*) {
    return viewModel_ ? static_cast<long>(viewModel_->sectionViewModels().size()) : 0;
}

long QVMallCategoryController::tableViewNumberOfRowsInSection(UITableView*, long section) {
    if (!viewModel_ || section < 0 || static_cast<size_t>(section) >= viewModel_->sectionViewModels().size()) return 0;
    return static_cast<long>(viewModel_->sectionViewModels()[section]->cellModels.size());
}

std::shared_ptr<UITableViewCell> QVMallCategoryController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                          const NSIndexPath& indexPath) {
    // Casting a null model gives null as well, so an unknown row keeps the base identifier.
    auto model = cellModelAt(indexPath);
    std::string identifier = "QVMallCategoryBaseCell";
    if (std::dynamic_pointer_cast<QVMallCategoryBannerCellModel>(model))
        identifier = "QVMallCategoryBannerCell";
    else if (std::dynamic_pointer_cast<QVMallCategoryCommonCellModel>(model))
        identifier = "QVMallCategoryCommonCell";
    auto cell = std::dynamic_pointer_cast<QVMallCategoryBaseCell>(tableView->dequeueReusableCellWithIdentifier(identifier));
    // Covers a dequeue that returns nothing or a cell of another class.
    if (!cell) cell = std::make_shared<QVMallCategoryBaseCell>(UITableViewCellStyle::Default, identifier);
    cell->setViewModel(model);

    // The cell can outlive a load, so it holds the model weakly and a tap on a row whose model is
    // gone does nothing. Cells are reused, so the callback and its row number are replaced each
    // time a row is set up.
    std::weak_ptr<QVMallCategoryCellModel> weakModel = model;
    const long row = indexPath.row();
    cell->setTapCallBack([weakModel, row] {
        auto m = weakModel.lock();
        if (!m) return;
        // A missing or empty link opens nothing, yet a product's click is still recorded below. A
        // banner tap records no event.
        if (auto url = m->processedJumpUrl(); url && !url->empty()) JQRouter::instance()->pushViewControllerByUrl(*url);
        if (std::dynamic_pointer_cast<QVMallCategoryCommonCellModel>(m))
            QVMallStatistics::recordEvent("click_categorymall_onlineproducts",
                                          {{"itemid", m->id().value_or("")}, {"sequen", row + 1}});
    });

    // The flag lives on the model and not on the cell, so scrolling a row away and back does not
    // record it twice. Positions are sent from 1: row 0 goes out as "sequen" 1.
    if (auto product = std::dynamic_pointer_cast<QVMallCategoryCommonCellModel>(model); product && !product->isShown) {
        product->isShown = true;
        QVMallStatistics::recordEvent("show_categorymall_onlineproducts",
                                      {{"itemid", product->id().value_or("")}, {"sequen", row + 1}});
    }
    return cell;
}

CGFloat QVMallCategoryController::tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    // Has to test the same model kinds as the cell choice, or a row would get the height of
    // another cell class.
    auto model = cellModelAt(indexPath);
    const CGFloat width = tableView->bounds().size.width;
    if (std::dynamic_pointer_cast<QVMallCategoryBannerCellModel>(model)) return QVMallCategoryBannerCell::heightForWidth(width);
    if (std::dynamic_pointer_cast<QVMallCategoryCommonCellModel>(model)) return QVMallCategoryCommonCell::heightForWidth(width);
    return kMinimalHeight;
}

CGFloat QVMallCategoryController::tableViewHeightForHeaderInSection(UITableView*, long section) {
    // Only the first section gets a visible gap above it, and its kind decides how large.
    if (section != 0 || !viewModel_ || viewModel_->sectionViewModels().empty()) return kMinimalHeight;
    const auto& first = viewModel_->sectionViewModels().front();
    if (std::dynamic_pointer_cast<QVMallCategoryTopBannerSectionViewModel>(first)) return 12;
    if (std::dynamic_pointer_cast<QVMallCategoryMainSectionViewModel>(first)) return 10;
    return kMinimalHeight;
}

CGFloat QVMallCategoryController::tableViewHeightForFooterInSection(UITableView*, long) { return kMinimalHeight; }

std::shared_ptr<UIView> QVMallCategoryController::tableViewViewForHeaderInSection(UITableView* tableView, long) {
    // This local hides the header() accessor, which is the pull to refresh view and not a section
    // header.
    auto header = tableView->dequeueReusableHeaderFooterViewWithIdentifier("UITableViewHeaderFooterView");
    if (header) header->contentView()->setBackgroundColor(UIColor::whiteColor());
    return header;
}

void QVMallCategoryController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    // Just clears the selection; links and click events come from the tap callback set on the
    // cell.
    tableView->deselectRowAtIndexPath(indexPath, false);
}
