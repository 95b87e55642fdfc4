// Internal to the order list and detail screens: their tables are sections
// of row descriptions; these read rows and heights safely (nothing for a
// section or row that is gone), make a row's cell (reused by class name,
// bound, given its corner position) and the grey spacer views between cards.
#pragma once

#include <memory>
#include <vector>

#include "QVStaticTableCellData/QVStaticTableCellData.h"
#include "UIKit/UITableView.h"

using QVOrderTableSections = std::vector<std::vector<std::shared_ptr<QVStaticTableCellData>>>;

const QVStaticTableCellData* QVOrderRowAt(const QVOrderTableSections& sections, const NSIndexPath& path);
long QVOrderRowCount(const QVOrderTableSections& sections, long section);
// The row's height when above 0, else 10.
CGFloat QVOrderRowHeight(const QVOrderTableSections& sections, const NSIndexPath& path);
// The first row's header height; `beyond` for a section that is gone.
CGFloat QVOrderHeaderHeight(const QVOrderTableSections& sections, long section, CGFloat beyond);
// 10 under the last section; else the last row's footer height when above 0.
CGFloat QVOrderFooterHeight(const QVOrderTableSections& sections, long section);
// A plain view as wide as the table in the page's grey.
std::shared_ptr<UIView> QVOrderSpacerView(UITableView* tableView, CGFloat height);
// The row's cell: reused by class name or made, bound with the row's model
// and given the row's corner position.
std::shared_ptr<UITableViewCell> QVOrderCellForRow(UITableView* tableView, const QVStaticTableCellData* row);
// A row description bound with customCell:withData:.
std::shared_ptr<QVStaticTableCellData> QVOrderRowData(objc::Class* cellClass, double height, unsigned long long cornerType,
                                                      const id& model);
