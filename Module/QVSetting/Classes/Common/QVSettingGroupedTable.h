// The grouped list the settings, account and personal-information pages
// share: clear background, room above the home indicator, section headers in
// the page's background colour, placed under the navigation bar and filling
// the rest of the view. Row heights and cell classes stay with each page.
#pragma once

#include <memory>

#include "JQUI/Base/JQTableView.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UITableView.h"

// Made, registered for the plain header view and added to `host`.
std::shared_ptr<JQTableView> QVSettingGroupedTable(const std::shared_ptr<UIView>& host,
                                                   const std::shared_ptr<UITableViewDataSource>& dataSource,
                                                   const std::shared_ptr<UITableViewDelegate>& delegate);
// A section header of such a list: a reused plain header view whose content
// has the page's background colour.
std::shared_ptr<UIView> QVSettingSectionHeader(UITableView* table);
// The grey arrow at a row's right end, found by its tag in the row's content
// view or made there once: 12 x 12, 20 points inside the right edge, centred
// vertically, so a reused cell keeps exactly one.
std::shared_ptr<UIImageView> QVSettingRowArrow(const std::shared_ptr<UIView>& content, long tag);
