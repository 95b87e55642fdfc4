/*
 * Lets the flow layout place everything, then moves the items of vertical layouts to the left.
 * Only x changes, so line breaks, heights, headers, footers and the content size stay as computed.
 */
#include "UIKit/UICollectionViewLeftAlignedLayout.h"

#include <cmath>

#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"

OBJC_REGISTER(UICollectionViewLeftAlignedLayout);

void UICollectionViewLeftAlignedLayout::prepareLayout() {
    // Must come first: it creates the attributes that are moved below.
    UICollectionViewFlowLayout::prepareLayout();
    UICollectionView* cv = collectionView();
    if (!cv || scrollDirection() != UICollectionViewScrollDirection::Vertical) return;
    auto flowDelegate = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(cv->delegate());
    auto* d = flowDelegate.get();
    const long sections = cv->numberOfSections();
    for (long s = 0; s < sections; ++s) {
        const UIEdgeInsets inset = d ? d->collectionViewLayoutInsetForSectionAtIndex(cv, this, s) : sectionInset();
        const CGFloat spacing =
            d ? d->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(cv, this, s) : minimumInteritemSpacing();
        const long n = cv->numberOfItemsInSection(s);
        // Starts out null in each section, so its first item goes to the inset.
        std::shared_ptr<UICollectionViewLayoutAttributes> previous;
        for (long i = 0; i < n; ++i) {
            auto a = layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(i, s));
            if (!a) continue;
            // Items of one line share their centre across the line's thickness.
            const bool sameLine =
                previous && std::fabs(CGRectGetMidY(previous->frame) - CGRectGetMidY(a->frame)) < 0.001;
            // Changes the stored attributes themselves, so later queries see the move. With an
            // inset of 10, spacing 8 and widths 60 and 40, the items start at 10 and 78.
            a->frame.origin.x = sameLine ? CGRectGetMaxX(previous->frame) + spacing : inset.left;
            previous = a;
        }
    }
}
