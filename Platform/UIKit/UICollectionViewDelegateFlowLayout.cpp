/*
 * Answers a flow layout's questions with that layout's own properties, for delegates that don't
 * override them. The flow layout asks its delegate instead of reading its fields as soon as the
 * delegate has this type, so these defaults let a delegate vary one measure and leave the others
 * to the layout. No state is kept: each answer is read afresh from the layout passed in, and the
 * collection view and the index are ignored.
 */
#include "UIKit/UICollectionViewDelegateFlowLayout.h"

#include "UIKit/UICollectionViewFlowLayout.h"

namespace {
// Gives null for a null layout as well as for one of another kind, so the callers need a single
// test. Subclasses of the flow layout pass the cast.
UICollectionViewFlowLayout* flow(UICollectionViewLayout* layout) { return dynamic_cast<UICollectionViewFlowLayout*>(layout); }
}  // namespace

CGSize UICollectionViewDelegateFlowLayout::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*,
                                                                                      UICollectionViewLayout* layout,
                                                                                      const NSIndexPath&) {
    auto* f = flow(layout);
    // A flow layout with untouched properties gives 50 by 50 here; any other layout gets a zero
    // size.
    return f ? f->itemSize() : CGSizeZero;
}
UIEdgeInsets UICollectionViewDelegateFlowLayout::collectionViewLayoutInsetForSectionAtIndex(UICollectionView*,
                                                                                            UICollectionViewLayout* layout, long) {
    auto* f = flow(layout);
    return f ? f->sectionInset() : UIEdgeInsets{};
}
CGFloat UICollectionViewDelegateFlowLayout::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    UICollectionView*, UICollectionViewLayout* layout, long) {
    auto* f = flow(layout);
    return f ? f->minimumLineSpacing() : 0;
}
CGFloat UICollectionViewDelegateFlowLayout::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    UICollectionView*, UICollectionViewLayout* layout, long) {
    auto* f = flow(layout);
    return f ? f->minimumInteritemSpacing() : 0;
}
CGSize UICollectionViewDelegateFlowLayout::collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView*,
                                                                                               UICollectionViewLayout* layout,
                                                                                               long) {
    auto* f = flow(layout);
    return f ? f->headerReferenceSize() : CGSizeZero;
}
CGSize UICollectionViewDelegateFlowLayout::collectionViewLayoutReferenceSizeForFooterInSection(UICollectionView*,
                                                                                               UICollectionViewLayout* layout,
                                                                                               long) {
    auto* f = flow(layout);
    return f ? f->footerReferenceSize() : CGSizeZero;
}
