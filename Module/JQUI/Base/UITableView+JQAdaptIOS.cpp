/*
 * Applies table settings by the major system version. The two tests add up: system 15 gets both
 * groups, system 12 the first one and system 10 neither.
 */
#include "JQUI/Base/UITableView+JQAdaptIOS.h"

#include "JQUI/Base/UIViewController+JQNavigationBar.h"

void adaptIOS(UITableView& table) {
    if (JQSystemVersionAtLeast(11)) {
        table.setEstimatedRowHeight(0);
        table.setEstimatedSectionHeaderHeight(0);
        table.setEstimatedSectionFooterHeight(0);
        table.setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    }
    if (JQSystemVersionAtLeast(15)) table.setSectionHeaderTopPadding(0);
}
