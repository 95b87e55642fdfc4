/*
 * Runs the cart screen: one collection view with a section per cart group, then a last section of
 * recommendations that is forwarded to commodityListDataManager_. Server carts go through
 * applyReply, which stores them in onlineModel_ and redraws with handleData. Edit mode works on a
 * second cart, repickModel_, whose ticks stay local until a delete is sent; outside it a tick is a
 * request. The views have to be built before the first request, since handleData uses them.
 * Request callbacks hold the controller weakly, so an answer that comes after it is gone does
 * nothing.
 */
#include "QVCart/QVShoppingCartController.h"

#include "Dispatch/Dispatch.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/JQFeedbackSupport.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQAlertView.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "LWRouter/LWControllerRouter.h"
#include "Net/KVReachability.h"
#include "QVCart/QVCartDeleteRequest.h"
#include "QVCart/QVCartEmptyCell.h"
#include "QVCart/QVCartGroupHeaderView.h"
#include "QVCart/QVCartImages.h"
#include "QVCart/QVCartItemCell.h"
#include "QVCart/QVCartRequest.h"
#include "QVCart/QVCartSelectRequest.h"
#include "QVCart/QVCartStatistics.h"
#include "QVCart/QVCartStyle.h"
#include "QVCart/QVCartUpdateCountRequest.h"
#include "QVFoundation/NSString+QVTextSize.h"
#include "QVNetworking/QVRequestError.h"
#include "QVSearch/Classes/Tools/QVSearchBuglyReport.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVShoppingCartController);
LW_EXPORT_ROUTE(QVShoppingCartController);
JQ_EXPORT_URL_PATH(QVShoppingCartController);

namespace {
using namespace qvcart;
constexpr CGFloat kBarHeight = 52;
constexpr int kServerMessageCode = 4030;
const char* const kHeaderKind = UICollectionElementKindSectionHeader;
}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVShoppingCartController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Casts the base pointer from shared_from_this back to this class. The controller must already be
// owned by a shared_ptr, so this cannot be used in the constructor.
std::shared_ptr<QVShoppingCartController> QVShoppingCartController::self() {
    return std::dynamic_pointer_cast<QVShoppingCartController>(shared_from_this());
}

// ------------------------------------------------------------ building

void QVShoppingCartController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    view()->setBackgroundColor(hex("F5F5F8"));
    setTitle("购物车");
    editButton_ = jq_addRightItemWithTitle(*this, "编辑");
    // The controller owns the button and the button owns the block; a strong capture would keep
    // both alive for good.
    std::weak_ptr<QVShoppingCartController> weak = self();
    editButton_->addActionForControlEvents([weak](UIControl&) { if (auto s = weak.lock()) s->optionClicked(); },
                                           UIControlEventTouchUpInside);
    // Nothing can be edited before a cart has arrived. handleData shows this button and the bottom
    // panel once there are groups.
    editButton_->setHidden(true);
    constractViews();
    makeBottomPannel();
    allPannel_->setHidden(true);
    // Sent after the views are built, because the answer handlers reach into the list, the edit
    // button and the panel.
    startRequest();
    isExpored_ = false;
}

void QVShoppingCartController::constractViews() {
    const CGRect b = view()->bounds();
    // The list stops above the bottom panel: in a 667-point view without a bottom safe area it is
    // 667 - 52 = 615 high. layoutForCart sets the height again once it is known whether the cart
    // has lines.
    collection_ = std::make_shared<UICollectionView>(
        CGRectMake(0, 0, b.size.width, b.size.height - kBarHeight - JQSafeAreaBottomHeight()),
        UICollectionViewFlowLayout::layout());
    collection_->setContentInset(UIEdgeInsetsMake(12, 0, 0, 0));
    collection_->setBackgroundColor(hex("F5F5F8"));
    collection_->setAlwaysBounceVertical(true);
    collection_->setDataSource(self());
    collection_->setDelegate(self());
    // The dequeue calls further down repeat these identifiers as plain strings, so a name changed
    // here has to be changed there as well.
    collection_->registerClassForCellWithReuseIdentifier(QVCartItemCell::class_(), "QVCartItemCell");
    collection_->registerClassForCellWithReuseIdentifier(QVCartEmptyCell::class_(), "QVCartEmptyCell");
    collection_->registerClassForSupplementaryViewOfKindWithReuseIdentifier(QVCartGroupHeaderView::class_(), kHeaderKind,
                                                                           "QVCartGroupHeaderView");
    collection_->registerClassForSupplementaryViewOfKindWithReuseIdentifier(QVCartInvalidatedHeaderView::class_(),
                                                                           kHeaderKind, "QVCartInvalidatedHeaderView");
    view()->addSubview(collection_);
    // The recommendations live in the same collection view, so the manager is created with it, and
    // the data source and layout methods hand it the section after the last group.
    commodityListDataManager_ = QVCommodityListDataManager::initWithCollectionView(collection_);
    makeRefreshView();
}

void QVShoppingCartController::makeRefreshView() {
    std::weak_ptr<QVShoppingCartController> weak = self();
    // The member keeps this view while edit mode has it detached, so leaveEditMode can attach the
    // same one again.
    refreshView_ = QVRefreshView::headerWithRefreshingBlock([weak] {
        if (auto s = weak.lock()) s->startRequest();
    });
    refreshView_->stateLabel()->setFont(UIFont::systemFontOfSize(14));
    refreshView_->stateLabel()->setTextColor(hex("7F7F7F"));
    refreshView_->setTitleForState("下拉刷新", QVRefreshStateIdle);
    refreshView_->setTitleForState("释放立刻刷新", QVRefreshStatePulling);
    refreshView_->setTitleForState("刷新中...", QVRefreshStateRefreshing);
    refreshView_->lastUpdatedTimeLabel()->setHidden(true);
    refreshView_->setLabelLeftInset(14);
    refreshView_->attachToScrollView(collection_);
}

void QVShoppingCartController::removeRefreshView() {
    if (!refreshView_) return;
    endRefreshing();
    // Off the list it stops watching it: a pull in edit mode neither fetches
    // nor moves the list's insets.
    refreshView_->detachFromScrollView();
}

void QVShoppingCartController::makeBottomPannel() {
    const CGRect b = view()->bounds();
    const CGFloat bottom = JQSafeAreaBottomHeight();
    allPannel_ = std::make_shared<UIView>();
    // The panel's background runs down through the bottom safe area, while optionPannel_ covers
    // just the top 52 points and keeps the controls above that area. With a 34-point safe area the
    // panel is 86 high.
    allPannel_->setFrame(CGRectMake(0, b.size.height - kBarHeight - bottom, b.size.width, kBarHeight + bottom));
    allPannel_->setBackgroundColor(hex("FAFAFA"));
    view()->addSubview(allPannel_);
    optionPannel_ = std::make_shared<UIView>();
    optionPannel_->setFrame(CGRectMake(0, 0, b.size.width, kBarHeight));
    optionPannel_->setBackgroundColor(hex("FAFAFA"));
    allPannel_->addSubview(optionPannel_);
    auto hairline = std::make_shared<UIView>();
    // One device pixel high: at a scale of 3 this is a third of a point.
    hairline->setFrame(CGRectMake(0, 0, screenWidth(), 1.0 / UIScreen::mainScreen()->scale()));
    hairline->setBackgroundColor(hex("D9D9D9"));
    optionPannel_->addSubview(hairline);

    std::weak_ptr<QVShoppingCartController> weak = self();
    selectAllBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    selectAllBtn_->setImage(QVCartImageNamed("cart_deselected"), UIControlStateNormal);
    selectAllBtn_->setImage(QVCartImageNamed("cart_selected"), UIControlStateSelected);
    selectAllBtn_->setImage(QVCartImageNamed("cart_selection_disable"), UIControlStateDisabled);
    selectAllBtn_->setFrame(CGRectMake(10, (kBarHeight - 18) / 2, 18, 18));
    selectAllBtn_->setAccessibilityLabel("全选");
    // The picture is just 18 by 18 points, a small target for a finger, so the touch area is
    // enlarged.
    setEnlargeEdge(*selectAllBtn_, 30);
    selectAllBtn_->addActionForControlEvents([weak](UIControl&) { if (auto s = weak.lock()) s->selectAll(); },
                                             UIControlEventTouchUpInside);
    optionPannel_->addSubview(selectAllBtn_);
    selectAllLabel_ = std::make_shared<UILabel>();
    selectAllLabel_->setText("全选");
    selectAllLabel_->setFont(UIFont::systemFontOfSize(14));
    selectAllLabel_->setTextColor(hex("7F7F7F"));
    selectAllLabel_->sizeToFit();
    const CGSize labelSize = selectAllLabel_->frame().size;
    selectAllLabel_->setFrame(CGRectMake(32, (kBarHeight - labelSize.height) / 2, labelSize.width, labelSize.height));
    optionPannel_->addSubview(selectAllLabel_);

    payThemBtn_ = std::make_shared<JQButton>();
    // The price label below is placed from this frame, so the button has to be laid out first. In
    // a 375-point view the button starts at x 253 and the label at 253 - 10 - 150 = 93. The corner
    // radius of 18 is half the height and gives round ends.
    payThemBtn_->setFrame(CGRectMake(b.size.width - 10 - 112, (kBarHeight - 36) / 2, 112, 36));
    payThemBtn_->layer()->setCornerRadius(18);
    payThemBtn_->setClipsToBounds(true);
    payThemBtn_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(14));
    for (auto state : {UIControlStateNormal, UIControlStateHighlighted, UIControlStateDisabled})
        payThemBtn_->setTitleColor(UIColor::whiteColor(), state);
    payThemBtn_->setNormalBackgroundColor(hex("CF2D26"));
    payThemBtn_->setHighlightedBackgroundColor(hex("BA2822"));
    payThemBtn_->setDisabledBackgroundColor(hex("CCCCCC"));
    payThemBtn_->setNormalBorderColor(UIColor::clearColor());
    payThemBtn_->setHighlightedBorderColor(UIColor::clearColor());
    payThemBtn_->setDisabledBorderColor(UIColor::clearColor());
    payThemBtn_->setTitle("结算", UIControlStateNormal);
    payThemBtn_->addActionForControlEvents([weak](UIControl&) { if (auto s = weak.lock()) s->actionClicked(); },
                                           UIControlEventTouchUpInside);
    optionPannel_->addSubview(payThemBtn_);

    totalPrice_ = std::make_shared<UILabel>();
    totalPrice_->setFrame(CGRectMake(payThemBtn_->frame().origin.x - 10 - 150, (kBarHeight - 17) / 2, 150, 17));
    totalPrice_->setFont(UIFont::boldSystemFontOfSize(14));
    totalPrice_->setTextColor(hex("CF2D26"));
    totalPrice_->setTextAlignment(NSTextAlignmentRight);
    // A starting text: handleData replaces it with the cart's totalPrice, which is empty in the
    // copy used for editing.
    totalPrice_->setText("合计");
    optionPannel_->addSubview(totalPrice_);
}

void QVShoppingCartController::showErrorView() {
    // Built at the first failure and reused after that; retryClicked hides it and does not drop
    // it.
    if (!errorView_) {
        errorView_ = std::make_shared<UIView>();
        errorView_->setFrame(view()->bounds());
        errorView_->setBackgroundColor(view()->backgroundColor().value_or(hex("F5F5F8")));
        auto picture = std::make_shared<UIImageView>(
            jqfeedback::animatedImageWithGIFFile(jqfeedback::resourcePath("empty_icon_nowifi", "gif", "")));
        const CGRect b = view()->bounds();
        // In a view of 375 by 667 the picture sits at (130, 276), and the retry button, placed
        // from the picture's frame, starts at y 276 + 115 + 20 = 411.
        picture->setFrame(CGRectMake((b.size.width - 115) / 2, (b.size.height - 115) / 2, 115, 115));
        errorView_->addSubview(picture);
        auto retry = UIButton::buttonWithType(UIButtonType::Custom);
        retry->setTitle("点击重试", UIControlStateNormal);
        retry->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        retry->setBackgroundColor(hex("C5A866"));
        retry->layer()->setCornerRadius(2);
        retry->setFrame(CGRectMake(55, picture->frame().origin.y + 115 + 20, screenWidth() - 110, 40));
        std::weak_ptr<QVShoppingCartController> weak = self();
        retry->addActionForControlEvents([weak](UIControl&) { if (auto s = weak.lock()) s->retryClicked(); },
                                         UIControlEventTouchUpInside);
        errorView_->addSubview(retry);
    }
    errorView_->setHidden(false);
    view()->addSubview(errorView_);
}

// ------------------------------------------------------------ appearance

void QVShoppingCartController::viewDidAppear(bool animated) {
    JQBaseController::viewDidAppear(animated);
    // Coming back to a screen that is still loaded does not record the two events again;
    // viewDidLoad resets the flag.
    if (isExpored_) return;
    QVCartStatistics::recordEvent("show_shoppingcart_settlement");
    QVCartStatistics::recordEvent("show_shoppingcart_edit");
    isExpored_ = true;
}

// ------------------------------------------------------------ requests

void QVShoppingCartController::startRequest() {
    // The loading view is for a screen that has had no cart yet. A later fetch leaves the cart
    // visible.
    if (!firstSucceed_) jq_showLoading(view());
    auto request = std::make_shared<QVCartRequest>();
    std::weak_ptr<QVShoppingCartController> weak = self();
    request->startWithSuccess(
        [weak](const auto&, const auto&, const std::any& data) {
            auto s = weak.lock();
            if (!s) return;
            s->endRefreshing();
            jq_hideLoading(s->view());
            // applyReply has already shown a toast and reported the problem. The error view is
            // added just while no cart has ever loaded; after that the old cart stays on screen.
            if (!s->applyReply(data, kQVCartPath)) {
                if (!s->firstSucceed_) s->showErrorView();
                return;
            }
            s->firstSucceed_ = true;
            // Reached after a readable cart alone, so a failed fetch leaves the recommendations as
            // they are.
            s->commodityListDataManager_->refreshCommodityList();
        },
        [weak](const auto&, const NSErrorPtr& error) {
            auto s = weak.lock();
            if (!s) return;
            s->endRefreshing();
            if (!s->firstSucceed_) {
                jq_hideLoading(s->view());
                s->showErrorView();
            }
            s->requestFailureShowToast(error, kQVCartPath);
        });
}

void QVShoppingCartController::endRefreshing() {
    // Runs after each cart fetch, pulled or not, and when edit mode starts, so it first checks
    // that a refresh is in progress.
    if (refreshView_ && refreshView_->isRefreshing()) refreshView_->endRefreshing();
}

void QVShoppingCartController::retryClicked() {
    if (errorView_) errorView_->setHidden(true);
    startRequest();
}

bool QVShoppingCartController::applyReply(const std::any& data, const std::string& path) {
    auto cart = QVDataObject<QVCartModel>(data);
    if (!cart) {
        // A success without a cart is a failure of the call, not an empty
        // cart: what is shown stays, and the member is told to try again.
        QVSearchBuglyReport::reportMessage(kMalformedMessage, path);
        showToastWithText(view(), kTryLaterMessage);
        return false;
    }
    // The answer replaces the stored cart as a whole; nothing is merged. repickModel_ is not
    // touched, so a caller that may run in edit mode has to make that copy again, as updateCount
    // and deleteByIds do.
    onlineModel_ = cart;
    if (!cart->toastMessage.empty()) showToastWithText(view(), cart->toastMessage);
    handleData();
    return true;
}

void QVShoppingCartController::requestFailureShowToast(const NSErrorPtr& error, const std::string& path) {
    std::string text = kTryLaterMessage;
    // Being offline wins over a text from the server. Otherwise an error with code 4030 and a
    // non-empty message shows that message, and the rest, a null error included, get the general
    // text.
    if (KVReachability::sharedReachability()->status() == KVReachabilityStatus::NotReachable)
        text = kNoNetworkMessage;
    else if (error && error->code == kServerMessageCode && !QVErrorMessage(*error).empty())
        text = QVErrorMessage(*error);
    showToastWithText(view(), text);
    QVSearchBuglyReport::reportError(error, path);
}

// Sets the tick of the listed lines. Edit mode changes its own copy and redraws at once; outside
// it the server is asked, and the ticks change when its cart comes back.
void QVShoppingCartController::updateByIds(const std::vector<int64_t>& list, bool checked) {
    if (isRepicking_) {
        if (!repickModel_) return;
        for (const auto& group : repickModel_->cartGroupList)
            for (const auto& line : group->cartItemList) {
                if (std::find(list.begin(), list.end(), line->id) == list.end()) continue;
                if (line->checked != checked) repickModel_->totalCnt += checked ? 1 : -1;
                line->checked = checked;
            }
        // The group and cart ticks follow from the lines, so they are worked out again before the
        // redraw reads them.
        recheckGroupData();
        handleData();
        return;
    }
    jq_showLoading(view());
    auto request = std::make_shared<QVCartSelectRequest>();
    request->ids = list;
    request->checked = checked;
    std::weak_ptr<QVShoppingCartController> weak = self();
    request->startWithSuccess(
        [weak](const auto&, const auto&, const std::any& data) {
            if (auto s = weak.lock()) {
                jq_hideLoading(s->view());
                s->applyReply(data, kQVCartSelectPath);
            }
        },
        [weak](const auto&, const NSErrorPtr& error) {
            if (auto s = weak.lock()) {
                jq_hideLoading(s->view());
                s->requestFailureShowToast(error, kQVCartSelectPath);
            }
        });
}

// Derives each group's tick from its lines and the cart's tick from its groups. With groups of two
// and one lines and just the first two lines ticked, one group of two is full, so the cart is not.
// A group without lines counts as full, since 0 equals 0.
void QVShoppingCartController::recheckGroupData() {
    if (!repickModel_) return;
    size_t checkedGroups = 0;
    for (const auto& group : repickModel_->cartGroupList) {
        size_t checkedLines = 0;
        for (const auto& line : group->cartItemList) checkedLines += line->checked ? 1 : 0;
        group->allChecked = checkedLines == group->cartItemList.size();
        checkedGroups += group->allChecked ? 1 : 0;
    }
    repickModel_->allChecked = checkedGroups == repickModel_->cartGroupList.size();
}

void QVShoppingCartController::selectAll() {
    if (isRepicking_) {
        if (!repickModel_) return;
        // The target is taken before allChecked is overwritten and then applied to all groups and
        // lines. The count moves just for lines that change: with 1 of 3 ticked, two more are
        // added and it becomes 3.
        const bool check = !repickModel_->allChecked;
        repickModel_->allChecked = check;
        for (const auto& group : repickModel_->cartGroupList) {
            group->allChecked = check;
            for (const auto& line : group->cartItemList) {
                if (check && !line->checked) ++repickModel_->totalCnt;
                if (!check && line->checked) --repickModel_->totalCnt;
                line->checked = check;
            }
        }
        handleData();
        return;
    }
    if (!onlineModel_) return;
    // Lines of invalid groups are left out of the request. The wanted state is the opposite of the
    // stored allChecked, and the button itself changes when the answer is drawn.
    std::vector<int64_t> list;
    for (const auto& group : onlineModel_->cartGroupList)
        if (!group->invalid)
            for (const auto& line : group->cartItemList) list.push_back(line->id);
    updateByIds(list, !onlineModel_->allChecked);
}

void QVShoppingCartController::updateCount(int64_t count, int64_t cartItemId, int64_t operation) {
    // Dropped, not queued: the answer redraws the line with the server's
    // count and flags, and a tap counted from what was shown before it would
    // step past what the server now allows.
    if (isUpdateCount_) return;
    isUpdateCount_ = true;
    auto request = std::make_shared<QVCartUpdateCountRequest>();
    request->id = cartItemId;
    request->count = count;
    request->operation = operation;
    std::weak_ptr<QVShoppingCartController> weak = self();
    // Both outcomes run this, readable cart or not; otherwise the flag would stay set and later
    // count changes would be dropped. It is cleared 0.3 seconds after the answer, so taps just
    // after the redraw are dropped as well.
    const auto settle = [weak] {
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(0.3 * NSEC_PER_SEC)),
                       dispatch_get_main_queue(), [weak] {
                           if (auto s = weak.lock()) s->isUpdateCount_ = false;
                       });
    };
    request->startWithSuccess(
        [weak, settle](const auto&, const auto&, const std::any& data) {
            if (auto s = weak.lock(); s && s->applyReply(data, kQVCartUpdateCountPath)) {
                // applyReply has renewed onlineModel_, but the edit copy still holds the old
                // count. Leaving and entering edit mode makes a new copy, which also clears the
                // ticks set so far.
                if (s->isRepicking_) {
                    s->leaveEditMode();
                    s->enterEditMode();
                }
            }
            settle();
        },
        [weak, settle](const auto&, const NSErrorPtr& error) {
            if (auto s = weak.lock()) s->requestFailureShowToast(error, kQVCartUpdateCountPath);
            settle();
        });
}

// isRepicking says that the delete comes from the edit panel, not that edit mode is on. When it is
// true, edit mode ends with the answer, whether that is a success or a failure.
void QVShoppingCartController::deleteByIds(const std::vector<int64_t>& list, bool isRepicking) {
    jq_showLoading(view());
    auto request = std::make_shared<QVCartDeleteRequest>();
    request->ids = list;
    std::weak_ptr<QVShoppingCartController> weak = self();
    request->startWithSuccess(
        [weak, isRepicking](const auto&, const auto&, const std::any& data) {
            auto s = weak.lock();
            if (!s) return;
            jq_hideLoading(s->view());
            if (isRepicking) s->leaveEditMode();
            // Read after the leave above, so it is true just for a delete that did not come from
            // the edit panel but was answered during editing.
            const bool stillEditing = s->isRepicking_;
            if (!s->applyReply(data, kQVCartDeletePath)) return;
            // A delete from an invalid group's header while editing: the
            // copy is made again, so deleted lines do not linger in it.
            if (stillEditing) {
                s->leaveEditMode();
                // The delete may have emptied the cart. The redraw in leaveEditMode has then set
                // isEmpty_, and there is nothing left to edit.
                if (!s->isEmpty_) s->enterEditMode();
            }
        },
        [weak, isRepicking](const auto&, const NSErrorPtr& error) {
            auto s = weak.lock();
            if (!s) return;
            jq_hideLoading(s->view());
            if (isRepicking) s->leaveEditMode();
            s->requestFailureShowToast(error, kQVCartDeletePath);
        });
}

// ------------------------------------------------------------ settle and edit

void QVShoppingCartController::actionClicked() {
    if (isRepicking_) {
        if (!repickModel_ || repickModel_->totalCnt == 0) return;
        std::weak_ptr<QVShoppingCartController> weak = self();
        auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
            std::string("要删除所选商品?"), std::string("取消"), nullptr, std::string("删除"), [weak](JQAlertView&) {
                auto s = weak.lock();
                // Edit mode may have ended while the alert was open; the copy is then gone and
                // nothing is deleted.
                if (!s || !s->repickModel_) return;
                // The ticks are read when the member confirms, not when the alert opens. The three
                // lists are filled together, with an empty string for a missing id, so entries at
                // the same position belong to the same line.
                std::vector<int64_t> list;
                nlohmann::json shops = nlohmann::json::array(), skus = nlohmann::json::array();
                for (const auto& group : s->repickModel_->cartGroupList)
                    for (const auto& line : group->cartItemList)
                        if (line->checked) {
                            list.push_back(line->id);
                            shops.push_back(group->shopId.value_or(""));
                            skus.push_back(line->skuId.value_or(""));
                        }
                s->deleteByIds(list, true);
                QVCartStatistics::recordEvent("click_shoppingcart_settlement",
                                              {{"shopid", shops.dump()}, {"itemid", skus.dump()}, {"status", "删除"}});
            });
        alert->show();
        return;
    }
    if (!onlineModel_) return;
    nlohmann::json items = nlohmann::json::array();
    nlohmann::json shops = nlohmann::json::array(), skus = nlohmann::json::array();
    for (const auto& group : onlineModel_->cartGroupList)
        for (const auto& line : group->cartItemList) {
            if (!line->checked) continue;
            // A missing id leaves its key out of the checkout item, while the statistics lists
            // below take an empty string to keep their positions matched.
            nlohmann::json item = {{"count", line->cnt}};
            if (line->skuId) item["spuId"] = *line->skuId;
            if (group->shopId) item["storeId"] = *group->shopId;
            items.push_back(item);
            shops.push_back(group->shopId.value_or(""));
            skus.push_back(line->skuId.value_or(""));
        }
    // With no line ticked, checkout does not open and no event is recorded.
    if (items.empty()) return;
    // The checkout page gets the items as JSON text in one parameter, because dump turns the array
    // into a string.
    JQRouter::instance()->pushViewControllerByUrl(kCheckoutURL, {{"items", items.dump()}});
    QVCartStatistics::recordEvent("click_shoppingcart_settlement",
                                  {{"shopid", shops.dump()}, {"itemid", skus.dump()}, {"status", "结算"}});
}

void QVShoppingCartController::optionClicked() {
    if (isRepicking_) {
        leaveEditMode();
        return;
    }
    // An empty cart still holds the placeholder group from handleData, so the model alone does not
    // tell that there is nothing to edit.
    if (!onlineModel_ || isEmpty_) return;
    enterEditMode();
}

void QVShoppingCartController::enterEditMode() {
    if (!onlineModel_) return;
    QVCartStatistics::recordEvent("click_shoppingcart_edit");
    editButton_->setTitle("完成", UIControlStateNormal);
    // The changes below are made to this copy. The server's cart stays in onlineModel_ and is what
    // the screen goes back to on leaving.
    repickModel_ = onlineModel_->copyThroughJSON();
    repickModel_->totalCnt = 0;
    repickModel_->canAllCheck = true;
    repickModel_->allChecked = false;
    repickModel_->totalPrice = "";
    // Editing starts with no line ticked, whatever is ticked for checkout. Ticking is allowed on
    // every line, those of invalid groups included, since a tick here marks a line for deletion.
    for (const auto& group : repickModel_->cartGroupList) {
        group->allChecked = false;
        group->canAllCheck = true;
        for (const auto& line : group->cartItemList) {
            line->checked = false;
            line->canCheck = true;
            line->slideDisable = true;
        }
    }
    // Set before handleData, where actionBtnTitle reads it and shows "删除", disabled at first
    // because totalCnt is 0.
    isRepicking_ = true;
    removeRefreshView();
    handleData();
}

void QVShoppingCartController::leaveEditMode() {
    // Request callbacks may call this after edit mode has already ended; the list is then neither
    // attached again nor redrawn.
    if (!isRepicking_) return;
    editButton_->setTitle("编辑", UIControlStateNormal);
    repickModel_.reset();
    // The mode is switched off before handleData, so the action button goes back to settling with
    // the stored cart's total.
    isRepicking_ = false;
    if (refreshView_) refreshView_->attachToScrollView(collection_);
    handleData();
}

// ------------------------------------------------------------ render

void QVShoppingCartController::layoutForCart(bool hasLines) {
    const CGRect b = view()->bounds();
    // Without lines the panel is hidden and the list takes over its space: in a 667-point view,
    // 667 high and not 615.
    const CGFloat height = hasLines ? b.size.height - kBarHeight - JQSafeAreaBottomHeight() : b.size.height;
    collection_->setFrame(CGRectMake(0, 0, b.size.width, height));
}

void QVShoppingCartController::handleData() {
    const auto shown = model();
    // An earlier empty redraw leaves one made-up group in onlineModel_, recognised here by its
    // pointer. Without this test a second redraw would take it for a real group and show the panel
    // and edit button for an empty cart.
    const bool hasGroups = shown && !shown->cartGroupList.empty() &&
                           !(shown->cartGroupList.size() == 1 && shown->cartGroupList.front() == placeholder_);
    if (hasGroups) {
        isEmpty_ = false;
        editButton_->setHidden(false);
        allPannel_->setHidden(false);
        layoutForCart(true);
        selectAllBtn_->setEnabled(shown->canAllCheck);
        selectAllBtn_->setSelected(shown->allChecked);
        totalPrice_->setText(shown->totalPrice);
        actionBtnTitle();
        for (const auto& group : shown->cartGroupList)
            for (const auto& line : group->cartItemList) {
                // Cells are given a line and not its group, so each line carries the group's shop
                // id and invalid flag.
                line->shopId = group->shopId;
                line->invalid = group->invalid;
            }
    } else {
        // An empty cart is drawn as one group with one blank line, so the section and item counts
        // need no special case and give one row. isEmpty_ tells the cell, header and size methods
        // to treat that row differently.
        auto placeholder = std::make_shared<QVCartGroupModel>();
        placeholder->cartItemList.push_back(std::make_shared<QVCartItemModel>());
        if (!onlineModel_) onlineModel_ = std::make_shared<QVCartModel>();
        placeholder_ = placeholder;
        isEmpty_ = true;
        onlineModel_->cartGroupList = {placeholder};
        allPannel_->setHidden(true);
        editButton_->setHidden(true);
        layoutForCart(false);
    }
    collection_->reloadData();
}

void QVShoppingCartController::actionBtnTitle() {
    if (isRepicking_) {
        payThemBtn_->setTitle("删除", UIControlStateNormal);
        // Follows the count of ticked lines, so unticking the last one disables the button again.
        payThemBtn_->setEnabled(repickModel_ && repickModel_->totalCnt != 0);
        return;
    }
    // Settling uses the total from the stored cart: 3 gives "结算(3)", while 0 gives the bare title
    // and a disabled button.
    const int64_t total = onlineModel_ ? onlineModel_->totalCnt : 0;
    if (total != 0) {
        payThemBtn_->setTitle("结算(" + std::to_string(total) + ")", UIControlStateNormal);
        payThemBtn_->setEnabled(true);
    } else {
        payThemBtn_->setTitle("结算", UIControlStateNormal);
        payThemBtn_->setEnabled(false);
    }
}

// ------------------------------------------------------------ the list

long QVShoppingCartController::numberOfSectionsInCollectionView(UICollectionView*) {
    const auto shown = model();
    // The extra section holds the recommendations: two groups give sections 0 to 2, with the
    // recommendations in 2. It is there even when no cart has loaded.
    return (shown ? static_cast<long>(shown->cartGroupList.size()) : 0) + 1;
}

long QVShoppingCartController::collectionViewNumberOfItemsInSection(UICollectionView*, long section) {
    const auto shown = model();
    const long groups = shown ? static_cast<long>(shown->cartGroupList.size()) : 0;
    // Also covers a missing cart: groups is then 0, so each section goes to the manager and shown
    // is not dereferenced below.
    if (section >= groups) return commodityListDataManager_->numberOfRowForCommodityItems();
    return static_cast<long>(shown->cartGroupList[section]->cartItemList.size());
}

std::shared_ptr<UICollectionViewCell> QVShoppingCartController::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    const auto shown = model();
    const long groups = shown ? static_cast<long>(shown->cartGroupList.size()) : 0;
    if (indexPath.section() >= groups)
        return commodityListDataManager_->collectionViewCellForItemAtIndexPath(collectionView, indexPath);
    // Has to come before the line cell, because the placeholder's line is blank and is there just
    // to make a row.
    if (isEmpty_) return collectionView->dequeueReusableCellWithReuseIdentifier("QVCartEmptyCell", indexPath);
    const auto& group = shown->cartGroupList[indexPath.section()];
    auto cell = std::dynamic_pointer_cast<QVCartItemCell>(
        collectionView->dequeueReusableCellWithReuseIdentifier("QVCartItemCell", indexPath));
    // An index past the group's lines gets the cell back without a model, which avoids reading
    // beyond the list.
    if (!cell || indexPath.item() >= static_cast<long>(group->cartItemList.size())) return cell;
    cell->setModel(group->cartItemList[indexPath.item()]);
    cell->setDelegate(self());
    if (indexPath.item() == static_cast<long>(group->cartItemList.size()) - 1) {
        // Gives the cell the same size as collectionViewLayoutSizeForItemAtIndexPath does, before
        // the corners of the group's last line are rounded.
        cell->setFrame(CGRectMake(cell->frame().origin.x, cell->frame().origin.y, screenWidth() - 20, QVCartItemCell::kHeight));
        addRoundedCornersWithRadii(*cell, 4 | 8, CGSizeMake(12, 12));
    } else {
        // Cells are reused: one that was last in its group earlier would otherwise keep its
        // rounded corners in the middle of another group.
        cell->layer()->setMask(nullptr);
    }
    return cell;
}

std::shared_ptr<UICollectionReusableView> QVShoppingCartController::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    UICollectionView* collectionView, const std::string& kind, const NSIndexPath& indexPath) {
    const auto shown = model();
    const long groups = shown ? static_cast<long>(shown->cartGroupList.size()) : 0;
    if (indexPath.section() >= groups)
        return commodityListDataManager_->collectionViewViewForSupplementaryElementOfKindAtIndexPath(collectionView, kind,
                                                                                                    indexPath);
    // The empty row has no header, in step with the zero header size returned for it further down.
    if (isEmpty_) return nullptr;
    const auto& group = shown->cartGroupList[indexPath.section()];
    // The header size method tests the same flag, so a change to which groups count as invalid has
    // to be made in both places.
    if (group->invalid) {
        auto header = std::dynamic_pointer_cast<QVCartInvalidatedHeaderView>(
            collectionView->dequeueReusableSupplementaryViewOfKind(kHeaderKind, "QVCartInvalidatedHeaderView", indexPath));
        if (header) {
            header->setModel(group);
            header->setDelegate(self());
        }
        return header;
    }
    auto header = std::dynamic_pointer_cast<QVCartGroupHeaderView>(
        collectionView->dequeueReusableSupplementaryViewOfKind(kHeaderKind, "QVCartGroupHeaderView", indexPath));
    if (header) {
        header->setModel(group);
        header->setDelegate(self());
    }
    return header;
}

CGSize QVShoppingCartController::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                                            const NSIndexPath& indexPath) {
    const auto shown = model();
    const long groups = shown ? static_cast<long>(shown->cartGroupList.size()) : 0;
    if (indexPath.section() >= groups) return commodityListDataManager_->sizeForItemAtIndex(indexPath.item());
    if (isEmpty_) return CGSizeMake(screenWidth(), 300);
    // The 20 points are the left and right insets of 10 that the group sections get below.
    return CGSizeMake(screenWidth() - 20, QVCartItemCell::kHeight);
}

UIEdgeInsets QVShoppingCartController::collectionViewLayoutInsetForSectionAtIndex(UICollectionView*, UICollectionViewLayout*,
                                                                                  long section) {
    const auto shown = model();
    if (section >= (shown ? static_cast<long>(shown->cartGroupList.size()) : 0))
        return commodityListDataManager_->insetForSection();
    // The bottom inset of 12 separates one group from the next, while lines within a group touch,
    // because their line spacing is 0.
    return UIEdgeInsetsMake(0, 10, 12, 10);
}

CGFloat QVShoppingCartController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView*,
                                                                                          UICollectionViewLayout*,
                                                                                          long section) {
    const auto shown = model();
    if (section >= (shown ? static_cast<long>(shown->cartGroupList.size()) : 0))
        return commodityListDataManager_->minimumLineSpacingForSection();
    return 0;
}

CGFloat QVShoppingCartController::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UICollectionView*,
                                                                                               UICollectionViewLayout*,
                                                                                               long section) {
    const auto shown = model();
    if (section >= (shown ? static_cast<long>(shown->cartGroupList.size()) : 0))
        return commodityListDataManager_->minimumInteritemSpacingForSection();
    return 0;
}

CGSize QVShoppingCartController::collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView*,
                                                                                     UICollectionViewLayout*,
                                                                                     long section) {
    const auto shown = model();
    const long groups = shown ? static_cast<long>(shown->cartGroupList.size()) : 0;
    if (section >= groups) return commodityListDataManager_->referenceSizeForHeaderInSection();
    // Tested before the group is read, since the placeholder group would otherwise get a header
    // height of its own.
    if (isEmpty_) return CGSizeMake(0, 0);
    const auto& group = shown->cartGroupList[section];
    const CGFloat width = screenWidth() - 20;
    if (group->invalid || group->groupDesc.empty()) return CGSizeMake(width, 48);
    // The description is measured in a box 68 points narrower than the screen, so 307 wide on a
    // 375-point screen, and 36 high. A measured height of 15 gives a header of 58 + 15 = 73;
    // groups without a description took the fixed 48 above.
    const CGSize desc = qv_sizeWithFont(group->groupDesc, UIFont::systemFontOfSize(12), CGSizeMake(screenWidth() - 68, 36));
    return CGSizeMake(width, 58 + desc.height);
}
