/*
 * Implements a collection view cell as a stack of up to three layers: background view, selected
 * background, then content view on top. The selected and highlighted flags both feed
 * updateSelectionBackground(), which attaches or removes the middle layer. Touches set and clear
 * the highlight, and a touch that ends inside is passed to the enclosing collection view as a tap.
 */
#include "UIKit/UICollectionViewCell.h"

#include "UIKit/UICollectionView.h"
#include "UIKit/UIKitInternal.h"

OBJC_REGISTER(UICollectionViewCell);

UICollectionViewCell::UICollectionViewCell() { setUpCell(); }

UICollectionViewCell::UICollectionViewCell(CGRect frame) : UICollectionReusableView(frame) { setUpCell(); }

UICollectionViewCell::~UICollectionViewCell() = default;

void UICollectionViewCell::setUpCell() {
    // Made before any background can be set, because the selected background is inserted relative
    // to it.
    contentView_ = std::make_shared<UIView>(bounds());
    addSubview(contentView_);
}

void UICollectionViewCell::setBackgroundView(const std::shared_ptr<UIView>& view) {
    if (!kv::uikit::KVReplaceSlotView(backgroundView_, view)) return;
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

void UICollectionViewCell::setSelectedBackgroundView(const std::shared_ptr<UIView>& view) {
    if (!kv::uikit::KVReplaceSlotView(selectedBackgroundView_, view)) return;
    updateSelectionBackground();
}

void UICollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    updateSelectionBackground();
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateSelectionBackground();
}

// Either flag is enough to show the view, so clearing the highlight on a selected cell keeps it.
// The superview checks avoid inserting it twice or removing it from another parent.
void UICollectionViewCell::updateSelectionBackground() {
    if (!selectedBackgroundView_) return;
    if (selected_ || highlighted_) {
        selectedBackgroundView_->setFrame(bounds());
        if (selectedBackgroundView_->kvSuperview() != this) insertSubviewBelowSubview(selectedBackgroundView_, contentView_);
    } else if (selectedBackgroundView_->kvSuperview() == this) {
        selectedBackgroundView_->removeFromSuperview();
    }
}

void UICollectionViewCell::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}

UICollectionView* UICollectionViewCell::kvCollectionView() const {
    return kv::uikit::KVEnclosingView<UICollectionView>(*this);
}

void UICollectionViewCell::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (auto* cv = kvCollectionView(); cv && cv->kvShouldHighlightCell(this)) setHighlighted(true);
    UIView::touchesBegan(touches, event);
}

void UICollectionViewCell::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // Holds the cell alive to the end, since handling the tap can make the collection view release
    // it.
    auto keep = KVSharedFromRaw(this);
    // An empty touch set counts as inside, which also keeps front() from being called on it.
    const bool inside = touches.empty() || pointInside(touches.front()->locationInView(this), event);
    if (highlighted_) setHighlighted(false);
    UIView::touchesEnded(touches, event);
    if (inside) {
        if (auto* cv = kvCollectionView()) cv->kvCellWasTapped(this);
    }
}

void UICollectionViewCell::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (highlighted_) setHighlighted(false);
    UIView::touchesCancelled(touches, event);
}
