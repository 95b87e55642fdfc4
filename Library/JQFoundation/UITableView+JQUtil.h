// Two table-view presets.
#pragma once

#include "UIKit/UITableView.h"

// No separators between cells.
void jq_disableSeperateLine(UITableView& tableView);
// Section headers scroll with the content: a header view of (0, 0, table
// width, 40) hidden behind a content inset of -40 at the top.
void jq_disallowsHeaderViewsToFloat(UITableView& tableView);
