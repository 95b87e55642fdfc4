// A small badge showing a stock state: 0 normal (hidden), 1 few left, 2 sold
// out. Any other value leaves the badge as it was.
#pragma once

#include <cstdint>

#include "UIKit/UILabel.h"

class JQSoldStatusLabel : public UILabel {
    OBJC_CLASS(JQSoldStatusLabel, UILabel)
public:
    JQSoldStatusLabel() : JQSoldStatusLabel(CGRectZero) {}
    explicit JQSoldStatusLabel(CGRect frame);

    uint64_t status() const { return status_; }
    // Restyles the badge at once.
    void setStatus(uint64_t status);

    void statusChanged();
    void setNormalStatusAppearance();
    void setFewStatusAppearance();
    void setSoldOutAppearance();

private:
    uint64_t status_ = 0;
};
