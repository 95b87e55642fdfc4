/*
 * Zooms one picture by resizing its image view inside a scroll view, and wraps that scroll view in
 * a collection cell. The cell makes the preview on demand and the preview makes its image view on
 * demand. The size at zoom 1 is not stored but worked back from the bounds and the zoom scale, so
 * code that changes one has to change the other to match. In a zoom change, centring comes last
 * because it reads the content size.
 */
#include "LWUI/Browser/LWImagePreview.h"

#include <algorithm>

#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(LWImagePreview);
OBJC_REGISTER(LWImagePreviewCell);

LWImagePreview::LWImagePreview(CGRect frame) : UIScrollView(frame) {
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setMinimumZoomScale(0.5);
    setMaximumZoomScale(2.0);
    // A page fills the screen and centres its picture itself: the screen's
    // safe area would push the picture down by the status bar's height.
    setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
}

// The first call does the setup, because self_as yields a shared pointer to this preview, which
// must therefore be owned by one already.
const std::shared_ptr<LWImageView>& LWImagePreview::imageView() {
    if (!imageView_) {
        setDelegate(self_as<LWImagePreview>());
        imageView_ = std::make_shared<LWImageView>(bounds());
        imageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
        imageView_->setCenter(centerOfScrollViewContent(this));
        addSubview(imageView_);
        // The recognizer belongs to this view, so a strong capture in its block would keep the
        // preview alive for good.
        std::weak_ptr<LWImagePreview> weak = self_as<LWImagePreview>();
        auto twice = std::make_shared<UITapGestureRecognizer>();
        twice->setNumberOfTapsRequired(2);
        twice->addActionBlock([weak](UIGestureRecognizer& recognizer) {
            if (auto self = weak.lock()) self->doubleTap(recognizer.locationInView(self.get()));
        });
        addGestureRecognizer(twice);
    }
    return imageView_;
}

std::shared_ptr<UIView> LWImagePreview::viewForZoomingInScrollView(UIScrollView*) { return imageView_; }

// An axis with spare room gets the middle of the bounds, otherwise the middle of the content: in
// 400 points, content of 200 gives 100 + 100 = 200 and content of 800 gives 0 + 400 = 400.
CGPoint LWImagePreview::centerOfScrollViewContent(UIScrollView* scrollView) const {
    const CGSize b = scrollView->bounds().size, c = scrollView->contentSize();
    const CGFloat x = (b.width > c.width ? (b.width - c.width) / 2 : 0) + c.width / 2;
    const CGFloat y = (b.height > c.height ? (b.height - c.height) / 2 : 0) + c.height / 2;
    return CGPointMake(x, y);
}

void LWImagePreview::scrollViewDidZoom(UIScrollView* scrollView) {
    if (imageView_) imageView_->setCenter(centerOfScrollViewContent(scrollView));
}

CGSize LWImagePreview::unzoomedSize() {
    const CGSize now = imageView()->bounds().size;
    const CGFloat zoom = zoomScale();
    return zoom > 0 ? CGSizeMake(now.width / zoom, now.height / zoom) : now;
}

void LWImagePreview::resetZoom() {
    auto view = imageView();
    // Read before setZoomScale, since it divides the present bounds by the present zoom: 800 wide
    // at zoom 2 gives 400.
    const CGSize unzoomed = unzoomedSize();
    view->setBounds(CGRectMake(0, 0, unzoomed.width, unzoomed.height));
    setZoomScale(1);
    setContentSize(CGSizeZero);
    setContentOffset(CGPointZero);
    view->setCenter(centerOfScrollViewContent(this));
}

void LWImagePreview::zoomTo(CGFloat scale, CGPoint focus) {
    auto view = imageView();
    const CGSize unzoomed = unzoomedSize();
    setZoomScale(scale);
    // Read back, so that bounds and content size follow the scale in force, which the zoom limits
    // may have changed.
    const CGFloat zoom = zoomScale();
    const CGSize size = CGSizeMake(unzoomed.width * zoom, unzoomed.height * zoom);
    view->setBounds(CGRectMake(0, 0, size.width, size.height));
    setContentSize(size);
    const CGSize b = bounds().size;
    // Puts the focus mid-view without leaving the content: for a picture 400 wide at zoom 2 in 400
    // points, focus 300 gives 600 - 200 = 400, the largest offset, and focus 50 gives -100, held
    // at 0. The inner max keeps the upper bound from falling below 0 when the picture is smaller
    // than the view.
    setContentOffset(CGPointMake(std::clamp(focus.x * zoom - b.width / 2, CGFloat(0), std::max<CGFloat>(0, size.width - b.width)),
                                 std::clamp(focus.y * zoom - b.height / 2, CGFloat(0), std::max<CGFloat>(0, size.height - b.height))));
    scrollViewDidZoom(this);
}

void LWImagePreview::doubleTap(CGPoint location) {
    const CGFloat zoom = zoomScale();
    if (zoom <= 1) {
        // The point of the picture under the finger, in unzoomed terms.
        const CGPoint offset = contentOffset();
        zoomTo(maximumZoomScale(), CGPointMake((location.x + offset.x) / zoom, (location.y + offset.y) / zoom));
    } else {
        const CGSize unzoomed = unzoomedSize();
        zoomTo(1, CGPointMake(unzoomed.width / 2, unzoomed.height / 2));
    }
}

// Expects zoom 1, as the bounds it sets count as unzoomed size times zoom. On a 400 x 800 screen,
// 1000 x 500 becomes 400 x 200, and 500 x 2000 becomes 200 x 800.
void LWImagePreview::scaleImageView() {
    auto view = imageView();
    const CGSize s = view->bounds().size;
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    // An empty view has no proportions, and the divisions below need both sides above zero.
    if (s.width <= 0 || s.height <= 0) return;
    if (s.width < screen.width && s.height < screen.height) return;
    CGRect b = view->bounds();
    if ((s.height / s.width) / (screen.height / screen.width) < 1) {
        b.size = CGSizeMake(screen.width, screen.width * s.height / s.width);
    } else {
        // Relatively taller than the screen: the screen's height, width in
        // proportion (the height the screen's width would be a squashed page).
        b.size = CGSizeMake(screen.height * s.width / s.height, screen.height);
    }
    view->setBounds(b);
}

void LWImagePreview::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (imageView_) imageView_->setCenter(centerOfScrollViewContent(this));
}

LWImagePreviewCell::LWImagePreviewCell() = default;

const std::shared_ptr<LWImagePreview>& LWImagePreviewCell::imagePreiew() {
    if (!preview_) {
        preview_ = std::make_shared<LWImagePreview>(bounds());
        preview_->imageView();
        addSubview(preview_);
    }
    return preview_;
}

void LWImagePreviewCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    if (preview_) preview_->resetZoom();
}

void LWImagePreviewCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    auto preview = imagePreiew();
    if (!CGRectEqualToRect(preview->frame(), bounds())) {
        preview->setFrame(bounds());
        if (auto view = preview->imageView()) view->setCenter(preview->centerOfScrollViewContent(preview.get()));
    }
}
