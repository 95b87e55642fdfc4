// The history area of the search screen: a one-row grouped table whose
// heading is "历史搜索" with the delete button (shown while there is
// history) and whose row holds the tags. A tap anywhere or a scroll tells
// the screen (so the keyboard can go down); a tapped tag asks it to search
// that entry; the delete button clears the history at once.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQTableView.h"
#include "QVSearch/Classes/QVSearchRecordsHeaderView.h"
#include "QVSearch/Classes/QVSearchRecordsHistoryCell.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIView.h"

class QVSearchRecordDelegate {
public:
    virtual ~QVSearchRecordDelegate() = default;
    virtual void didScrollSearchRecordsView() = 0;
    virtual void didSelectSearchRecord(const std::string& entry) = 0;
    virtual void didClickTableView() = 0;
};

class QVSearchRecordsView : public UIView,
                            public UITableViewDataSource,
                            public UITableViewDelegate,
                            public QVSearchRecordsHeaderDelegate,
                            public QVSearchRecordsHistoryCellDelegate {
    OBJC_CLASS(QVSearchRecordsView, UIView)
public:
    explicit QVSearchRecordsView(CGRect frame);
    // Two steps: the table's data source, delegate and tap target is this view.
    static std::shared_ptr<QVSearchRecordsView> create(CGRect frame);

    std::shared_ptr<QVSearchRecordDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSearchRecordDelegate>& d) { delegate_ = d; }
    const std::shared_ptr<JQTableView>& recordsTableView();
    void clickTableView();

    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 1; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long) override;
    CGFloat tableViewHeightForFooterInSection(UITableView*, long) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView*, long) override;
    void scrollViewDidScroll(UIScrollView*) override;

    void didRemoveAllHistoryRecords() override;
    void didSelectItem(const std::string& entry) override;

private:
    std::weak_ptr<QVSearchRecordDelegate> delegate_;
    std::shared_ptr<JQTableView> recordsTableView_;
};
