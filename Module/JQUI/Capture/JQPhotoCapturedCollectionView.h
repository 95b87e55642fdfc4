// The strip of taken photos along the bottom of the camera preview: one
// thumbnail per photo, supplied by the delegate, the selected one framed.
// Selecting a thumbnail and tapping its delete badge go to the delegate.
#pragma once

#include <memory>

#include "JQUI/Capture/JQPhotoCapturedCell.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

// The delegate's methods take the strip by reference, so its name is needed before the class
// itself.
class JQPhotoCapturedCollectionView;

// Source of the strip's photos and receiver of its events. Indexes are rows counted from 0.
class JQPhotoCapturedCollectionViewDelegate {
public:
    virtual ~JQPhotoCapturedCollectionViewDelegate() = default;
    // Without a delegate the count is taken as 0 and the strip is empty.
    virtual long numberOfPhotosInPhotoCapturedCollectionView(JQPhotoCapturedCollectionView& view) = 0;
    // Asked while a cell is being prepared, so it should answer quickly; the returned image goes
    // straight into the thumbnail.
    virtual std::shared_ptr<UIImage> photoCapturedCollectionViewPhotoPreviewAtIndex(JQPhotoCapturedCollectionView& view,
                                                                                   long index) = 0;
    // The strip reloads as soon as this returns, so the photo has to be out of the count and the
    // indexes by then.
    virtual void photoCapturedCollectionViewWillDeletePhotoAtIndex(JQPhotoCapturedCollectionView& view, long index) = 0;
    // Optional. To move the frame, the receiver calls setCurrentSelectedIndex with this index.
    virtual void photoCapturedCollectionViewPhotoSelectedAtIndex(JQPhotoCapturedCollectionView& view, long index) {}
};

// Owners should make it through create, which connects the collection view to the strip.
class JQPhotoCapturedCollectionView : public UIView,
                                      public UICollectionViewDelegate,
                                      public UICollectionViewDataSource,
                                      public JQPhotoCapturedCellDelegate {
    OBJC_CLASS(JQPhotoCapturedCollectionView, UIView)
public:
    // initWithFrame: (the collection view needs the object to exist).
    static std::shared_ptr<JQPhotoCapturedCollectionView> create(CGRect frame = CGRectZero);
    // Lays out the collection view but leaves its delegate and data source unset; create adds
    // them.
    explicit JQPhotoCapturedCollectionView(CGRect frame);

    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }
    std::shared_ptr<JQPhotoCapturedCollectionViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQPhotoCapturedCollectionViewDelegate>& d) { delegate_ = d; }
    long currentSelectedIndex() const { return currentSelectedIndex_; }
    // Stores the index (-1: none) and reloads.
    void setCurrentSelectedIndex(long index);
    // Needed after the photos change outside the strip, since nothing here watches them.
    void reloadData();

    void layoutSubviews() override;
    long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;
    void photoCapturedCellDeleteBtnTapped(JQPhotoCapturedCell& cell, const std::shared_ptr<UIButton>& button) override;

private:
    std::shared_ptr<UICollectionView> collectionView_;
    // Weak, so an owner that holds the strip and is also its delegate forms no ownership cycle.
    std::weak_ptr<JQPhotoCapturedCollectionViewDelegate> delegate_;
    // Compared with each row as cells are prepared; -1 equals no row, so nothing is framed.
    long currentSelectedIndex_ = -1;
};
