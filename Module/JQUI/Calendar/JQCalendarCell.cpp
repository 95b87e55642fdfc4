/*
 * Draws one day as a label in a fixed 28-point circle that layout keeps centred in the cell. The
 * setters of the header only store state, so configureAppearance has to run after them, and after
 * a change of selection, for the colours and font to follow.
 */
#include "JQUI/Calendar/JQCalendarCell.h"

#include <cmath>

#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Calendar/JQCalendarBlankCell.h"

OBJC_REGISTER(JQCalendarCell);
OBJC_REGISTER(JQCalendarBlankCell);

namespace {

// When the style spec has no font for the code, the system font of the given size and weight
// stands in.
UIFont font(const char* code, CGFloat size, bool bold) {
    return JQStyleSpec::fontWithFontCode(code).value_or(bold ? UIFont::boldSystemFontOfSize(size)
                                                             : UIFont::systemFontOfSize(size));
}

}  // namespace

JQCalendarCell::JQCalendarCell(CGRect frame) : UICollectionViewCell(frame) {
    titleLabel_ = std::make_shared<UILabel>(CGRectMake(0, 0, 28, 28));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::gray1));
    titleLabel_->setFont(font("14_regular", 14, false));
    titleLabel_->layer()->setCornerRadius(14);
    titleLabel_->setClipsToBounds(true);
    contentView()->addSubview(titleLabel_);
}

void JQCalendarCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    CGRect f = titleLabel_->frame();
    // x is floored to a whole point while y may keep a fraction: a cell 53.5 wide gives 12.75, so
    // x is 12.
    f.origin.x = std::floor((b.size.width - f.size.width) / 2);
    f.origin.y = (b.size.height - f.size.height) / 2;
    titleLabel_->setFrame(f);
}

// Selection wins over month and validity. Both paths set text colour, font and background, so a
// reused cell keeps nothing of its former look.
void JQCalendarCell::configureAppearance() {
    if (isSelected()) {
        titleLabel_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::white));
        titleLabel_->setFont(font("14_bold", 14, true));
        titleLabel_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::brand));
        return;
    }
    const bool plain = monthPosition_ == JQCalendarMonthPositionCurrent && validateDate_;
    titleLabel_->setTextColor(JQStylePaletteColor(plain ? &JQStyleConfiguration::gray1 : &JQStyleConfiguration::gray4));
    titleLabel_->setFont(font("14_regular", 14, false));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
}
