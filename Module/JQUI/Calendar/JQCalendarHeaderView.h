// The month calendar's header: the month title ("2024年3月") between a
// backward and a forward arrow button.
#pragma once

#include <memory>
#include <optional>

#include "Foundation/NSDateFormatter.h"
#include "JQUI/Views/JQButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQCalendar;

class JQCalendarHeaderView : public UIView {
    OBJC_CLASS(JQCalendarHeaderView, UIView)
public:
    explicit JQCalendarHeaderView(CGRect frame = CGRectZero);

    JQCalendar* calendar() const { return calendar_; }
    // Only stores the pointer. A title already shown keeps the zone it was formatted in, so set
    // the calendar before the date.
    void setCalendar(JQCalendar* calendar) { calendar_ = calendar; }
    std::optional<double> date() const { return date_; }
    // Rewrites the title at once; nullopt clears it.
    void setDate(std::optional<double> date);

    const std::shared_ptr<JQButton>& backwardButton() const { return backwardButton_; }
    const std::shared_ptr<JQButton>& forwardButton() const { return forwardButton_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<NSDateFormatter>& dateFormatter() const { return dateFormatter_; }

    // The sender is not read, so both actions may be called with null. Without a calendar they do
    // nothing.
    void forwordAction(UIButton* sender);
    void backwardAction(UIButton* sender);
    void layoutSubviews() override;

private:
    JQCalendar* calendar_ = nullptr;  // the owner, which outlives its header
    // The last value given to setDate, unchanged; arrow taps do not alter it here.
    std::optional<double> date_;
    std::shared_ptr<JQButton> backwardButton_, forwardButton_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<NSDateFormatter> dateFormatter_;
};
