/*
 * Builds attributes for cells and supplementary views, leaving the frame for the layout to fill
 * in.
 */
#include "UIKit/UICollectionViewLayoutAttributes.h"

OBJC_REGISTER(UICollectionViewLayoutAttributes);

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
    const NSIndexPath& indexPath) {
    // The category needs no setting, as it defaults to Cell.
    auto a = std::make_shared<UICollectionViewLayoutAttributes>();
    a->indexPath = indexPath;
    return a;
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& indexPath) {
    auto a = std::make_shared<UICollectionViewLayoutAttributes>();
    a->indexPath = indexPath;
    // Replaces the default category, without which the element would pass for a cell.
    a->representedElementCategory = UICollectionElementCategory::SupplementaryView;
    a->representedElementKind = kind;
    return a;
}
