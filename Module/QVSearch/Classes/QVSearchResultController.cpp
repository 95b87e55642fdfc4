/*
 * Runs a keyword search page by page and shows the cards two to a row, with recommendations in a
 * second section while no result is held. startSearchQuery sends the current keyword, cursor and
 * page; its answer sets model_ and goes to handleData, which appends the cards, moves the cursor
 * and page on, and adds or reloads the table. The load-more footer calls startSearchQuery again
 * for the next page. removePreviousResultView must run before a search for a new keyword,
 * otherwise the new cards are appended to the old ones and the old cursor is sent.
 */
#include "QVSearch/Classes/QVSearchResultController.h"

#include <limits>

#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Base/UITableView+JQAdaptIOS.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "LWUI/Refresh/UIScrollView+MSPullToRefresh.h"
#include "QVSearch/Classes/QVSearchCardCell.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVSearchResultController);

namespace {
constexpr const char* kCardCellIdentifier = "QVSearchCardCell";
constexpr const char* kPlainCellIdentifier = "UITableViewCell";
constexpr CGFloat kSmallestResultHeight = std::numeric_limits<CGFloat>::min();
constexpr CGFloat kEmptyRowHeight = 130;
constexpr CGFloat kRecommendHeaderHeight = 20;
constexpr unsigned long long kBusyState = 2;

UIColor background2() { return JQStylePaletteColor(&JQStyleConfiguration::background2); }

// Gives null past the end, which is how the right half of the last row stays empty when the number
// of cards is odd.
QVSearchCardModelPtr cardAt(const std::vector<QVSearchCardModelPtr>& cards, size_t index) {
    return index < cards.size() ? cards[index] : nullptr;
}

// Rounds up so that an odd card gets its own row: 4 cards make 2 rows, 5 make 3 and 0 make 0.
long rowsFor(size_t cards) { return static_cast<long>((cards + 1) / 2); }
}  // namespace

std::shared_ptr<QVSearchResultController> QVSearchResultController::self() {
    return std::dynamic_pointer_cast<QVSearchResultController>(shared_from_this());
}

void QVSearchResultController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    view()->setBackgroundColor(background2());
}

const std::shared_ptr<JQTableView>& QVSearchResultController::tableView() {
    if (!tableView_) {
        const CGRect screen = UIScreen::mainScreen()->bounds();
        tableView_ = std::make_shared<JQTableView>(
            CGRectMake(0, 0, screen.size.width, screen.size.height - JQStatusBarHeight() - 44), UITableViewStyle::Grouped);
        tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        tableView_->setBackgroundColor(background2());
        tableView_->setAllowsSelection(false);
        tableView_->registerClassForCellReuseIdentifier<QVSearchCardCell>(kCardCellIdentifier);
        tableView_->registerClassForCellReuseIdentifier<UITableViewCell>(kPlainCellIdentifier);
        adaptIOS(*tableView_);
        tableView_->setDataSource(self());
        tableView_->setDelegate(self());
    }
    return tableView_;
}

// ------------------------------------------------------------ queries

void QVSearchResultController::startSearchQuery() {
    auto request = std::make_shared<QVSearchQueryRequest>();
    request->keyWord = keyWord_;
    request->keyWordSource = static_cast<int64_t>(keyWordSource_);
    request->lastItemCode = lastItemCode_;
    // The page sent is the stored one; it moves on only in handleData after a successful answer,
    // so a repeated query asks for the same page.
    request->page = requestPage_;
    request->size = kPageSize;
    // Set before the request starts, because the callbacks compare against it to recognise the
    // latest request.
    curRequest_ = request;
    jq_showLoading(view());
    std::weak_ptr<QVSearchResultController> weak = self();
    // Held weakly because the callbacks are handed to the request itself; a strong capture could
    // make it keep itself alive.
    std::weak_ptr<QVSearchQueryRequest> sent = request;
    // Only the latest request's answer counts: a cancelled or replaced one
    // (its failure path runs when it is cancelled) must not touch the area.
    const auto current = [weak, sent]() -> std::shared_ptr<QVSearchResultController> {
        auto s = weak.lock();
        auto r = sent.lock();
        return s && r && s->curRequest_ == r ? s : nullptr;
    };
    request->startWithSuccess(
        [current](const auto&, const auto&, const std::any& data) {
            auto s = current();
            if (!s) return;
            s->model_ = QVDataObject<QVSearchQueryListModel>(data);
            s->handleData();
        },
        [current](const auto&, const NSErrorPtr&) {
            auto s = current();
            if (!s) return;
            // An empty model_ is what makes handleData take its failure path.
            s->model_.reset();
            s->handleData();
        });
}

void QVSearchResultController::handleData() {
    jq_hideLoading(view());
    // Done before the result is examined, so the footer stops refreshing after a failed page too.
    if (isAddTableView_ && loadMoreView_) loadMoreView_->endRefresh(true);
    if (!model_) {
        // Cards already shown stay, with page and cursor untouched. The error state appears only
        // when no result is held.
        if (!resultModels_.empty()) return;
        std::weak_ptr<QVSearchResultController> weak = self();
        jq_showLoadErrorWithLoadingViewStateRetryBlock(view(), kBusyState, [weak] {
            if (auto s = weak.lock()) s->startSearchQuery();
        });
        return;
    }
    // A reply may carry no list or an empty one; both leave the collected cards as they are.
    if (model_->cardVOList && !model_->cardVOList->empty())
        resultModels_.insert(resultModels_.end(), model_->cardVOList->begin(), model_->cardVOList->end());
    if (!resultModels_.empty()) {
        const auto& last = resultModels_.back();
        // The cursor comes from the last card collected. If that card has no item code, the
        // earlier cursor is kept.
        if (last && last->listItemVO && !last->listItemVO->itemCode.empty()) lastItemCode_ = last->listItemVO->itemCode;
    }
    // addTableView also creates the footer, so after either branch loadMoreView_ is set and can be
    // used below.
    if (isAddTableView_)
        tableView()->reloadData();
    else
        addTableView();
    // After page 0 with more to come, the next query asks for page 1; on the last page the number
    // stays and the footer is disabled and hidden.
    if (model_->hasMore) ++requestPage_;
    loadMoreView_->setRefreshEnabled(model_->hasMore);
    loadMoreView_->setHiddenRefresh(!model_->hasMore);
}

void QVSearchResultController::addTableView() {
    isAddTableView_ = true;
    view()->addSubview(tableView());
    tableView_->reloadData();
    loadMoreView_ = JQLoadMoreView::create(tableView_, 2, true, 0);
    loadMoreView_->setTriggerLoadMoreMode(LWTriggerLoadMoreModeEdge);
    // The controller owns the footer and the footer holds this handler, so a strong capture would
    // keep the controller alive.
    std::weak_ptr<QVSearchResultController> weak = self();
    loadMoreView_->addRefreshingHandler([weak](const std::shared_ptr<LWRefreshView>&) {
        if (auto s = weak.lock()) s->startSearchQuery();
    });
    // The footer starts disabled; handleData, the caller, then sets it from hasMore.
    loadMoreView_->setRefreshEnabled(false);
    lw_setOriginalContentInset(*tableView_, UIEdgeInsetsZero);
}

void QVSearchResultController::removePreviousResultView() {
    jq_hideLoading(view());
    if (loadMoreView_) loadMoreView_->endRefresh(true);
    // An answered request stays in curRequest_, so this branch runs after a finished search as
    // well as during one. That matters because the cursor and page are reset only here.
    if (curRequest_) {
        // The member is emptied before the cancel, since cancelling runs the failure callback;
        // that callback then finds no current request and shows no error. The local pointer keeps
        // the request alive meanwhile.
        auto request = std::move(curRequest_);
        curRequest_.reset();
        request->cancleTask();
        lastItemCode_.reset();
        requestPage_ = 0;
    }
    if (isAddTableView_) {
        if (loadMoreView_) loadMoreView_->removeFromSuperview();
        loadMoreView_.reset();
        isAddTableView_ = false;
        if (tableView_) tableView_->removeFromSuperview();
        // Dropping the table makes the next tableView() call build a fresh one.
        tableView_.reset();
    }
    resultModels_.clear();
}

// ------------------------------------------------------------ table

std::vector<QVSearchCardModelPtr> QVSearchResultController::shownRecommendations() const {
    if (!resultModels_.empty() || !model_ || !model_->hotCardVOList) return {};
    return *model_->hotCardVOList;
}

long QVSearchResultController::tableViewNumberOfRowsInSection(UITableView*, long section) {
    // With no results, section 0 still has one row, which carries the empty message. Section 1 has
    // no rows when there is nothing to recommend.
    if (section == 0) return resultModels_.empty() ? 1 : rowsFor(resultModels_.size());
    return rowsFor(shownRecommendations().size());
}

std::shared_ptr<UITableViewCell> QVSearchResultController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                         const NSIndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row());
    if (indexPath.section() == 0 && resultModels_.empty()) {
        auto cell = tableView->dequeueReusableCellWithIdentifier(kPlainCellIdentifier);
        cell->setBackgroundColor(background2());
        cell->contentView()->setBackgroundColor(background2());
        // A reused cell may hold an earlier label. The copy is needed because removal changes the
        // list being walked.
        for (const auto& subview : std::vector(cell->contentView()->subviews())) subview->removeFromSuperview();
        auto label = std::make_shared<UILabel>();
        setStyleCodeText(label, "14_gray2_regular", kEmptyText);
        label->sizeToFit();
        CGRect frame = label->frame();
        frame.origin = CGPointMake((tableView->bounds().size.width - frame.size.width) / 2, 50);
        label->setFrame(frame);
        cell->contentView()->addSubview(label);
        return cell;
    }
    const auto cards = indexPath.section() == 0 ? resultModels_ : shownRecommendations();
    auto cell = tableView->dequeueReusableCell<QVSearchCardCell>(kCardCellIdentifier);
    // Row 2 takes cards 4 and 5; with five cards in all, the right one is null.
    cell->setLeftModelRightModel(cardAt(cards, 2 * row), cardAt(cards, 2 * row + 1));
    return cell;
}

CGFloat QVSearchResultController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    // This test must match the one in the cell method, so that the message row gets its fixed
    // height and card rows are measured from their cards.
    if (indexPath.section() == 0 && resultModels_.empty()) return kEmptyRowHeight;
    const auto row = static_cast<size_t>(indexPath.row());
    const auto cards = indexPath.section() == 0 ? resultModels_ : shownRecommendations();
    return QVSearchCardCell::cellHeightWithLeftModelRightModelCellRow(cardAt(cards, 2 * row),
                                                                      cardAt(cards, 2 * row + 1), indexPath.row());
}

CGFloat QVSearchResultController::tableViewHeightForHeaderInSection(UITableView*, long section) {
    // The heading view below uses the same condition, so the title is added only when this height
    // makes room for it.
    return section == 1 && !shownRecommendations().empty() ? kRecommendHeaderHeight : kSmallestResultHeight;
}

CGFloat QVSearchResultController::tableViewHeightForFooterInSection(UITableView*, long) { return kSmallestResultHeight; }

std::shared_ptr<UIView> QVSearchResultController::tableViewViewForHeaderInSection(UITableView* tableView, long section) {
    auto header = std::make_shared<UIView>();
    header->setBackgroundColor(background2());
    if (section == 1 && !shownRecommendations().empty()) {
        header->setFrame(CGRectMake(0, 0, tableView->bounds().size.width, kRecommendHeaderHeight));
        auto label = std::make_shared<UILabel>();
        setStyleCodeText(label, "14_black_regular", kRecommendTitle);
        label->sizeToFit();
        CGRect frame = label->frame();
        frame.origin = CGPointMake(15, (kRecommendHeaderHeight - frame.size.height) / 2);
        label->setFrame(frame);
        header->addSubview(label);
    }
    return header;
}

std::shared_ptr<UIView> QVSearchResultController::tableViewViewForFooterInSection(UITableView*, long) {
    return std::make_shared<UIView>();
}
