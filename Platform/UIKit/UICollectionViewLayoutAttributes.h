// Where a collection view shows one of its elements (a cell or a
// supplementary view), as its layout answers it.
#pragma once

#include <memory>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"
#include "UIKit/NSIndexPath.h"

inline const char* const UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline const char* const UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

enum class UICollectionElementCategory { Cell = 0, SupplementaryView = 1, DecorationView = 2 };

class UICollectionViewLayoutAttributes : public NSObject {
    OBJC_CLASS(UICollectionViewLayoutAttributes, NSObject)
public:
    static std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForCellWithIndexPath(const NSIndexPath& indexPath);
    static std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath);

    CGRect frame{};
    NSIndexPath indexPath;
    UICollectionElementCategory representedElementCategory = UICollectionElementCategory::Cell;
    // The kind of a supplementary view ("" for cells).
    std::string representedElementKind;
    CGFloat alpha = 1;
    bool hidden = false;
    long zIndex = 0;

    CGPoint center() const { return {CGRectGetMidX(frame), CGRectGetMidY(frame)}; }
    CGSize size() const { return frame.size; }
};
