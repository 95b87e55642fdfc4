/*
 * Both presets overwrite the table's settings; the 40-point header and the -40 top inset must stay
 * equal to cancel out.
 */
#include "JQFoundation/UITableView+JQUtil.h"

void jq_disableSeperateLine(UITableView& tableView) {
    tableView.setSeparatorStyle(UITableViewCellSeparatorStyle::None);
}

void jq_disallowsHeaderViewsToFloat(UITableView& tableView) {
    tableView.setTableHeaderView(
        std::make_shared<UIView>(CGRectMake(0, 0, tableView.bounds().size.width, 40)));
    tableView.setContentInset(UIEdgeInsets{-40, 0, 0, 0});
}
