// What a collection view tells its delegate and asks it.
#pragma once

#include <memory>

#include "UIKit/NSIndexPath.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIScrollView.h"

class UICollectionView;

// collectionView:didSelectItemAtIndexPath: goes through the delegate's
// method table when its runtime class has an entry for it (signature
// UICollectionViewDidSelectItemSig), as for tables.
class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    // The questions answer true by default, so a delegate that overrides none of them permits
    // highlighting, selecting and deselecting.
    virtual bool collectionViewShouldHighlightItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {
        return true;
    }
    // Asked separately from highlighting, so a delegate can let an item highlight and still refuse
    // its selection.
    virtual bool collectionViewShouldSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {
        return true;
    }
    // Does nothing by default, as do the other notifications here, so a delegate overrides just
    // the ones it needs.
    virtual void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {}
    virtual bool collectionViewShouldDeselectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {
        return true;
    }
    virtual void collectionViewDidDeselectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {}
    // The cell comes as a reference to a shared pointer. Copy the pointer to keep the cell beyond
    // the call.
    virtual void collectionViewWillDisplayCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                 const std::shared_ptr<UICollectionViewCell>& cell,
                                                                 const NSIndexPath& indexPath) {}
    // Carries the index path along with the cell, so work begun for that item on display can be
    // matched up and stopped here.
    virtual void collectionViewDidEndDisplayingCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                      const std::shared_ptr<UICollectionViewCell>& cell,
                                                                      const NSIndexPath& indexPath) {}
};

using UICollectionViewDidSelectItemSig = void(UICollectionView*, const NSIndexPath&);
