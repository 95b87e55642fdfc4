/*
 * Makes the shared list and the two pieces its pages put into it. The table and
 * QVSettingSectionHeader are tied by one reuse identifier, so the header function expects a table
 * made here; the row arrow depends only on its tag.
 */
#include "QVSetting/Classes/Common/QVSettingGroupedTable.h"

#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/KVLayout.h"

namespace {
constexpr const char* kHeaderIdentifier = "UITableViewHeaderFooterView";
}

std::shared_ptr<JQTableView> QVSettingGroupedTable(const std::shared_ptr<UIView>& host,
                                                   const std::shared_ptr<UITableViewDataSource>& dataSource,
                                                   const std::shared_ptr<UITableViewDelegate>& delegate) {
    auto table = std::make_shared<JQTableView>(CGRectZero, UITableViewStyle::Grouped);
    table->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    table->setContentInset(UIEdgeInsetsMake(0, 0, JQSafeAreaBottomHeight() + 10, 0));
    table->setDataSource(dataSource);
    table->setDelegate(delegate);
    table->registerClassForHeaderFooterViewReuseIdentifier<UITableViewHeaderFooterView>(kHeaderIdentifier);
    host->addSubview(table);
    // Read once, when the table is made; a later change of the bar's height does not move the
    // table.
    const CGFloat top = JQNavigationBarHeight();
    KVLayout::make(table, [&](KVConstraintMaker& m) {
        m.top.equalTo(host).offset(top);
        m.left.right().bottom().equalTo(host);
    });
    return table;
}

std::shared_ptr<UIView> QVSettingSectionHeader(UITableView* table) {
    // If the table has no header to give, null is passed on to the caller. The colour is set at
    // each call, whether the header is new or reused.
    auto header = table->dequeueReusableHeaderFooterViewWithIdentifier(kHeaderIdentifier);
    if (header) header->contentView()->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background2));
    return header;
}

std::shared_ptr<UIImageView> QVSettingRowArrow(const std::shared_ptr<UIView>& content, long tag) {
    // The tag must be non-zero and belong to the arrow alone. Views have tag 0 by default, so 0
    // would find the content view itself, the cast would fail, and another arrow would be added at
    // each call.
    if (auto arrow = std::dynamic_pointer_cast<UIImageView>(content->viewWithTag(tag))) return arrow;
    auto arrow = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("right_gray_arrow"));
    arrow->setTag(tag);
    arrow->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    content->addSubview(arrow);
    KVLayout::make(arrow, [&](KVConstraintMaker& m) {
        m.centerY.equalTo(content);
        m.right.equalTo(content).offset(-20);
        m.size.equalTo(CGSizeMake(12, 12));
    });
    return arrow;
}
