// A row of a region level: the group's index letter over the region name
// for the first region of a letter group, the name alone otherwise, and
// extra space after the last region of a group. Only a tap on the name
// chooses the region.
#pragma once

#include <functional>
#include <memory>

#include "JQAddressPicker/JQAdressPickerItem.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewCell.h"

class JQAdressPickerItemCell : public UITableViewCell {
    OBJC_CLASS(JQAdressPickerItemCell, UITableViewCell)
public:
    JQAdressPickerItemCell() : JQAdressPickerItemCell(UITableViewCellStyle::Default, "JQAdressPickerItemCell") {}
    JQAdressPickerItemCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const JQAdressPickerItemPtr& item() const { return item_; }
    void setItem(const JQAdressPickerItemPtr& item);
    void setTapCallBack(std::function<void()> block) { tapCallBack_ = std::move(block); }
    const std::shared_ptr<UILabel>& firstLetterLabel() const { return firstLetterLabel_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }

    // 67 for a group's first row, 34 for another, 24 more for a group's last.
    static CGFloat heightForItem(const JQAdressPickerItemPtr& item);

    void layoutSubviews() override;

private:
    JQAdressPickerItemPtr item_;
    std::function<void()> tapCallBack_;
    std::shared_ptr<UILabel> firstLetterLabel_, nameLabel_;
};
