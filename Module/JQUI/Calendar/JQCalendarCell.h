// A day of the month calendar: the day number in a 28-point circle, drawn
// by its state (own month and choosable, other month or not choosable,
// selected).
#pragma once

#include <memory>

#include "JQUI/Calendar/JQCalendarCalculator.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UILabel.h"

class JQCalendarCell : public UICollectionViewCell {
    OBJC_CLASS(JQCalendarCell, UICollectionViewCell)
public:
    JQCalendarCell() : JQCalendarCell(CGRectZero) {}
    explicit JQCalendarCell(CGRect frame);

    bool isValidateDate() const { return validateDate_; }
    void setValidateDate(bool v) { validateDate_ = v; }
    bool isWeekend() const { return weekend_; }
    void setWeekend(bool v) { weekend_ = v; }
    JQCalendarMonthPosition monthPosition() const { return monthPosition_; }
    void setMonthPosition(JQCalendarMonthPosition p) { monthPosition_ = p; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

    void layoutSubviews() override;
    void configureAppearance();

private:
    bool validateDate_ = false;
    bool weekend_ = false;
    JQCalendarMonthPosition monthPosition_ = JQCalendarMonthPositionCurrent;
    std::shared_ptr<UILabel> titleLabel_;
};
