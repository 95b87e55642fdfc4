/*
 * Runs the table behind the mine tab. viewDidLoad puts the table on screen and listens for avatar
 * changes, and viewWillAppear asks the view model for fresh data, each successful answer reloading
 * the table. The row methods read viewModel()->cellModels() anew at each call, and the dynamic
 * type of a row's model picks both its cell and its height, so those two chains of casts must be
 * changed together. Callbacks that may outlive the screen hold the controller weakly.
 */
#include "QVMine/Classes/Controller/QVMineController.h"

#include "Foundation/NSNotificationCenter.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "QVLog/QVLogger.h"
#include "QVUser/QVUserManager.h"
#include "QVMine/Classes/Cells/QVMineCardCells.h"
#include "QVMine/Classes/Cells/QVMineInfoCell.h"
#include "QVMine/Classes/Cells/QVMineOrderCell.h"
#include "UIKit/KVLayout.h"

OBJC_REGISTER(QVMineController);
LW_EXPORT_ROUTE(QVMineController);
JQ_EXPORT_URL_PATH(QVMineController);

std::shared_ptr<LWControllerRouterConfig> QVMineController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

QVMineController::~QVMineController() {
    QVLogger::logWithLevel(2, __FILE__, __LINE__, "QVMine", "QVMineController dealloc");
}

const QVMineViewModelPtr& QVMineController::viewModel() {
    if (!viewModel_) viewModel_ = std::make_shared<QVMineViewModel>();
    return viewModel_;
}

// Builds the table on the first call and returns the same one afterwards. It uses
// shared_from_this(), so the controller must already be owned by a shared_ptr; a call from a
// constructor would throw.
const std::shared_ptr<JQTableView>& QVMineController::tableView() {
    if (!tableView_) {
        tableView_ = std::make_shared<JQTableView>();
        tableView_->setBackgroundColor(UIColor_colorWithHexString("F5F5F8", 1));
        tableView_->setEstimatedRowHeight(44);
        tableView_->setContentInset(UIEdgeInsetsMake(0, 0, 10, 0));
        auto self = std::dynamic_pointer_cast<QVMineController>(shared_from_this());
        tableView_->setDataSource(self);
        tableView_->setDelegate(self);
        // These identifiers must match the strings chosen in tableViewCellForRowAtIndexPath, which
        // dequeues by them.
        tableView_->registerClassForCellReuseIdentifier<QVMineInfoCell>("QVMineInfoCell");
        tableView_->registerClassForCellReuseIdentifier<QVMineOrderCell>("QVMineOrderCell");
        tableView_->registerClassForCellReuseIdentifier<QVMineUserCoinCell>("QVMineUserCoinCell");
        tableView_->registerClassForCellReuseIdentifier<QVMineServiceCell>("QVMineServiceCell");
        tableView_->registerClassForCellReuseIdentifier<QVMineCell>("QVMineCell");
        // The table must be in the view before the constraints are made, because equalToSuperview
        // needs a superview to refer to.
        view()->addSubview(tableView_);
        KVLayout::make(tableView_, [&](KVConstraintMaker& m) { m.edges.equalToSuperview(); });
    }
    return tableView_;
}

void QVMineController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    view()->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    setTitle("");
    jq_applyClearBgBlackTitleStyle(*this);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
    // Unless something asked for the table earlier, this call is what creates it and adds it to
    // the view.
    tableView()->setUserInteractionEnabled(true);
    // The notification centre keeps the block, so a strong capture would hold the controller alive
    // through its own observer.
    std::weak_ptr<QVMineController> weak = std::dynamic_pointer_cast<QVMineController>(shared_from_this());
    NSNotificationCenter::defaultCenter()->addObserver(
        shared_from_this(),
        [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->updateAvatar();
        },
        kUserAvatarUpdatedNotification, nullptr);
}

void QVMineController::viewWillAppear(bool animated) {
    JQBaseController::viewWillAppear(animated);
    configData();
}

void QVMineController::viewDidLayoutSubviews() {
    JQBaseController::viewDidLayoutSubviews();
    // bottomInset_ holds the inset last applied. Without the comparison, setNeedsLayout below
    // would ask for another pass from within each pass. With an inset of 34, the first pass sees
    // 34 against 0 and moves the bottom edge up by 34; the next sees 34 against 34 and stops.
    // While there is no table the inset is not recorded, so a later pass still applies it.
    const CGFloat inset = view()->safeAreaInsets().bottom;
    if (inset == bottomInset_ || !tableView_) return;
    bottomInset_ = inset;
    KVLayout::update(tableView_, [&](KVConstraintMaker& m) { m.bottom.equalToSuperview().offset(-inset); });
    view()->setNeedsLayout();
}

// Makes the callback that configData hands to each request. It tests the member tableView_ instead
// of calling tableView(), so a late answer never builds a table.
QVMineCallBack QVMineController::reloadOnSuccess() {
    std::weak_ptr<QVMineController> weak = std::dynamic_pointer_cast<QVMineController>(shared_from_this());
    return [weak](bool success, const std::string&) {
        if (!success) return;
        if (auto self = weak.lock(); self && self->tableView_) self->tableView_->reloadData();
    };
}

void QVMineController::configData() {
    const auto& model = viewModel();
    // Each request gets its own callback, so one appearance can reload the table up to four times,
    // each time with whatever the other rows hold at that moment.
    model->requestUserInfoWithCallBack(reloadOnSuccess());
    model->requestOrderWithCallBack(reloadOnSuccess());
    model->requestUserCoinWithCallBack(reloadOnSuccess());
    model->requestServiceWithCallBack(reloadOnSuccess());
}

void QVMineController::updateAvatar() {
    if (tableView_) tableView_->reloadData();
}

long QVMineController::tableViewNumberOfRowsInSection(UITableView*, long) {
    return static_cast<long>(viewModel()->cellModels().size());
}

std::shared_ptr<UITableViewCell> QVMineController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                  const NSIndexPath& indexPath) {
    const auto& models = viewModel()->cellModels();
    // A negative row turns into a huge unsigned number, so the one bounds check below covers both
    // ends; outside the range the model is null.
    const auto row = static_cast<size_t>(indexPath.row());
    QVMineCellModelPtr model = row < models.size() ? models[row] : nullptr;
    std::string identifier = "QVMineCell";
    // Casting a null model gives null, so a missing or unknown model falls through to the plain
    // "QVMineCell". The four model classes derive directly from QVMineCellModel, so a model
    // matches at most one branch and their order does not matter.
    if (std::dynamic_pointer_cast<QVMineInfoCellModel>(model)) identifier = "QVMineInfoCell";
    else if (std::dynamic_pointer_cast<QVMineOrderCellModel>(model)) identifier = "QVMineOrderCell";
    else if (std::dynamic_pointer_cast<QVMineUserCoinCellModel>(model)) identifier = "QVMineUserCoinCell";
    else if (std::dynamic_pointer_cast<QVMineServiceCellModel>(model)) identifier = "QVMineServiceCell";
    auto cell = tableView->dequeueReusableCell<QVMineCell>(identifier);
    // Dequeued cells are reused, so the model is set each time to replace what the cell showed
    // before.
    if (cell) cell->setViewModel(model);
    return cell;
}

CGFloat QVMineController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    const auto& models = viewModel()->cellModels();
    const auto row = static_cast<size_t>(indexPath.row());
    QVMineCellModelPtr model = row < models.size() ? models[row] : nullptr;
    if (std::dynamic_pointer_cast<QVMineInfoCellModel>(model)) return QVMineInfoCell::kHeight;
    if (std::dynamic_pointer_cast<QVMineOrderCellModel>(model)) return QVMineOrderCell::kHeight;
    if (std::dynamic_pointer_cast<QVMineUserCoinCellModel>(model)) return QVMineUserCoinCell::kHeight;
    // The services row is the one whose height depends on its content, so its model is passed
    // along; the other rows have constant heights.
    if (auto services = std::dynamic_pointer_cast<QVMineServiceCellModel>(model))
        return QVMineServiceCell::heightFor(services.get());
    return 44;
}

void QVMineController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    // Clears the selection at once and without animation, so no row stays highlighted; the row
    // itself opens nothing here.
    tableView->deselectRowAtIndexPath(indexPath, false);
}
