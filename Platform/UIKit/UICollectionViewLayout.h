// Layouts of collection views: what places the elements.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"
#include "UIKit/NSIndexPath.h"
#include "UIKit/UICollectionViewLayoutAttributes.h"

class UICollectionView;

// The base layout places nothing; subclasses answer the content size and
// the attributes of every element.
class UICollectionViewLayout : public NSObject {
    OBJC_CLASS(UICollectionViewLayout, NSObject)
public:
    UICollectionView* collectionView() const { return collectionView_; }
    // Called before the layout is asked anything after an invalidation.
    virtual void prepareLayout() {}
    virtual CGSize collectionViewContentSize() const { return CGSizeZero; }
    virtual std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const {
        return {};
    }
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const {
        return nullptr;
    }
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const {
        return nullptr;
    }
    // Whether a bounds change (a scroll or a resize) needs a new layout;
    // the default: when the size changes.
    virtual bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const;
    void invalidateLayout();
    bool kvIsValid() const { return valid_; }
    void kvPrepareIfNeeded();

    void kvSetCollectionView(UICollectionView* view) { collectionView_ = view; valid_ = false; }

private:
    UICollectionView* collectionView_ = nullptr;  // cleared by the collection view
    bool valid_ = false;
};
