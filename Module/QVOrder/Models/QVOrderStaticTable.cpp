/*
 * Carries a table's row descriptions from building to display. QVOrderRowData fills a description,
 * the lookup and height functions answer the table's questions by section and row, and
 * QVOrderCellForRow turns a description into a bound cell. An index outside the sections gives a
 * fallback value, so a table asking with an outdated path gets an answer.
 */
#include "QVOrder/Models/QVOrderStaticTable.h"

#include <cfloat>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVOrder/Models/QVOrderCardSupport.h"
#include "QVOrder/Models/QVOrderRowValue.h"

const QVStaticTableCellData* QVOrderRowAt(const QVOrderTableSections& sections, const NSIndexPath& path) {
    if (path.section() < 0 || static_cast<size_t>(path.section()) >= sections.size()) return nullptr;
    const auto& rows = sections[path.section()];
    if (path.row() < 0 || static_cast<size_t>(path.row()) >= rows.size()) return nullptr;
    // The sections keep ownership, so the pointer is good only while the row stays in them.
    return rows[path.row()].get();
}

long QVOrderRowCount(const QVOrderTableSections& sections, long section) {
    if (section < 0 || static_cast<size_t>(section) >= sections.size()) return 0;
    return static_cast<long>(sections[section].size());
}

CGFloat QVOrderRowHeight(const QVOrderTableSections& sections, const NSIndexPath& path) {
    const auto* row = QVOrderRowAt(sections, path);
    return row && row->cellHeight() > 0 ? row->cellHeight() : 10;
}

CGFloat QVOrderHeaderHeight(const QVOrderTableSections& sections, long section, CGFloat beyond) {
    if (section < 0 || static_cast<size_t>(section) >= sections.size()) return beyond;
    const auto& rows = sections[section];
    // An empty section gets the smallest positive height, because UITableView can take 0 in a
    // grouped table as a wish for its default spacing.
    return rows.empty() ? DBL_MIN : rows.front()->sectionHeaderHeight();
}

CGFloat QVOrderFooterHeight(const QVOrderTableSections& sections, long section) {
    if (section < 0 || static_cast<size_t>(section) >= sections.size()) return DBL_MIN;
    // Tested before the rows are read, so the last section gets 10 even when it is empty.
    if (static_cast<size_t>(section) + 1 == sections.size()) return 10;
    const auto& rows = sections[section];
    return !rows.empty() && rows.back()->sectionFooterHeight() > 0 ? rows.back()->sectionFooterHeight() : DBL_MIN;
}

std::shared_ptr<UIView> QVOrderSpacerView(UITableView* tableView, CGFloat height) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, tableView->bounds().size.width, height));
    view->setBackgroundColor(QVOrderPalette(&JQStyleConfiguration::background1));
    return view;
}

std::shared_ptr<UITableViewCell> QVOrderCellForRow(UITableView* tableView, const QVStaticTableCellData* row) {
    if (!row || !row->cellClass()) return std::make_shared<UITableViewCell>();
    auto cell = tableView->dequeueReusableCellWithIdentifier(row->cellReuseIdentifier());
    if (!cell) {
        cell = std::dynamic_pointer_cast<UITableViewCell>(row->cellClass()->createInstance());
        if (!cell) return std::make_shared<UITableViewCell>();
        // Set by hand because createInstance takes no identifier; without it the cell could not be
        // found again for reuse.
        cell->kvSetReuseIdentifier(row->cellReuseIdentifier());
    }
    // The selector text only switches binding on; the call itself goes through QVOrderCellBinding.
    if (!row->cellCustomSEL().empty())
        if (auto* binding = dynamic_cast<QVOrderCellBinding*>(cell.get())) binding->customCellWithData(cell, row->model());
    // Set on every pass, since a reused cell still carries the corners of its earlier row.
    if (auto jq = std::dynamic_pointer_cast<JQTableViewCell>(cell)) jq->setCornerType(row->cornerType());
    return cell;
}

std::shared_ptr<QVStaticTableCellData> QVOrderRowData(objc::Class* cellClass, double height, unsigned long long cornerType,
                                                      const id& model) {
    auto data = std::make_shared<QVStaticTableCellData>();
    data->setCellClass(cellClass);
    data->setCellHeight(height);
    data->setCornerType(cornerType);
    data->setModel(model);
    data->setCellCustomSEL("customCell:withData:");
    return data;
}
