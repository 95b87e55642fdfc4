/*
 * Shows the stored search history in a grouped table with a single row of tags and reports what
 * the user does there. Heights, heading and row content are each read from QVSearchRecordsDB when
 * the table asks for them, so no copy of the history is kept here and a change shows only after a
 * reload. The view is the delegate of the heading and of the tag row, and passes scrolls, taps and
 * chosen entries on to its own weakly held delegate. Clearing the history is the one action it
 * carries out itself.
 */
#include "QVSearch/Classes/QVSearchRecordsView.h"

#include <limits>

#include "JQStyle/JQStylePaletteColor.h"
#include "QVSearch/Classes/DB/QVSearchRecordsDB.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(QVSearchRecordsView);

namespace {
constexpr const char* kHeaderIdentifier = "QVSearchRecordsHeaderView";
constexpr const char* kCellIdentifier = "QVSearchRecordsHistoryCell";
// The smallest positive normal value, not a negative one. UIKit's grouped tables take a height of
// 0 as a request for the default spacing, so a tiny positive height is used to make a header or
// footer vanish.
constexpr CGFloat kSmallestHeight = std::numeric_limits<CGFloat>::min();
constexpr CGFloat kHeaderHeight = 40;
}  // namespace

QVSearchRecordsView::QVSearchRecordsView(CGRect frame) : UIView(frame) {}

std::shared_ptr<QVSearchRecordsView> QVSearchRecordsView::create(CGRect frame) {
    auto view = std::make_shared<QVSearchRecordsView>(frame);
    // The table is built here because recordsTableView calls shared_from_this, which works only
    // once make_shared has returned.
    view->addSubview(view->recordsTableView());
    return view;
}

const std::shared_ptr<JQTableView>& QVSearchRecordsView::recordsTableView() {
    if (!recordsTableView_) {
        recordsTableView_ = std::make_shared<JQTableView>(bounds(), UITableViewStyle::Grouped);
        recordsTableView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
        recordsTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        recordsTableView_->registerClassForHeaderFooterViewReuseIdentifier<QVSearchRecordsHeaderView>(kHeaderIdentifier);
        recordsTableView_->registerClassForCellReuseIdentifier<QVSearchRecordsHistoryCell>(kCellIdentifier);
        auto self = std::dynamic_pointer_cast<QVSearchRecordsView>(shared_from_this());
        recordsTableView_->setDataSource(self);
        recordsTableView_->setDelegate(self);
        auto tap = std::make_shared<UITapGestureRecognizer>();
        // Lets touches continue to the views below, so a tap on a tag still selects it as well as
        // reaching clickTableView.
        tap->setCancelsTouchesInView(false);
        // The view owns the table, which holds the recognizer and its block; a strong capture
        // would close that ring and keep the view alive.
        std::weak_ptr<QVSearchRecordsView> weak = self;
        tap->addActionBlock([weak](UIGestureRecognizer& recognizer) {
            if (recognizer.state() != UIGestureRecognizerStateRecognized) return;
            if (auto view = weak.lock()) view->clickTableView();
        });
        recordsTableView_->addGestureRecognizer(tap);
    }
    return recordsTableView_;
}

void QVSearchRecordsView::clickTableView() {
    if (auto d = delegate()) d->didClickTableView();
}

std::shared_ptr<UITableViewCell> QVSearchRecordsView::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                    const NSIndexPath&) {
    auto cell = tableView->dequeueReusableCell<QVSearchRecordsHistoryCell>(kCellIdentifier);
    cell->setDelegate(std::dynamic_pointer_cast<QVSearchRecordsView>(shared_from_this()));
    // The height method below reads the same records, so both must see the same history; after a
    // change the table has to be reloaded. With no history the row remains, at height 0.
    cell->setTags(QVSearchRecordsDB::sharedInstance()->allSearchRecords());
    return cell;
}

CGFloat QVSearchRecordsView::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&) {
    return QVSearchRecordsHistoryCell::getCellHeightByTags(QVSearchRecordsDB::sharedInstance()->allSearchRecords());
}

CGFloat QVSearchRecordsView::tableViewHeightForHeaderInSection(UITableView*, long) {
    return QVSearchRecordsDB::sharedInstance()->searchRecordsCount() > 0 ? kHeaderHeight : kSmallestHeight;
}

CGFloat QVSearchRecordsView::tableViewHeightForFooterInSection(UITableView*, long) { return kSmallestHeight; }

std::shared_ptr<UIView> QVSearchRecordsView::tableViewViewForHeaderInSection(UITableView* tableView, long) {
    auto header = std::dynamic_pointer_cast<QVSearchRecordsHeaderView>(
        tableView->dequeueReusableHeaderFooterViewWithIdentifier(kHeaderIdentifier));
    if (!header) return nullptr;
    header->setDelegate(std::dynamic_pointer_cast<QVSearchRecordsView>(shared_from_this()));
    // Setting the type also asks for a new layout, so a reused heading is laid out again.
    header->setType(0);
    return header;
}

std::shared_ptr<UIView> QVSearchRecordsView::tableViewViewForFooterInSection(UITableView*, long) {
    return std::make_shared<UIView>();
}

void QVSearchRecordsView::scrollViewDidScroll(UIScrollView*) {
    if (auto d = delegate()) d->didScrollSearchRecordsView();
}

void QVSearchRecordsView::didRemoveAllHistoryRecords() {
    // The records must go before the reload, which reads them again: the row then gets height 0
    // and the heading shrinks to the smallest height.
    QVSearchRecordsDB::sharedInstance()->removeAllSearchRecords();
    recordsTableView()->reloadData();
}

void QVSearchRecordsView::didSelectItem(const std::string& entry) {
    if (auto d = delegate()) d->didSelectSearchRecord(entry);
}
