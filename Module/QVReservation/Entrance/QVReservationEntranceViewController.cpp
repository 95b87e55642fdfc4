/*
 * Loads the day's session document, turns it into table rows and takes a tapped card on to the
 * screen that fits its window and the member's verification. fetchData gives each load a new
 * generation number, and answers with an older number are dropped. Accepted answers and final
 * failures end in handleData, which updates the header, reads the reservation records, rebuilds
 * staticData_ and stores the policy texts before it reloads the table. The table callbacks work
 * from model_, records_ and staticData_, so these must be in place before the reload.
 */
#include "QVReservation/Entrance/QVReservationEntranceViewController.h"

#include "Foundation/NSNotificationCenter.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "Kits/Bugly/Bugly.h"
#include "QVNetworking/QVMediator.h"
#include "QVReservation/Common/QVReservationCacheManager.h"
#include "QVReservation/Entrance/QVReservationEntranceSessionRequest.h"
#include "QVReservation/Common/QVReservationManager.h"
#include "QVReservation/Common/QVReservationUI.h"
#include "QVUser/QVUserManager.h"

// refreshUserStatus: is registered by name together with the protocol under which goWithUserStatus
// later enters this controller as a service.
OBJC_REGISTER(QVReservationEntranceViewController, [](objc::Class* c) {
    c->addProtocol(kQVUserServiceProtocol);
    c->addMethod("refreshUserStatus:", &QVReservationEntranceViewController::refreshUserStatus);
    c->addMethod("fetchData", &QVReservationEntranceViewController::fetchData);
});
LW_EXPORT_ROUTE(QVReservationEntranceViewController);
JQ_EXPORT_URL_PATH(QVReservationEntranceViewController);

using namespace qvreservation;

namespace {

// Rows carry these names, and tableViewCellForRowAtIndexPath compares them to choose how to fill a
// cell. Use the constants on both sides, or the cell stays unfilled.
const char* const kCustomCellSEL = "customCell:data:";
const char* const kEmptyCustomCellSEL = "empityCustomCell:data:";
const char* const kSelectSEL = "onCellSelected:withData:";

// Gives 0 without a user, the same value refreshUserStatus passes on for a null one.
int64_t currentVerifyStatus() {
    auto user = QVUserManager::currentUser();
    return user ? user->verifyStatus() : 0;
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVReservationEntranceViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

QVReservationEntranceViewController::~QVReservationEntranceViewController() {
    // The center holds block observers until their tokens are handed back, so each one is removed
    // here.
    for (const auto& observer : observers_) NSNotificationCenter::defaultCenter()->removeObserver(observer);
}

// ---------------------------------------------------------------- views

const std::shared_ptr<JQTableView>& QVReservationEntranceViewController::tableView() {
    if (!tableView_) {
        tableView_ = std::make_shared<JQTableView>(UIScreen::mainScreen()->bounds(), UITableViewStyle::Grouped);
        // The identifiers match the class names that handleData gives its rows. The plain
        // JQTableViewCell serves index paths that have no row data.
        tableView_->registerClassForCellReuseIdentifier<JQTableViewCell>("JQTableViewCell");
        tableView_->registerClassForCellReuseIdentifier<QVReservationEntranceCell>("QVReservationEntranceCell");
        tableView_->registerClassForCellReuseIdentifier<QVReservationEntranceEmptyCell>("QVReservationEntranceEmptyCell");
        auto self = self_as<QVReservationEntranceViewController>();
        tableView_->setDataSource(self);
        tableView_->setDelegate(self);
    }
    return tableView_;
}

const std::shared_ptr<QVReservationEntranceHeaderView>& QVReservationEntranceViewController::headerV() {
    // Built on first use with the height for the model of that moment; later heights come from
    // headerHeight.
    if (!headerV_)
        headerV_ = std::make_shared<QVReservationEntranceHeaderView>(
            CGRectMake(0, 0, screenWidth(), QVReservationEntranceHeaderView::viewHeight(model_)));
    return headerV_;
}

const std::shared_ptr<QVReservationEntrnaceFooterView>& QVReservationEntranceViewController::footerView() {
    if (!footerView_)
        footerView_ = std::make_shared<QVReservationEntrnaceFooterView>(
            CGRectMake(0, 0, screenWidth(), QVReservationEntrnaceFooterView::viewHeight()));
    return footerView_;
}

// ---------------------------------------------------------------- lifecycle

void QVReservationEntranceViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    // Tells the first viewWillAppear that a load has already been started, which would otherwise
    // start a second one.
    first_ = true;
    setTitle("");
    jq_applyClearBgBlackTitleStyle(*this);
    view()->addSubview(tableView());
    fetchData();
    // The center keeps the block, so a strong capture would keep the controller alive and its
    // destructor, which removes the observers, would not run.
    std::weak_ptr<QVReservationEntranceViewController> weakSelf = self_as<QVReservationEntranceViewController>();
    auto reload = [weakSelf](const NSNotification&) {
        if (auto self = weakSelf.lock()) self->fetchData();
    };
    auto center = NSNotificationCenter::defaultCenter();
    observers_.push_back(
        center->addObserverForName("UIApplicationWillEnterForegroundNotification", nullptr, nullptr, reload));
    // No queue is given, so the block runs on the posting thread. The notification must be posted
    // on the main thread, because fetchData touches views.
    observers_.push_back(center->addObserverForName(kReservationUpdateNotification, nullptr, nullptr, reload));
}

void QVReservationEntranceViewController::viewWillAppear(bool animated) {
    JQBaseController::viewWillAppear(animated);
    if (first_) {
        first_ = false;  // the load of viewDidLoad is running
        return;
    }
    // Coming back from another screen loads again, which also rereads the reservation records, so
    // a card can show a reservation made in the meantime.
    fetchData();
}

void QVReservationEntranceViewController::viewDidAppear(bool animated) {
    JQBaseController::viewDidAppear(animated);
    tableView()->setFrame(CGRectMake(0, 0, screenWidth(), screenHeight()));
}

// ---------------------------------------------------------------- loading

void QVReservationEntranceViewController::fetchData() {
    jq_showLoading(view());
    // If load 4 is still running when load 5 starts, the answer to 4 finds loadGeneration_ at 5
    // and returns. It can't overwrite the newer document, and the loading sign is left to load 5.
    const int generation = ++loadGeneration_;
    auto user = QVUserManager::currentUser();
    // Users with tag 1 go straight to the API host; others, and visitors without a user, try the
    // CDN page first.
    if (user && user->userTag() == 1)
        getShow(generation);
    else
        getCDNShow(generation);
}

// First half of the two-step load: an answer without a usable document and a failed request both
// go on to getShow. They pass the same generation, so the second answer is still accepted.
void QVReservationEntranceViewController::getCDNShow(int generation) {
    std::weak_ptr<QVReservationEntranceViewController> weakSelf = self_as<QVReservationEntranceViewController>();
    auto request = std::make_shared<QVReservationEntranceSessionCDNRequest>();
    request->startWithSuccess(
        [weakSelf, generation](const auto&, const auto&, const std::any& data) {
            auto self = weakSelf.lock();
            // Checked before any member is touched: the controller may be gone or a newer load may
            // have begun while the request ran.
            if (!self || generation != self->loadGeneration_) return;
            if (auto document = QVDataObject<QVReservationEntranceResourceModel>(data)) {
                self->model_ = document;
                self->handleData();
            } else {
                // Nothing is redrawn yet; the table keeps its rows until getShow has its answer.
                self->model_ = nullptr;
                self->getShow(generation);
            }
        },
        [weakSelf, generation](const auto&, const NSErrorPtr& error) {
            auto self = weakSelf.lock();
            if (!self || generation != self->loadGeneration_) return;
            // The old model_ stays in place while the API is asked. The CDN error is reported all
            // the same, so a load that fails on both hosts reports twice.
            self->getShow(generation);
            self->requestFailed(error);
        });
}

// Last step of a load, with no further fallback. Success and failure both reach handleData, so the
// loading sign goes away and the table shows either cards or the empty row.
void QVReservationEntranceViewController::getShow(int generation) {
    std::weak_ptr<QVReservationEntranceViewController> weakSelf = self_as<QVReservationEntranceViewController>();
    auto request = std::make_shared<QVReservationEntranceSessionRequest>();
    request->startWithSuccess(
        [weakSelf, generation](const auto&, const auto&, const std::any& data) {
            auto self = weakSelf.lock();
            if (!self || generation != self->loadGeneration_) return;
            // Becomes nullptr when the answer holds no document, which handleData shows as the
            // empty row.
            self->model_ = QVDataObject<QVReservationEntranceResourceModel>(data);
            self->handleData();
        },
        [weakSelf, generation](const auto&, const NSErrorPtr& error) {
            auto self = weakSelf.lock();
            if (!self || generation != self->loadGeneration_) return;
            // Cleared before handleData so that a failed load doesn't leave the cards of an
            // earlier document on screen.
            self->model_ = nullptr;
            self->handleData();
            self->requestFailed(error);
        });
}

// Shows a document that is already at hand, by the same path as a loaded one. handleData also
// hides the loading sign that a dropped load would no longer clear.
void QVReservationEntranceViewController::showDocument(
    const std::shared_ptr<QVReservationEntranceResourceModel>& document) {
    ++loadGeneration_;  // an answer still on its way is older than this one
    model_ = document;
    handleData();
}

// Each error is reported, but the member sees a message just when the network can't be reached.
void QVReservationEntranceViewController::requestFailed(const NSErrorPtr& error) {
    Bugly::reportError(error);
    if (JQNetworkIsNotReachable()) showToastWithText(view(), "未检测到网络信号");
}

// Rebuilds everything on screen from model_, which may be null. Call it after each change of
// model_, since the table callbacks read model_ and staticData_ side by side.
void QVReservationEntranceViewController::handleData() {
    jq_hideLoading(view());
    updateHeader();
    // A snapshot for this load: customCell looks reservations up here, so a later change shows
    // after the next handleData. A missing list becomes an empty one.
    records_ = QVReservationCacheManager::sharedManager()->reservationRecordsList().value_or(
        std::vector<std::shared_ptr<QVReservationResultModel>>{});

    std::vector<std::shared_ptr<JQStaticTableViewCellData>> rows;
    if (model_ && !model_->itemList.empty()) {
        long long index = 0;
        for (const auto& item : model_->itemList) {
            // sequen counts from 1 and the row's tag from 0, so the first item has sequen 1 and
            // tag 0. customCell relies on tag 0 to find the first card.
            item->sequen = index + 1;
            auto row = std::make_shared<JQStaticTableViewCellData>();
            row->setCellHeight(QVReservationEntranceCell::cellHeightWithModel(item));
            row->setCellClass(objc::lookUpClass("QVReservationEntranceCell"));
            row->setCellCustomSEL(kCustomCellSEL);
            row->setCellSelectSEL(kSelectSEL);
            row->setModel(item);
            row->setTag(index++);
            rows.push_back(row);
        }
    } else {
        // No document and a document without items look the same: exactly one row, with the empty
        // cell and no model.
        auto row = std::make_shared<JQStaticTableViewCellData>();
        row->setCellHeight(QVReservationEntranceEmptyCell::cellHeight());
        row->setCellClass(objc::lookUpClass("QVReservationEntranceEmptyCell"));
        row->setCellCustomSEL(kEmptyCustomCellSEL);
        rows.push_back(row);
    }
    staticData_ = std::move(rows);

    // The policy texts follow every load: the two rules and the policy keep
    // their last usable value (their savers ignore empty ones), while the
    // logos and titles take what the load gave, none after a failure.
    {
        auto cache = QVReservationCacheManager::sharedManager();
        // A plain pointer is enough because model_ owns the object and is not reassigned in this
        // block.
        const auto* info = model_ ? model_->indexShowInfo.get() : nullptr;
        const auto ordinary = info ? info->blockchainPolicy : nullptr;
        const auto special = info ? info->blockchainPolicySpecial : nullptr;
        // Takes the first content entry alone, its lines joined by descString; a missing policy or
        // one without entries gives nullopt.
        auto firstDesc = [](const std::shared_ptr<ReservationPolicyModel>& policy) -> std::optional<std::string> {
            if (!policy || policy->content.empty()) return std::nullopt;
            return policy->content.front()->descString();
        };
        cache->saveReservationRule(firstDesc(ordinary));
        cache->setReservationLogo(ordinary ? ordinary->logo : std::nullopt);
        cache->setReservationtitle(ordinary ? ordinary->title : std::nullopt);
        cache->saveSpecailReservationRule(firstDesc(special));
        cache->setSpecialReservationLogo(special ? special->logo : std::nullopt);
        cache->setSpecialReservationtitle(special ? special->title : std::nullopt);
        cache->saveReservationModel(info ? info->reservationPolicy : nullptr);
    }
    // Last, because the reload makes the table ask for counts, heights and cells from the rows
    // stored above.
    tableView()->reloadData();
}

// ---------------------------------------------------------------- table

long QVReservationEntranceViewController::tableViewNumberOfRowsInSection(UITableView*, long) {
    return static_cast<long>(staticData_.size());
}

CGFloat QVReservationEntranceViewController::tableViewHeightForRowAtIndexPath(UITableView*,
                                                                             const NSIndexPath& indexPath) {
    const long row = indexPath.row();
    // Answers an index outside the rows with a negligible height instead of reading past the
    // vector.
    if (row < 0 || row >= static_cast<long>(staticData_.size())) return DBL_MIN;
    return staticData_[row]->cellHeight();
}

void QVReservationEntranceViewController::updateHeader() { headerV()->update(model_); }
// Computed afresh from model_, so the section grows when a document brings a banner; it must be
// the model that updateHeader has just shown.
CGFloat QVReservationEntranceViewController::headerHeight() { return QVReservationEntranceHeaderView::viewHeight(model_); }
std::shared_ptr<UIView> QVReservationEntranceViewController::headerView() { return headerV(); }

CGFloat QVReservationEntranceViewController::tableViewHeightForHeaderInSection(UITableView*, long section) {
    // DBL_MIN and not 0, because a grouped table takes a height of 0 as a request for its default
    // spacing.
    return section == 0 ? headerHeight() : DBL_MIN;
}

CGFloat QVReservationEntranceViewController::tableViewHeightForFooterInSection(UITableView*, long section) {
    return section == 0 ? QVReservationEntrnaceFooterView::viewHeight() : DBL_MIN;
}

std::shared_ptr<UIView> QVReservationEntranceViewController::tableViewViewForHeaderInSection(UITableView*,
                                                                                          long section) {
    return section == 0 ? headerView() : nullptr;
}

std::shared_ptr<UIView> QVReservationEntranceViewController::tableViewViewForFooterInSection(UITableView*,
                                                                                          long section) {
    if (section != 0) return nullptr;
    // Refreshed each time the table asks for the footer, because the view itself is kept and
    // reused.
    footerView()->updateUI();
    return footerView();
}

std::shared_ptr<UITableViewCell> QVReservationEntranceViewController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    const long row = indexPath.row();
    // A row outside the list gives null data and ends as a plain cell below, without filling.
    std::shared_ptr<JQStaticTableViewCellData> data =
        row >= 0 && row < static_cast<long>(staticData_.size()) ? staticData_[row] : nullptr;
    const std::string identifier = data && data->cellClass() ? data->cellReuseIdentifier() : "JQTableViewCell";
    auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    // Covers an identifier the table can't serve. The casts below then fail on this plain cell and
    // leave it unfilled.
    if (!cell) cell = std::make_shared<JQTableViewCell>(UITableViewCellStyle::Default, identifier);
    if (!data) return cell;
    if (data->cellCustomSEL() == kCustomCellSEL) {
        if (auto card = std::dynamic_pointer_cast<QVReservationEntranceCell>(cell)) customCell(card, *data);
    } else if (data->cellCustomSEL() == kEmptyCustomCellSEL) {
        if (auto empty = std::dynamic_pointer_cast<QVReservationEntranceEmptyCell>(cell)) {
            auto info = model_ ? model_->indexShowInfo : nullptr;
            // Without a document both values are nullopt, so the empty cell is configured after a
            // failed load as well.
            empty->configUrl(info ? info->waitReservePicUrl : std::nullopt,
                             info ? info->waitReserveDesc : std::nullopt);
        }
    }
    return cell;
}

// Fills a card, new or reused, from its item and the current window. Each call sets the delegate,
// item, button and background again, so nothing depends on what the cell showed before.
void QVReservationEntranceViewController::customCell(const std::shared_ptr<QVReservationEntranceCell>& cell,
                                                     const JQStaticTableViewCellData& data) {
    auto item = std::dynamic_pointer_cast<QVReservationEntranceItemModel>(data.model());
    cell->setDelegate(self_as<QVReservationEntranceViewController>());
    cell->update(item);
    auto window = model_ ? model_->getSession() : nullptr;
    if (window) {
        auto record = item ? QVReservationCacheManager::findRecord(records_, model_->sessionIdValue(), item->itemCode)
                           : nullptr;
        // All cards share one window object, so isReserve holds for the card being filled and must
        // be set before setupBtn. If card A has a reservation and card B has none, it is true for
        // A and set back to false for B. A record counts in an open window alone, and with a
        // reservationId above 0.
        window->isReserve = window->status == kQVSessionStatusOpen && record && record->reservationId > 0;
    }
    cell->setupBtn(window);
    const auto& info = model_ ? model_->indexShowInfo : nullptr;
    // The condition groups as (tag is 0 and info exists). The first card gets the document's
    // picture, which may be nullopt; the others get an empty text.
    cell->updateFirstBgImage(data.tag() == 0 && info ? info->itemBackgroundPic : std::optional<std::string>(""));
}

void QVReservationEntranceViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView,
                                                                          const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Selecting a card does nothing: only its button and picture act.
}

// ---------------------------------------------------------------- the road on

void QVReservationEntranceViewController::onClickWithCell(const std::shared_ptr<QVReservationEntranceCell>& cell) {
    if (!cell) return;
    // Remembered before the checks because goWithUserStatus needs the item, possibly much later
    // when refreshUserStatus calls it.
    itemModel_ = cell->model();
    const auto& window = cell->sessionModel();
    if (!window || !model_) return;
    // Just open and results windows lead anywhere; a tap in an upcoming or ended one does nothing.
    // The window is the cell's own, not a new getSession.
    switch (window->status) {
        case kQVSessionStatusOpen:
            goWithUserStatus(currentVerifyStatus());
            break;
        case kQVSessionStatusResults:
            // Results open as a web page whose address is built from the session id and the tapped
            // item's code.
            JQRouter::instance()->pushViewControllerByUrl(
                "zuderezado://webview",
                {{"url", QVReservationManager::getReserveUrlWithSessionId(
                             model_->sessionIdValue(), itemModel_ ? itemModel_->itemCode : std::nullopt)}});
            break;
        default:
            break;
    }
}

// Takes up the road again with the status it is given; the item is still the one from the last
// tap.
void QVReservationEntranceViewController::refreshUserStatus(const std::shared_ptr<QVUser>& user) {
    goWithUserStatus(user ? user->verifyStatus() : 0);
}

// Decides the next step by verification: failed and in review end with a message, verified goes on
// to the reservation, and any other status leads to certification first.
void QVReservationEntranceViewController::goWithUserStatus(int64_t verifyStatus) {
    switch (verifyStatus) {
        case kQVVerifyStatusFailed:
            showToastWithText(view(), "实名认证失败,暂时无法预约");
            return;
        case kQVVerifyStatusInReview:
            showToastWithText(view(), "实名认证中，请在认证通过后再预约申购。");
            return;
        case kQVVerifyStatusVerified: {
            const std::optional<std::string> itemCode = itemModel_ ? itemModel_->itemCode : std::nullopt;
            const int64_t sessionId = model_ ? model_->sessionIdValue() : 0;
            // An existing reservation for this session and item opens its detail page, so shop
            // selection is reached just when there is none.
            if (auto id = QVReservationManager::getReservationIdWithSessionId(sessionId, itemCode.value_or(""))) {
                JQRouter::instance()->pushViewControllerByUrl("zuderezado://reservationdetail",
                                                              {{"reservationId", *id}});
                return;
            }
            // The route gets the session id as the text the document carried, while the lookup
            // above uses its number, which is 0 for text that can't be read as one.
            JQRouter::instance()->pushViewControllerByUrl(
                "zuderezado://selectshop", {{"sessionId", model_ && model_->sessionId ? *model_->sessionId : ""},
                                            {"itemId", itemCode.value_or("")}});
            return;
        }
        default:
            // Registered before the certification screen is pushed, so the controller is already
            // in place as the user service when the status changes there.
            QVMediator::sharedInstance()->registerService(self_as<QVReservationEntranceViewController>(),
                                                          kQVUserServiceProtocol);
            JQRouter::instance()->pushViewControllerByUrl("zuderezado://certification", {{"frompage", "homepage"}});
            return;
    }
}
