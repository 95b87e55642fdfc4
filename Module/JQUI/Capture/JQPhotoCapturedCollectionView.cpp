/*
 * Shows photos in a horizontally scrolling collection view and stores none of them: count and
 * images are asked from the delegate whenever the collection view loads. The strip is delegate and
 * data source of that collection view and delegate of each cell, so a badge tap comes back here,
 * is turned into an index and is passed on. The selected index changes only through
 * setCurrentSelectedIndex; a tap on a thumbnail just reports its index.
 */
#include "JQUI/Capture/JQPhotoCapturedCollectionView.h"

#include "JQStyle/JQStylePaletteColor.h"
#include "UIKit/UICollectionViewFlowLayout.h"

OBJC_REGISTER(JQPhotoCapturedCollectionView);

// A constructor cannot yet hand out a shared pointer to its own object, so the wiring follows
// make_shared. A strip built directly has no data source until someone sets one.
std::shared_ptr<JQPhotoCapturedCollectionView> JQPhotoCapturedCollectionView::create(CGRect frame) {
    auto strip = std::make_shared<JQPhotoCapturedCollectionView>(frame);
    strip->collectionView_->setDelegate(strip);
    strip->collectionView_->setDataSource(strip);
    return strip;
}

JQPhotoCapturedCollectionView::JQPhotoCapturedCollectionView(CGRect frame) : UIView(frame) {
    setBackgroundColor(JQStylePaletteColor("blackmask").colorWithAlphaComponent(0.5));
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    layout->setHeaderReferenceSize(CGSizeMake(15, 64));
    layout->setFooterReferenceSize(CGSizeMake(15, 64));
    // An item is the 48-point photo plus 9 points of badge overhang. With the spacing of 3, photos
    // repeat every 60 points: after the 15-point header they start at x 15, 75, 135.
    layout->setItemSize(CGSizeMake(57, 64));
    layout->setMinimumLineSpacing(3);
    collectionView_ = std::make_shared<UICollectionView>(bounds(), layout);
    collectionView_->setBackgroundColor(UIColor::clearColor());
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setShowsVerticalScrollIndicator(false);
    collectionView_->registerClassForCellWithReuseIdentifier<JQPhotoCapturedCell>("JQPhotoCapturedCell");
    addSubview(collectionView_);
}

void JQPhotoCapturedCollectionView::layoutSubviews() {
    UIView::layoutSubviews();
    collectionView_->setFrame(bounds());
}

void JQPhotoCapturedCollectionView::setCurrentSelectedIndex(long index) {
    currentSelectedIndex_ = index;
    reloadData();
}

void JQPhotoCapturedCollectionView::reloadData() { collectionView_->reloadData(); }

long JQPhotoCapturedCollectionView::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    auto d = delegate();
    return d ? d->numberOfPhotosInPhotoCapturedCollectionView(*this) : 0;
}

std::shared_ptr<UICollectionViewCell> JQPhotoCapturedCollectionView::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<JQPhotoCapturedCell>("JQPhotoCapturedCell", indexPath);
    if (!cell) return nullptr;
    if (auto d = delegate()) cell->imageView()->setImage(d->photoCapturedCollectionViewPhotoPreviewAtIndex(*this, indexPath.row()));
    cell->setDelegate(std::static_pointer_cast<JQPhotoCapturedCollectionView>(shared_from_this()));
    cell->setSelected(indexPath.row() == currentSelectedIndex_);
    return cell;
}

void JQPhotoCapturedCollectionView::collectionViewDidSelectItemAtIndexPath(UICollectionView*,
                                                                         const NSIndexPath& indexPath) {
    if (auto d = delegate()) d->photoCapturedCollectionViewPhotoSelectedAtIndex(*this, indexPath.row());
}

void JQPhotoCapturedCollectionView::photoCapturedCellDeleteBtnTapped(JQPhotoCapturedCell& cell,
                                                                    const std::shared_ptr<UIButton>&) {
    // The index is looked up at the moment of the tap, because earlier deletions shift the rows; a
    // cell without an index path is ignored.
    auto indexPath = collectionView_->indexPathForCell(&cell);
    if (!indexPath) return;
    if (auto d = delegate()) d->photoCapturedCollectionViewWillDeletePhotoAtIndex(*this, indexPath->row());
    reloadData();
}
