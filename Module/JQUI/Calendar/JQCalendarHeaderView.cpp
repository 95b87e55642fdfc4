/*
 * Shows the month as a title and turns taps on the two arrows into page scrolls of the calendar.
 * The arrows do not touch the title themselves: it is written by setDate, which formats the date
 * in the calendar's time zone. The calendar is optional throughout; without one the arrows do
 * nothing and the title uses the local time zone.
 */
#include "JQUI/Calendar/JQCalendarHeaderView.h"

#include <cmath>

#include "Foundation/NSString.h"
#include "JQFoundation/JQImageContext.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Calendar/JQCalendar.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"

OBJC_REGISTER(JQCalendarHeaderView);

namespace {

// The bundle's arrow, or one drawn like it when the bundle has none: a
// chevron pointing right, grey when disabled.
std::shared_ptr<UIImage> arrowImage(bool disabled) {
    if (auto image = UIImage_jq_imageNamed(disabled ? "commoditydetail_ic_list_arrow_disable"
                                                    : "commoditydetail_ic_list_arrow",
                                           "JQUI"))
        return image;
    // The chevron spans x 4.5 to 9.5 and y 2 to 12, centred on (7, 7), so a half turn for the
    // backward arrow leaves it in the middle.
    return jqf::drawnImage(CGSizeMake(14, 14), [disabled](const CGContextRef& c) {
        const CGFloat grey = disabled ? 0.8 : 0.2;
        CGContextSetRGBStrokeColor(c, grey, grey, grey, 1);
        CGContextSetLineWidth(c, 1.5);
        CGContextMoveToPoint(c, 4.5, 2);
        CGContextAddLineToPoint(c, 9.5, 7);
        CGContextAddLineToPoint(c, 4.5, 12);
        CGContextStrokePath(c);
    });
}

// Both directions share the right-pointing pictures; the backward button turns them by 180
// degrees. A null picture is passed on as null rather than rotated.
std::shared_ptr<JQButton> arrowButton(bool backward) {
    auto button = std::make_shared<JQButton>();
    auto normal = arrowImage(false), disabled = arrowImage(true);
    if (backward) {
        normal = normal ? normal->rotatedImage(M_PI) : nullptr;
        disabled = disabled ? disabled->rotatedImage(M_PI) : nullptr;
    }
    button->setImage(normal, UIControlStateNormal);
    button->setImage(disabled, UIControlStateDisabled);
    setCustomTouchInset(*button, UIEdgeInsetsMake(16.5, 14.5, 16.5, 14.5));
    return button;
}

}  // namespace

JQCalendarHeaderView::JQCalendarHeaderView(CGRect frame) : UIView(frame) {
    dateFormatter_ = std::make_shared<NSDateFormatter>();
    dateFormatter_->setDateFormat("yyyy年MM月");
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::gray1));
    titleLabel_->setFont(JQStyleSpec::fontWithFontCode("16_bold").value_or(UIFont::boldSystemFontOfSize(16)));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(titleLabel_);
    backwardButton_ = arrowButton(true);
    backwardButton_->setAccessibilityLabel("上个月");
    // The handler captures a plain this, so the button does not keep the header alive in an
    // ownership cycle.
    backwardButton_->addActionForControlEvents([this](UIControl&) { backwardAction(backwardButton_.get()); }, UIControlEventTouchUpInside);
    addSubview(backwardButton_);
    forwardButton_ = arrowButton(false);
    forwardButton_->setAccessibilityLabel("下个月");
    forwardButton_->addActionForControlEvents([this](UIControl&) { forwordAction(forwardButton_.get()); }, UIControlEventTouchUpInside);
    addSubview(forwardButton_);
}

// The date is stored even when it is absent, in which case the title is emptied.
void JQCalendarHeaderView::setDate(std::optional<double> date) {
    date_ = date;
    if (!date) {
        titleLabel_->setText("");
        return;
    }
    // Set on every call because the calendar or its zone may have changed. Midnight on the 1st in
    // the calendar's zone would read as the month before in a zone further west.
    dateFormatter_->setTimeZone(calendar_ ? calendar_->gregorian()->timeZone() : NSTimeZone::localTimeZone());
    std::string text = dateFormatter_->stringFromDate(*date);
    // "2024年03月" reads "2024年3月": the month's leading zero goes.
    const auto units = NSStringToUTF16(text);
    // Index 5 is the month's first digit after four year digits and 年, which is one UTF-16 unit
    // but three bytes in UTF-8. "2024年12月" has a 1 there and stays as it is.
    if (units.size() > 5 && units[5] == u'0') text = NSStringFromUTF16(units.substr(0, 5) + units.substr(6));
    titleLabel_->setText(text);
}

void JQCalendarHeaderView::forwordAction(UIButton*) {
    if (calendar_) calendar_->scrollToNextPage();
}

void JQCalendarHeaderView::backwardAction(UIButton*) {
    if (calendar_) calendar_->scrollToPreviousPage();
}

// The title spans the full width, so it is centred between the arrows, which lie in front of it
// because they were added later. At a height of 44 the title starts at y 10 and the arrows at y
// 15.
void JQCalendarHeaderView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat w = bounds().size.width, h = bounds().size.height;
    titleLabel_->setFrame(CGRectMake(0, (h - 24) / 2, w, 24));
    backwardButton_->setFrame(CGRectMake(14.5, (h - 14) / 2, 14, 14));
    forwardButton_->setFrame(CGRectMake(w - 14.5 - 14, (h - 14) / 2, 14, 14));
}
