/*
 * Builds the home table and bar, loads the feed into model_ and flattens it into staticData_, the
 * list the table callbacks read by row index. Loads pass from fetchData to one or both request
 * methods and meet in handleData, which alone rebuilds the rows. A row's type number picks its
 * cell class through the table of classes below and its height through a switch, so these two must
 * agree with the row builder. The views must exist before the first load ends.
 */
#include "QVHome/QVHomePageViewController.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "JQFoundation/JQLayout.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVHome/Cells/QVHome1stTwoTitlesCell.h"
#include "QVHome/Cells/QVHomeDotBannerCell.h"
#include "QVHome/Cells/QVHomeNoneBottomGapOneTitleCell.h"
#include "QVHome/Cells/QVHomeOneTitleCell.h"
#include "QVHome/Cells/QVHomeOtherPicCell.h"
#include "QVHome/Cells/QVHomePicCell.h"
#include "QVHome/Cells/QVHomeProductCell.h"
#include "QVHome/Cells/QVHomeStatistics.h"
#include "QVHome/Cells/QVHomeTailPicCell.h"
#include "QVHome/Cells/QVHomeTopBannerCell.h"
#include "QVHome/Cells/QVHomeTwoTitlesCell.h"
#include "QVHome/Data/QVHomePageCDNRequest.h"
#include "QVHome/Data/QVHomePageRequest.h"
#include "QVHome/Data/QVHomePageRowBuilder.h"
#include "QVHome/Float/QVOpenPushRemindView.h"
#include "QVServices/QVAPNsManager.h"
#include "QVUser/QVUser.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVHomePageViewController);
LW_EXPORT_ROUTE(QVHomePageViewController);
JQ_EXPORT_URL_PATH(QVHomePageViewController);

namespace {

// The name is also the reuse identifier. The function hides the cell's C++ type, so different cell
// classes fit in one list.
struct CellClass {
    const char* name;
    std::function<void(JQTableView&)> registration;
};

// The block captures only the pointer, so name must outlive the list; string literals do.
template <class T>
CellClass cellClass(const char* name) {
    return {name, [name](JQTableView& table) { table.registerClassForCellReuseIdentifier<T>(name); }};
}

// The cell class of each row type, in row-type order.
const std::vector<CellClass>& cellClasses() {
    // The position is the row type: type 5, a picture row, finds QVHomePicCell at index 5. An
    // entry inserted or moved here shifts the classes of all types after it. A new type also needs
    // a case in heightForRow.
    static const std::vector<CellClass> classes = {
        cellClass<QVHomeTopBannerCell>("QVHomeTopBannerCell"),
        cellClass<QVHome1stTwoTitlesCell>("QVHome1stTwoTitlesCell"),
        cellClass<QVHomeTwoTitlesCell>("QVHomeTwoTitlesCell"),
        cellClass<QVHomeOneTitleCell>("QVHomeOneTitleCell"),
        cellClass<QVHomeNoneBottomGapOneTitleCell>("QVHomeNoneBottomGapOneTitleCell"),
        cellClass<QVHomePicCell>("QVHomePicCell"),
        cellClass<QVHomeOtherPicCell>("QVHomeOtherPicCell"),
        cellClass<QVHomeDotBannerCell>("QVHomeDotBannerCell"),
        cellClass<QVHomeTailPicCell>("QVHomeTailPicCell"),
        cellClass<QVHomeProductCell>("QVHomeProductCell"),
    };
    return classes;
}

}  // namespace

// A separate object stands as the observer because the destructor can no longer get a shared
// pointer to the screen, yet must name the observer to remove it.
QVHomePageViewController::QVHomePageViewController() : observerToken_(std::make_shared<NSObject>()) {}

QVHomePageViewController::~QVHomePageViewController() {
    NSNotificationCenter::defaultCenter()->removeObserver(observerToken_);
}

std::shared_ptr<LWControllerRouterConfig> QVHomePageViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// ------------------------------------------------------------ loading the view

void QVHomePageViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setupNavigationItems();
    // Has to come before fetchData, whose end in handleData uses the table and the bar.
    initSubviews();
    fetchData();
    // The result is not awaited: fetchData above has already chosen its source from the user held
    // before this call.
    QVUserManager::fetchUserInfo([](const auto&) {}, [] {});
    std::weak_ptr<QVHomePageViewController> weak = self_as<QVHomePageViewController>();
    // The notification centre holds this block. A strong capture would keep the screen alive, and
    // the destructor that removes the observer would never run.
    NSNotificationCenter::defaultCenter()->addObserver(
        observerToken_,
        [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->fetchData();
        },
        UIApplicationWillEnterForegroundNotification, nullptr);
    // White status bar text over the top banner, once the tab is on screen.
    dispatch_async(dispatch_get_main_queue(), [] { UIApplication::setStatusBarStyle(UIStatusBarStyle::LightContent); });
    // Asked once per view load; a return to the foreground only reloads the feed.
    askPushReminder();
}

void QVHomePageViewController::viewDidAppear(bool animated) {
    JQBaseController::viewDidAppear(animated);
    requestFloatIcon();
}

void QVHomePageViewController::setupNavigationItems() {
    setTitle("");
    jq_applyClearBgBlackTitleStyle(*this);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void QVHomePageViewController::initSubviews() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    tableView_ = std::make_shared<JQTableView>(CGRectZero, UITableViewStyle::Plain);
    // Ends the table at the tab bar's top edge: a screen 812 tall with a bottom safe area of 34
    // gives 812 - 34 - 49 = 729.
    tableView_->setFrame(CGRectMake(0, 0, screen.size.width, screen.size.height - JQSafeAreaBottomHeight() - kTabBarHeight));
    tableView_->setBackgroundColor(UIColor::whiteColor());
    // The fallback cell for rows without a home cell class; it must be registered for the dequeue
    // calls in tableViewCellForRowAtIndexPath.
    tableView_->registerClassForCellReuseIdentifier<JQTableViewCell>("JQTableViewCell");
    for (const auto& cls : cellClasses()) cls.registration(*tableView_);
    tableView_->setDataSource(self_as<QVHomePageViewController>());
    tableView_->setDelegate(self_as<QVHomePageViewController>());
    view()->addSubview(tableView_);

    // Added after the table, so the transparent bar lies over it.
    bar_ = QVHomeBar::create(CGRectMake(0, 0, screen.size.width, QVHomeBar::barHeight()));
    bar_->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(bar_);
    QVHomeStatistics::recordNTK("show_homepage_information");
}

void QVHomePageViewController::askPushReminder() {
    auto manager = QVAPNsManager::instance();
    if (!manager) return;
    // The answer may come on another thread, while the popup builds views, hence the hop to the
    // main queue. Neither block captures the screen, so the reminder does not depend on it still
    // being there.
    manager->getNotificationIsAuthorizedWithCompletionHandler([](bool authorized) {
        dispatch_async(dispatch_get_main_queue(),
                       [authorized] { QVOpenPushRemindView::showIfNeededWithIsPushAuthorized(authorized); });
    });
}

// ------------------------------------------------------------ the feed

void QVHomePageViewController::fetchData() {
    // Only handleData takes this loading view down, so each path from here has to end there while
    // the screen lives.
    jq_showLoading(view());
    // Without a current user the CDN is asked.
    auto user = QVUserManager::currentUser();
    if (user && user->userTag() == 1) {
        getShow();
        return;
    }
    getCDNShow();
}

// An answer that gives no feed counts as a failure and moves on to the API host. A feed that
// parses but has no cards does not: it goes to handleData, which swaps in the built-in feed.
void QVHomePageViewController::getCDNShow() {
    std::weak_ptr<QVHomePageViewController> weak = self_as<QVHomePageViewController>();
    std::make_shared<QVHomePageCDNRequest>()->startWithSuccess(
        [weak](const auto&, const auto&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            if (auto feed = QVDataObject<QVHomePageResourceModel>(data)) {
                self->model_ = feed;
                self->handleData();
                return;
            }
            self->getShow();
        },
        [weak](const auto&, const auto&) {
            if (auto self = weak.lock()) self->getShow();
        });
}

void QVHomePageViewController::getShow() {
    std::weak_ptr<QVHomePageViewController> weak = self_as<QVHomePageViewController>();
    std::make_shared<QVHomePageRequest>()->startWithSuccess(
        [weak](const auto&, const auto&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            // An answer without a feed leaves the held one in place, so handleData then rebuilds
            // the rows from older data.
            if (auto feed = QVDataObject<QVHomePageResourceModel>(data)) self->model_ = feed;
            self->handleData();
        },
        [weak](const auto&, const auto&) {
            if (auto self = weak.lock()) self->handleData();
        });
}

// The order matters: the fallback must be chosen before the rows and the bar read model_, and
// staticData_ must be replaced before the reload makes the table ask for counts and cells. The
// built-in feed is stored in model_ too, so it becomes the held feed for a later load that fails.
void QVHomePageViewController::handleData() {
    jq_hideLoading(view());
    if (!model_ || model_->cards.empty()) model_ = QVHomePageResourceModel::localData();
    staticData_ = QVHomePageBuildRows(model_);
    // Tested again because the fallback may give nothing; the row builder accepts null and still
    // returns the tail row.
    if (model_) bar_->setModel(model_);
    tableView_->reloadData();
}

// ------------------------------------------------------------ rows

std::string QVHomePageViewController::cellClassName(uint64_t cellType) {
    // The type is unsigned, so one upper check is enough: with ten classes, 10 and above give an
    // empty name.
    return cellType < cellClasses().size() ? cellClasses()[cellType].name : "";
}

CGFloat QVHomePageViewController::heightForRow(const QVHomePageRowModelPtr& row) {
    if (!row) return 0;
    // Only the two picture heights depend on the model; they receive null when the row is not a
    // card model. A row of an unknown type gets height 0 and takes no room.
    auto card = std::dynamic_pointer_cast<QVHomePageCardModel>(row);
    switch (row->localCellType) {
    case QVHomeCellTypeTopBanner: return QVHomeTopBannerCell::cellHeight();
    case QVHomeCellTypeFirstTwoTitles: return QVHome1stTwoTitlesCell::cellHeight();
    case QVHomeCellTypeTwoTitles: return QVHomeTwoTitlesCell::cellHeight();
    case QVHomeCellTypeOneTitle: return QVHomeOneTitleCell::cellHeight();
    case QVHomeCellTypeNoneBottomGapOneTitle: return QVHomeNoneBottomGapOneTitleCell::cellHeight();
    case QVHomeCellTypePicture: return QVHomePicCell::cellHeightWithModel(card);
    case QVHomeCellTypeOtherPicture: return QVHomeOtherPicCell::cellHeightWithModel(card);
    case QVHomeCellTypeDotBanner: return QVHomeDotBannerCell::cellHeight();
    case QVHomeCellTypeTailPicture: return QVHomeTailPicCell::cellHeight();
    case QVHomeCellTypeProduct: return QVHomeProductCell::cellHeight();
    default: return 0;
    }
}

long QVHomePageViewController::tableViewNumberOfRowsInSection(UITableView*, long) {
    return static_cast<long>(staticData_.size());
}

std::shared_ptr<UITableViewCell> QVHomePageViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                          const NSIndexPath& indexPath) {
    // A negative row turns into a huge unsigned number, so the single size check below catches it
    // too.
    const auto row = static_cast<size_t>(indexPath.row());
    const QVHomePageRowModelPtr model = row < staticData_.size() ? staticData_[row] : nullptr;
    const std::string name = model ? cellClassName(model->localCellType) : "";
    auto cell = std::dynamic_pointer_cast<QVHomeBaseCell>(
        tableView->dequeueReusableCellWithIdentifier(name.empty() ? "JQTableViewCell" : name));
    // Reached when the row has no model or class, or the dequeued cell is not a home cell. The
    // plain cell is returned unfilled.
    if (!cell) return tableView->dequeueReusableCellWithIdentifier("JQTableViewCell");
    cell->setModel(model);
    if (model->localCellType == QVHomeCellTypePicture) recordPictureExposure(model);
    return cell;
}

// The flag sits on the row model and not on the cell, so a cell reused while scrolling does not
// record the picture twice. It is set before the media check: a row whose index has no media, such
// as index 0 in an empty list, sends nothing and is not looked at again until the next row build.
void QVHomePageViewController::recordPictureExposure(const QVHomePageRowModelPtr& row) {
    auto card = std::dynamic_pointer_cast<QVHomePageCardModel>(row);
    if (!card || card->isExposure) return;
    card->isExposure = true;
    const auto& media = card->mediaUrls;
    if (card->localMediaIndex >= media.size() || !media[card->localMediaIndex]) return;
    QVHomeStatistics::recordNTK("show_homepage_purchase",
                                {{"name", card->title}, {"contentid", media[card->localMediaIndex]->jumpUrl}});
}

CGFloat QVHomePageViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row());
    // The same bounds rule as for cells, so a row index outside the list has no height.
    return row < staticData_.size() ? heightForRow(staticData_[row]) : 0;
}

void QVHomePageViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    // The table gets its delegate before the bar is made, so a scroll callback may come while bar_
    // is still null.
    if (scrollView && bar_) bar_->processTheScroll(scrollView->contentOffset().y);
}
