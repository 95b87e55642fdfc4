/*
 * Tracks whether a layout is up to date and prepares it when needed.
 */
#include "UIKit/UICollectionViewLayout.h"

#include "UIKit/UICollectionView.h"

OBJC_REGISTER(UICollectionViewLayout);

bool UICollectionViewLayout::shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const {
    return !collectionView_ || collectionView_->bounds().size != newBounds.size;
}

void UICollectionViewLayout::invalidateLayout() {
    valid_ = false;
    if (collectionView_) collectionView_->setNeedsLayout();
}

void UICollectionViewLayout::kvPrepareIfNeeded() {
    if (valid_) return;
    // Set before preparing, so an invalidation made during prepareLayout() still holds afterwards.
    valid_ = true;
    prepareLayout();
}
