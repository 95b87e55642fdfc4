// The month calendar's grid: one page per section, laid side by side, each
// six rows of seven columns. Columns are whole or half points wide and add up
// to the page's width inside the insets; rows are the calendar's row height
// apart by its line spacing (whole points).
#pragma once

#include <array>
#include <memory>

#include "UIKit/UICollectionViewLayout.h"
#include "UIKit/UICollectionViewLayoutAttributes.h"

class JQCalendar;

class JQCalendarCollectionViewLayout : public UICollectionViewLayout {
    OBJC_CLASS(JQCalendarCollectionViewLayout, UICollectionViewLayout)
public:
    explicit JQCalendarCollectionViewLayout(JQCalendar* calendar) : calendar_(calendar) {}

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return contentSize_; }
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(
        CGRect rect) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const override;

    const std::array<CGFloat, 7>& widths() const { return widths_; }
    const std::array<CGFloat, 7>& lefts() const { return lefts_; }
    const std::array<CGFloat, 6>& heights() const { return heights_; }
    const std::array<CGFloat, 6>& tops() const { return tops_; }

private:
    JQCalendar* calendar_;  // the owner, which outlives its layout
    std::array<CGFloat, 7> widths_{}, lefts_{};
    std::array<CGFloat, 6> heights_{}, tops_{};
    CGFloat estimatedItemWidth_ = 0;
    long numberOfSections_ = -1;
    CGSize collectionViewSize_ = CGSizeZero;
    CGSize contentSize_ = CGSizeZero;
};
