// The row of weekday names above the month calendar's grid: seven labels,
// label i under grid column i.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQCalendarWeekdayView : public UIView {
    OBJC_CLASS(JQCalendarWeekdayView, UIView)
public:
    explicit JQCalendarWeekdayView(CGRect frame = CGRectZero);

    const std::vector<std::string>& titles() const { return titles_; }
    // Title i goes into label i; labels past a shorter list are left empty,
    // titles past the seventh are not shown.
    void setTitles(std::vector<std::string> titles);
    std::vector<std::shared_ptr<UILabel>> weekdayPointers() const;

    void layoutSubviews() override;

private:
    std::vector<std::string> titles_;
    std::array<std::weak_ptr<UILabel>, 7> weekdayPointers_;
};
