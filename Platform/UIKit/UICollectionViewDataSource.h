// What a collection view asks for its content.
#pragma once

#include <memory>
#include <string>

#include "UIKit/NSIndexPath.h"
#include "UIKit/UICollectionReusableView.h"
#include "UIKit/UICollectionViewCell.h"

class UICollectionView;

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    // A source with a single section can leave this alone and answer just the two pure virtual
    // methods.
    virtual long numberOfSectionsInCollectionView(UICollectionView* collectionView) { return 1; }
    // The flow layout numbers a section's items from 0 to count - 1, so a count of 3 means items
    // 0, 1 and 2.
    virtual long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) = 0;
    // Has no default, so every concrete source must supply its cells.
    virtual std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                                     const NSIndexPath& indexPath) = 0;
    // Asked for each header / footer the layout places; nullptr shows none.
    virtual std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UICollectionView* collectionView, const std::string& kind, const NSIndexPath& indexPath) {
        return nullptr;
    }
};
