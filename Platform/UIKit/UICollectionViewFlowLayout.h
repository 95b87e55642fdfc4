// The flow layout: items of a collection view in lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UICollectionViewLayout.h"

enum class UICollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

// Lines of items: each line takes as many items as fit across (at least
// one) with at least minimumInteritemSpacing between them. A line with
// several items is justified (spare room shared between the gaps), a line
// of one item centred in it, except the last line of a section that follows
// other lines: it keeps the spacing of the line before it, from the start.
// Items of a line are centred on the line across its thickness. Lines are
// minimumLineSpacing apart; the section insets surround the lines; a header
// (headerReferenceSize's height when vertical, its width when horizontal)
// comes before the section's insets, a footer after them.
class UICollectionViewFlowLayout : public UICollectionViewLayout {
    OBJC_CLASS(UICollectionViewFlowLayout, UICollectionViewLayout)
public:
    static std::shared_ptr<UICollectionViewFlowLayout> layout() { return std::make_shared<UICollectionViewFlowLayout>(); }

    CGSize itemSize() const { return itemSize_; }
    void setItemSize(CGSize s) { itemSize_ = s; invalidateLayout(); }
    CGSize estimatedItemSize() const { return estimatedItemSize_; }
    void setEstimatedItemSize(CGSize s) { estimatedItemSize_ = s; invalidateLayout(); }
    CGFloat minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(CGFloat v) { minimumLineSpacing_ = v; invalidateLayout(); }
    CGFloat minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(CGFloat v) { minimumInteritemSpacing_ = v; invalidateLayout(); }
    UIEdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(UIEdgeInsets v) { sectionInset_ = v; invalidateLayout(); }
    UICollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(UICollectionViewScrollDirection d) { scrollDirection_ = d; invalidateLayout(); }
    CGSize headerReferenceSize() const { return headerReferenceSize_; }
    void setHeaderReferenceSize(CGSize s) { headerReferenceSize_ = s; invalidateLayout(); }
    CGSize footerReferenceSize() const { return footerReferenceSize_; }
    void setFooterReferenceSize(CGSize s) { footerReferenceSize_ = s; invalidateLayout(); }

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return contentSize_; }
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const override;

private:
    CGSize itemSize_{50, 50};
    CGSize estimatedItemSize_{};
    CGFloat minimumLineSpacing_ = 10;
    CGFloat minimumInteritemSpacing_ = 10;
    UIEdgeInsets sectionInset_{};
    UICollectionViewScrollDirection scrollDirection_ = UICollectionViewScrollDirection::Vertical;
    CGSize headerReferenceSize_{};
    CGSize footerReferenceSize_{};

    CGSize contentSize_{};
    std::vector<std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>>> items_;
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> headers_;  // one per section (may be null)
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> footers_;
};
