// The results area of the search screen, a child controller: it sends the
// product search for a keyword, pages through the answer with the footer
// (page number and the last result's item code as the cursor) and shows the
// products two to a row. A keyword that finds nothing shows
// "未找到相关商品，换个词试试？" and the server's recommendations under
// "推荐商品"; recommendations never show once a result has arrived.
//
// A failed or malformed first page shows the busy error state whose retry
// repeats the query; a failed further page leaves the list as it is and the
// footer can ask for the same page again. Only the answer of the latest
// request is handled: one that was cancelled or replaced (the member tapped
// into the field, or a new keyword was searched) changes nothing, so a
// dropped search never shows an error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "JQUI/Feedback/JQLoadMoreView.h"
#include "QVSearch/Classes/QVSearchModels.h"
#include "QVSearch/Classes/QVSearchQueryRequest.h"
#include "UIKit/UITableView.h"

class QVSearchResultController : public JQBaseController, public UITableViewDataSource, public UITableViewDelegate {
    OBJC_CLASS(QVSearchResultController, JQBaseController)
public:
    static constexpr int64_t kPageSize = 20;
    static constexpr const char* kEmptyText = "未找到相关商品，换个词试试？";
    static constexpr const char* kRecommendTitle = "推荐商品";

    void viewDidLoad() override;

    const std::optional<std::string>& keyWord() const { return keyWord_; }
    void setKeyWord(std::optional<std::string> keyWord) { keyWord_ = std::move(keyWord); }
    uint64_t keyWordSource() const { return keyWordSource_; }
    void setKeyWordSource(uint64_t source) { keyWordSource_ = source; }

    // Sends the query for the current keyword, source, cursor and page.
    void startSearchQuery();
    // Cancels a query in flight and drops everything shown; the next query
    // starts at page 0 without a cursor.
    void removePreviousResultView();

    const std::optional<std::string>& lastItemCode() const { return lastItemCode_; }
    int64_t requestPage() const { return requestPage_; }
    const std::shared_ptr<QVSearchQueryRequest>& curRequest() const { return curRequest_; }
    const QVSearchQueryListModelPtr& model() const { return model_; }
    const std::vector<QVSearchCardModelPtr>& resultModels() const { return resultModels_; }
    bool isAddTableView() const { return isAddTableView_; }
    const std::shared_ptr<JQTableView>& tableView();
    const std::shared_ptr<JQLoadMoreView>& loadMoreView() const { return loadMoreView_; }

    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    long tableViewNumberOfRowsInSection(UITableView*, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long section) override;
    CGFloat tableViewHeightForFooterInSection(UITableView*, long) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView*, long section) override;
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView*, long) override;

private:
    void handleData();
    void addTableView();
    // The recommended cards shown: the latest reply's, while no result is held.
    std::vector<QVSearchCardModelPtr> shownRecommendations() const;
    std::shared_ptr<QVSearchResultController> self();

    std::optional<std::string> keyWord_;
    uint64_t keyWordSource_ = 0;
    std::optional<std::string> lastItemCode_;
    int64_t requestPage_ = 0;
    std::shared_ptr<QVSearchQueryRequest> curRequest_;
    QVSearchQueryListModelPtr model_;
    std::vector<QVSearchCardModelPtr> resultModels_;
    std::shared_ptr<JQTableView> tableView_;
    std::shared_ptr<JQLoadMoreView> loadMoreView_;
    bool isAddTableView_ = false;
};
