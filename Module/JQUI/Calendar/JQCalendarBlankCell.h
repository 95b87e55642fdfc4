// A blank place of the month calendar's grid.
#pragma once

#include "UIKit/UICollectionViewCell.h"

class JQCalendarBlankCell : public UICollectionViewCell {
    OBJC_CLASS(JQCalendarBlankCell, UICollectionViewCell)
public:
    JQCalendarBlankCell() : JQCalendarBlankCell(CGRectZero) {}
    explicit JQCalendarBlankCell(CGRect frame) : UICollectionViewCell(frame) {}
};
