// What a flow layout asks the collection view's delegate.
#pragma once

#include "Graphics/CGGeometry.h"
#include "UIKit/NSIndexPath.h"
#include "UIKit/UICollectionViewDelegate.h"

class UICollectionView;
class UICollectionViewLayout;

// The flow layout asks these of the collection view's delegate; without
// them it uses its own properties.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    // Asked once per item in every prepareLayout(), including items far off screen, so a slow
    // answer delays the whole layout.
    virtual CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView* collectionView, UICollectionViewLayout* layout,
                                                              const NSIndexPath& indexPath);
    // The left-aligned layout asks this a second time after the lines are broken, so the answer
    // must stay the same within one pass.
    virtual UIEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UICollectionView* collectionView,
                                                                    UICollectionViewLayout* layout, long section);
    // The gap between neighbouring lines; none is added after a section's last line.
    virtual CGFloat collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView* collectionView,
                                                                            UICollectionViewLayout* layout, long section);
    // A minimum for the flow layout, which widens gaps to fill a line, but the exact gap for the
    // left-aligned one.
    virtual CGFloat collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UICollectionView* collectionView,
                                                                                 UICollectionViewLayout* layout, long section);
    // Just the height counts when scrolling vertically and the width when horizontally; zero gives
    // no header.
    virtual CGSize collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView* collectionView,
                                                                       UICollectionViewLayout* layout, long section);
    virtual CGSize collectionViewLayoutReferenceSizeForFooterInSection(UICollectionView* collectionView,
                                                                       UICollectionViewLayout* layout, long section);
};
