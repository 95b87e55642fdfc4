/*
 * Builds one row of a region list. The constructor sets up both labels once; setItem then fills
 * them for the region to show and asks for a layout pass, which places them by whether that region
 * heads its group. heightForItem uses the same constants as layoutSubviews, so the two must change
 * together.
 */
#include "JQAddressPicker/JQAdressPickerItemCell.h"

#include "Graphics/UIFont.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(JQAdressPickerItemCell);

namespace {
constexpr CGFloat kLetterHeight = 20;
constexpr CGFloat kNameHeight = 20;
constexpr CGFloat kLetterGap = 13;
constexpr CGFloat kGroupEndGap = 38;
constexpr CGFloat kRowGap = 14;
constexpr CGFloat kLeft = 30;
}  // namespace

JQAdressPickerItemCell::JQAdressPickerItemCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setSeparatorInset(UIEdgeInsetsZero);
    firstLetterLabel_ = std::make_shared<UILabel>();
    firstLetterLabel_->setFont(UIFont::systemFontOfSizeWeight(14, UIFontWeightSemibold));
    firstLetterLabel_->setTextColor(UIColor_colorWithHexString("333333", 1));
    // Layout gives the letter zero height on rows that don't head a group, and clipping then keeps
    // its text from showing.
    firstLetterLabel_->setClipsToBounds(true);
    contentView()->addSubview(firstLetterLabel_);
    nameLabel_ = std::make_shared<UILabel>();
    nameLabel_->setFont(UIFont::systemFontOfSize(12));
    // Labels ignore touches by default, so the tap recognizer would never fire without this.
    nameLabel_->setUserInteractionEnabled(true);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addActionBlock([this](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerStateRecognized && tapCallBack_) tapCallBack_();
    });
    nameLabel_->addGestureRecognizer(tap);
    contentView()->addSubview(nameLabel_);
}

// A region that is both head and last gets 20 + 13 + 20 + 38 = 91; a null item counts as a plain
// row of 34.
CGFloat JQAdressPickerItemCell::heightForItem(const JQAdressPickerItemPtr& item) {
    if (!item) return kNameHeight + kRowGap;
    return (item->isHead() ? kLetterHeight + kLetterGap : 0) + kNameHeight + (item->isLast() ? kGroupEndGap : kRowGap);
}

void JQAdressPickerItemCell::setItem(const JQAdressPickerItemPtr& item) {
    item_ = item;
    firstLetterLabel_->setText(item && item->firstLetter() ? *item->firstLetter() : "");
    nameLabel_->setText(item && item->name() ? *item->name() : "");
    // The selection mark is read only here, so a changed mark shows once setItem runs again.
    nameLabel_->setTextColor(UIColor_colorWithHexString(item && item->isSelected() ? "CF2D26" : "022047", 1));
    setNeedsLayout();
}

void JQAdressPickerItemCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGFloat width = contentView()->bounds().size.width - kLeft * 2;
    const bool head = item_ && item_->isHead();
    firstLetterLabel_->setFrame(CGRectMake(kLeft, 0, width, head ? kLetterHeight : 0));
    nameLabel_->setFrame(CGRectMake(kLeft, head ? kLetterHeight + kLetterGap : 0, width, kNameHeight));
}
