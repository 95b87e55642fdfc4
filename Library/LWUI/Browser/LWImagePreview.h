// One zoomable image of a browser page: a scroll view (zoom 0.5 to 2, its own
// delegate) holding an LWImageView in aspect-fit mode that stays centred
// while zooming. A pinch zooms between the limits around the fingers; a
// double tap at zoom 1 or less zooms in near the tap as far as 2; above 1 it
// goes back to 1. Zooming sizes the image view (this platform's scroll view
// applies no transform), so the image view's size is always its unzoomed
// size times the zoom scale.
//
// A page is reused for other pictures: a reused cell's preview starts
// unzoomed (scale 1, the picture at its unzoomed size, no content size, no
// offset). Kept zoomed, the next picture would stand half off screen in the
// old content, a drag would show black, and a double tap would zoom to the
// old picture's size.
#pragma once

#include <memory>

#include "LWUI/Browser/LWImageView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIScrollView.h"

class LWImagePreview : public UIScrollView, public UIScrollViewDelegate {
    OBJC_CLASS(LWImagePreview, UIScrollView)
public:
    explicit LWImagePreview(CGRect frame = CGRectZero);
    const std::shared_ptr<LWImageView>& imageView();

    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView* scrollView) override;
    void scrollViewDidZoom(UIScrollView* scrollView) override;
    CGPoint centerOfScrollViewContent(UIScrollView* scrollView) const;
    void doubleTap(CGPoint location);
    // Zooms to `scale` keeping the content point `focus` (unzoomed) in the middle.
    void zoomTo(CGFloat scale, CGPoint focus);
    // Back to zoom 1 with nothing scrolled (what a reused page starts with).
    void resetZoom();
    // Fits the image view's bounds to the screen (w, h within W, H unchanged).
    void scaleImageView();
    void layoutSubviews() override;

private:
    // The image view's size at zoom 1.
    CGSize unzoomedSize();
    std::shared_ptr<LWImageView> imageView_;
};

class LWImagePreviewCell : public UICollectionViewCell {
    OBJC_CLASS(LWImagePreviewCell, UICollectionViewCell)
public:
    LWImagePreviewCell();
    const std::shared_ptr<LWImagePreview>& imagePreiew();
    // The preview fills the cell at every layout (a cell is made before its
    // size is known).
    void layoutSubviews() override;
    // A reused page starts unzoomed.
    void prepareForReuse() override;

private:
    std::shared_ptr<LWImagePreview> preview_;
};
