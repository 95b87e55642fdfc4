/*
 * Creates seven labels once and afterwards only changes their text and frames. The view's subview
 * list owns the labels and the array refers to them weakly, so each use locks the pointer first.
 */
#include "JQUI/Calendar/JQCalendarWeekdayView.h"

#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"

OBJC_REGISTER(JQCalendarWeekdayView);

JQCalendarWeekdayView::JQCalendarWeekdayView(CGRect frame) : UIView(frame) {
    for (auto& pointer : weekdayPointers_) {
        auto label = std::make_shared<UILabel>();
        label->setFont(JQStyleSpec::fontWithFontCode("14_bold").value_or(UIFont::boldSystemFontOfSize(14)));
        label->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::gray1));
        label->setTextAlignment(NSTextAlignmentCenter);
        addSubview(label);
        // addSubview has already taken ownership here; without it the label would die at the end
        // of this pass.
        pointer = label;
    }
}

void JQCalendarWeekdayView::setTitles(std::vector<std::string> titles) {
    titles_ = std::move(titles);
    for (size_t i = 0; i < weekdayPointers_.size(); ++i) {
        if (auto label = weekdayPointers_[i].lock()) label->setText(i < titles_.size() ? titles_[i] : "");
    }
}

// The result has seven entries in column order; a label that no longer exists appears as null.
std::vector<std::shared_ptr<UILabel>> JQCalendarWeekdayView::weekdayPointers() const {
    std::vector<std::shared_ptr<UILabel>> labels;
    for (const auto& pointer : weekdayPointers_) labels.push_back(pointer.lock());
    return labels;
}

void JQCalendarWeekdayView::layoutSubviews() {
    UIView::layoutSubviews();
    // The width is cut to whole points: 375 / 7 gives 53, so the last label starts at 318 and ends
    // at 371.
    const CGFloat width = static_cast<CGFloat>(static_cast<int64_t>(bounds().size.width / 7));
    for (size_t i = 0; i < weekdayPointers_.size(); ++i) {
        if (auto label = weekdayPointers_[i].lock())
            label->setFrame(CGRectMake(static_cast<CGFloat>(i) * width, 0, width, bounds().size.height));
    }
}
