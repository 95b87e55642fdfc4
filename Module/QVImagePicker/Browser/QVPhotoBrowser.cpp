/*
 * Pages through photos in a horizontal collection view, one cell for each photo, with check, full
 * image and send buttons around it. A cell fetches its asset's picture, derives the zoom limits
 * from the picture and page sizes and keeps the picture centred. The browser holds the page in
 * currentIndex, from which the title, check mark and size text are refreshed once scrolling comes
 * to rest. The selection belongs to the delegate: the buttons ask or tell it and show its answer.
 * The navigation bar is shared with the screen below, so its former colours and backgrounds are
 * saved on appearing and put back on a pop.
 */
#include "QVImagePicker/Browser/QVPhotoBrowser.h"

#include <algorithm>
#include <cmath>

#include "QVImagePicker/Helpers/UIViewController+QVImagePicker.h"
#include "QVImagePicker/QVImagePickerHelper.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(QVTapDetectingImageView);
OBJC_REGISTER(QVBrowserCell);
OBJC_REGISTER(QVPhotoBrowser);

// ------------------------------------------------------------ tap view

QVTapDetectingImageView::QVTapDetectingImageView(CGRect frame) : UIImageView(frame) { setUserInteractionEnabled(true); }

void QVTapDetectingImageView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // No waiting for a second tap: a double tap reports a single one first.
    if (!touches.empty()) {
        // With several fingers only one touch, the first in the set's order, is reported to the
        // delegate.
        const auto& touch = *touches.begin();
        const CGPoint location = touch->locationInView(this);
        auto delegate = tapDelegate.lock();
        if (delegate) {
            switch (touch->tapCount()) {
                case 1: delegate->imageViewSingleTapDetected(this, location); break;
                case 2: delegate->imageViewDoubleTapDetected(this, location); break;
                case 3: delegate->imageViewTripleTapDetected(this, location); break;
                default: break;
            }
        }
    }
    // Reporting a tap does not consume it: the responders further up get the touch as well.
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}

// ------------------------------------------------------------ page

QVBrowserCell::QVBrowserCell() = default;

// Made on first use because the cell hands itself out as the delegate, and in its constructor no
// shared pointer to it exists yet. prepareForReuse drops the view, and the next call builds
// another from the bounds the cell has by then.
const std::shared_ptr<UIScrollView>& QVBrowserCell::zoomingScrollView() {
    if (!zoomingScrollView_) {
        const CGRect b = bounds();
        // The cell is 20 points wider than the screen. Taking 10 off each side leaves the photo
        // the screen's width and puts a gap of 20 between neighbours: a cell of 395 holds a scroll
        // view of 375.
        zoomingScrollView_ = std::make_shared<UIScrollView>(CGRectMake(10, 0, std::max<CGFloat>(0, b.size.width - 20), b.size.height));
        zoomingScrollView_->setDelegate(self_as<QVBrowserCell>());
        zoomingScrollView_->setShowsVerticalScrollIndicator(false);
        zoomingScrollView_->setShowsHorizontalScrollIndicator(false);
        zoomingScrollView_->setDecelerationRate(UIScrollViewDecelerationRateFast);
        zoomingScrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        addSubview(zoomingScrollView_);
    }
    return zoomingScrollView_;
}

const std::shared_ptr<QVTapDetectingImageView>& QVBrowserCell::photoImageView() {
    if (!photoImageView_) {
        photoImageView_ = std::make_shared<QVTapDetectingImageView>(CGRectZero);
        // The pointer back is weak, as the cell owns this view and a strong one would keep both
        // alive.
        photoImageView_->tapDelegate = self_as<QVBrowserCell>();
        // Zooming here sizes the view (the scroll view applies no transform),
        // so the picture fills the view, whose frame keeps its proportions.
        photoImageView_->setContentMode(UIViewContentMode::ScaleToFill);
        photoImageView_->setBackgroundColor(UIColor::blackColor());
        photoImageView_->setAccessibilityLabel("picker_browser_photo");
        zoomingScrollView()->addSubview(photoImageView_);
    }
    return photoImageView_;
}

void QVBrowserCell::setAsset(const QVAssetPtr& asset) {
    // Setting the same photo again keeps its picture and zoom and starts no second request. Null
    // is let through so that displayImage still resets the page.
    if (asset == asset_ && asset) return;
    // The photo shown before: its request is no longer wanted.
    if (asset_ && asset_ != asset) QVImagePickerHelper::cancelFetchWithAssets(asset_);
    asset_ = asset;
    displayImage();
}

void QVBrowserCell::displayImage() {
    auto scroll = zoomingScrollView();
    // The limits and content size belong to the former photo. Both limits go to 1 before the scale
    // does, so the old ones cannot hold it elsewhere.
    scroll->setMaximumZoomScale(1);
    scroll->setMinimumZoomScale(1);
    scroll->setZoomScale(1);
    scroll->setContentSize(CGSizeZero);
    // Set before the request goes out: should the callback run at once, it already finds the
    // identifier it compares with.
    shownIdentifier_ = asset_ ? asset_->assetIdentifier : std::string();
    if (!asset_) return;
    std::weak_ptr<QVBrowserCell> weak = self_as<QVBrowserCell>();
    const std::string asked = shownIdentifier_;
    QVImagePickerHelper::fetchImageWithAsset(
        asset_, scroll->frame().size, true, [weak, asked](const std::shared_ptr<UIImage>& image) {
            auto self = weak.lock();
            // A page reused for another photo ignores this one's picture.
            if (!self || !image || self->shownIdentifier_ != asked) return;
            auto view = self->photoImageView();
            view->setImage(image);
            view->setHidden(false);
            // The view first takes the picture's own size, which is what scale 1 means here; the
            // call to setMaxMinZoomScalesForCurrentBounds then brings it down to fit the page.
            view->setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
            self->zoomingScrollView()->setContentSize(image->size());
            self->setMaxMinZoomScalesForCurrentBounds();
            self->setNeedsLayout();
        });
}

// Works out how far the picture may be zoomed and applies the starting scale. It needs the picture
// in place and the scroll view's size known; without a picture, or with one of no size, the page
// stays at scale 1.
void QVBrowserCell::setMaxMinZoomScalesForCurrentBounds() {
    auto scroll = zoomingScrollView();
    scroll->setMaximumZoomScale(1);
    scroll->setMinimumZoomScale(1);
    scroll->setZoomScale(1);
    auto view = photoImageView_;
    if (!view || !view->image()) return;
    const CGSize image = view->image()->size();
    const CGSize bounds = scroll->bounds().size;
    if (image.width <= 0 || image.height <= 0) return;
    const CGFloat xScale = bounds.width / image.width, yScale = bounds.height / image.height;
    // The limit is relative to the picture's own size and not to the page: at 1.5 a picture 750
    // points wide can grow to 1125.
    const CGFloat maxScale = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad ? 4 : 1.5;
    // A picture that fits both ways keeps its own size; otherwise the tighter axis decides, so
    // that all of it shows. A picture of 750 by 1000 on a page of 375 by 600 has the scales 0.5
    // and 0.6, takes 0.5 and appears as 375 by 500.
    const CGFloat minScale = (xScale >= 1 && yScale >= 1) ? 1 : std::min(xScale, yScale);
    scroll->setMaximumZoomScale(std::max(maxScale, minScale));
    scroll->setMinimumZoomScale(minScale);
    zoomTo(initialZoomScaleWithMinScale(), std::nullopt);
    // Above the minimum the picture overhangs the page, so its middle is brought into view.
    // Scrolling is switched off so that a swipe turns the page instead of moving the picture by
    // the small overhang; a pinch or a double tap to zoom in switches it on again.
    if (scroll->zoomScale() != minScale) {
        scroll->setContentOffset(CGPointMake((image.width * scroll->zoomScale() - bounds.width) / 2,
                                             (image.height * scroll->zoomScale() - bounds.height) / 2));
        scroll->setScrollEnabled(false);
    }
    setNeedsLayout();
}

// Gives the scale a photo opens with: the minimum, or a slightly larger one that fills the page.
// handleDoubleTap asks again to tell whether the photo is still as it was opened.
CGFloat QVBrowserCell::initialZoomScaleWithMinScale() const {
    if (!zoomingScrollView_ || !photoImageView_ || !photoImageView_->image()) return 1;
    CGFloat zoom = zoomingScrollView_->minimumZoomScale();
    const CGSize image = photoImageView_->image()->size();
    const CGSize bounds = zoomingScrollView_->bounds().size;
    // A height of zero cannot be divided by, so the minimum stands.
    if (image.height <= 0 || bounds.height <= 0) return zoom;
    const CGFloat boundsRatio = bounds.width / bounds.height, imageRatio = image.width / image.height;
    // A picture shaped nearly like the page fills it and loses a little at the edges. For 800 by
    // 1200 on a page of 400 by 640 the ratios are 0.667 and 0.625, so the larger of the scales 0.5
    // and 0.533 is taken.
    if (std::fabs(boundsRatio - imageRatio) < 0.17) {
        zoom = std::max(bounds.width / image.width, bounds.height / image.height);
        // Filling must respect the limits: a picture of 100 by 160 on a page of 400 by 640 would
        // need 4, but gets 1.5 where that is the maximum.
        zoom = std::min(std::max(zoom, zoomingScrollView_->minimumZoomScale()), zoomingScrollView_->maximumZoomScale());
    }
    return zoom;
}

// Sets the scale and then sizes the view and the content by hand from the picture's size. The
// focus, in picture points, is brought to the middle of the page as far as the edges allow;
// without one this method sets no offset.
void QVBrowserCell::zoomTo(CGFloat scale, std::optional<CGPoint> focus) {
    auto scroll = zoomingScrollView();
    auto view = photoImageView_;
    if (!view || !view->image()) return;
    scroll->setZoomScale(scale);
    // Read back instead of using the argument, so the sizes below follow the scale the scroll view
    // really holds.
    const CGFloat zoom = scroll->zoomScale();
    const CGSize image = view->image()->size();
    const CGSize zoomed = CGSizeMake(image.width * zoom, image.height * zoom);
    view->setFrame(CGRectMake(view->frame().origin.x, view->frame().origin.y, zoomed.width, zoomed.height));
    scroll->setContentSize(zoomed);
    if (focus) {
        const CGSize b = scroll->bounds().size;
        // Focus 700 in a picture 800 wide, at zoom 1 on a page of 400, asks for offset 500 and is
        // held at 400, where the right edge meets the page's. The inner max keeps the upper bound
        // at 0 for a picture narrower than the page, since clamp must not get an upper bound below
        // the lower.
        const CGFloat x = std::clamp(focus->x * zoom - b.width / 2, CGFloat(0), std::max<CGFloat>(0, zoomed.width - b.width));
        const CGFloat y = std::clamp(focus->y * zoom - b.height / 2, CGFloat(0), std::max<CGFloat>(0, zoomed.height - b.height));
        scroll->setContentOffset(CGPointMake(x, y));
    }
    // Called directly so that the picture is centred by the time zoomTo returns, not at some later
    // layout pass.
    layoutSubviews();
}

// Toggles the zoom: from the minimum or the opening scale it goes in around the tap, from any
// other scale it goes back to the minimum.
void QVBrowserCell::handleDoubleTap(CGPoint location) {
    auto scroll = zoomingScrollView();
    const CGFloat zoom = scroll->zoomScale();
    if (zoom != scroll->minimumZoomScale() && zoom != initialZoomScaleWithMinScale()) {
        zoomTo(scroll->minimumZoomScale(), std::nullopt);
        return;
    }
    // A photo that opened filling the page has scrolling switched off, but once zoomed in it must
    // be possible to move it about.
    scroll->setScrollEnabled(true);
    // Halfway between the limits: 0.5 and 1.5 give 1. A tap at 200 while the zoom is 0.5 then
    // becomes a focus of 400 in the picture.
    const CGFloat target = (scroll->maximumZoomScale() + scroll->minimumZoomScale()) / 2;
    // The tap is in the view's zoomed frame; the focus is in picture points.
    zoomTo(target, CGPointMake(location.x / std::max<CGFloat>(zoom, 1e-6), location.y / std::max<CGFloat>(zoom, 1e-6)));
}

void QVBrowserCell::imageViewDoubleTapDetected(QVTapDetectingImageView*, CGPoint location) { handleDoubleTap(location); }

// Returns the member and not photoImageView(), which would create the view; before the first
// picture there is nothing to zoom.
std::shared_ptr<UIView> QVBrowserCell::viewForZoomingInScrollView(UIScrollView*) { return photoImageView_; }

void QVBrowserCell::scrollViewWillBeginZooming(UIScrollView* scrollView, UIView*) {
    // Lifts the scroll lock of a photo that opened filling the page, as a pinched picture has to
    // be movable.
    if (scrollView) scrollView->setScrollEnabled(true);
}

void QVBrowserCell::scrollViewDidZoom(UIScrollView*) {
    setNeedsLayout();
    // Laid out at once, so the picture stays centred during the pinch and does not lag a pass
    // behind.
    layoutIfNeeded();
}

void QVBrowserCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    if (!zoomingScrollView_ || !photoImageView_) return;
    const CGSize b = zoomingScrollView_->bounds().size;
    CGRect frame = photoImageView_->frame();
    // An axis with room to spare is centred, and one that overflows starts at 0 so that scrolling
    // can reach its edge. A picture of 375 by 500 on a page of 375 by 600 gets x 0 and y 50.
    frame.origin.x = b.width > frame.size.width ? std::floor(float((b.width - frame.size.width) / 2)) : 0;
    frame.origin.y = b.height > frame.size.height ? std::floor(float((b.height - frame.size.height) / 2)) : 0;
    if (!CGRectEqualToRect(frame, photoImageView_->frame())) photoImageView_->setFrame(frame);
}

void QVBrowserCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    if (asset_) QVImagePickerHelper::cancelFetchWithAssets(asset_);
    if (photoImageView_) {
        photoImageView_->setImage(nullptr);
        photoImageView_->removeFromSuperview();
    }
    // The views are thrown away and not just emptied, so the zoom, offset and scroll lock of one
    // photo cannot carry over to the next.
    if (zoomingScrollView_) zoomingScrollView_->removeFromSuperview();
    photoImageView_ = nullptr;
    zoomingScrollView_ = nullptr;
    photoBrowser.reset();
    asset_ = nullptr;
    // Has to come after asset_ is cleared: it then requests nothing, but resets the identifier
    // and, through zoomingScrollView(), builds the new scroll view right away.
    displayImage();
}

// ------------------------------------------------------------ browser

std::shared_ptr<QVPhotoBrowser> QVPhotoBrowser::initWithPhotos(const std::vector<QVAssetPtr>& photos, long index,
                                                               bool fullImage) {
    auto browser = std::make_shared<QVPhotoBrowser>();
    browser->photoDataSources = photos;
    // An index outside the list is moved to its nearest end: 7 among 5 photos becomes 4. The empty
    // list is handled apart because its upper bound would be -1, below the lower one, which clamp
    // does not allow.
    browser->currentIndex = photos.empty() ? 0 : std::clamp<long>(index, 0, long(photos.size()) - 1);
    browser->fullImage = fullImage;
    return browser;
}

QVPhotoBrowser::~QVPhotoBrowser() {
    if (browserCollectionView_) {
        browserCollectionView_->setDataSource(nullptr);
        browserCollectionView_->setDelegate(nullptr);
    }
}

// Gives null for an empty list or an index outside it. The check and full image actions test for
// that; sendButtonAction passes the null on to the delegate.
QVAssetPtr QVPhotoBrowser::currentAsset() const {
    if (currentIndex < 0 || size_t(currentIndex) >= photoDataSources.size()) return nullptr;
    return photoDataSources[size_t(currentIndex)];
}

namespace {

UIEdgeInsets windowInsets() {
    auto window = UIApplication::keyWindow();
    // Asked of the key window because the browser's own view may not be in a window yet when
    // viewDidLoad needs the insets.
    return window ? window->safeAreaInsets() : UIEdgeInsetsZero;
}

}  // namespace

void QVPhotoBrowser::viewDidLoad() {
    UIViewController::viewDidLoad();
    const CGRect b = view()->bounds();
    itemSize = b.size;
    view()->setClipsToBounds(true);
    view()->setBackgroundColor(UIColor::blackColor());
    const UIEdgeInsets insets = windowInsets();

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    // The height leaves out 88 points and the safe area. A view of 375 by 812 with insets of 44
    // above and 34 below gets pages of 395 by 646.
    layout->setItemSize(CGSizeMake(b.size.width + 20, b.size.height - 88 - insets.bottom - insets.top));
    // The collection view starts 10 points left of the screen and is as wide as one page. With no
    // line spacing a page step is then exactly its frame width, which the offset sums in
    // viewWillAppear and the scroll methods rely on, and the gap between photos lies off screen at
    // rest.
    browserCollectionView_ =
        std::make_shared<UICollectionView>(CGRectMake(-10, 0, b.size.width + 20, b.size.height + 1), layout);
    browserCollectionView_->setBackgroundColor(UIColor::blackColor());
    browserCollectionView_->setPagingEnabled(true);
    browserCollectionView_->setShowsHorizontalScrollIndicator(false);
    browserCollectionView_->setShowsVerticalScrollIndicator(false);
    const CGFloat extra = insets.bottom != 0 ? 40 : 0;
    // With insets of 44 above and 34 below this comes to 44 + 44 + 44 + 34 + 40 = 206; without a
    // bottom inset the extra 40 falls away.
    browserCollectionView_->setContentInset(UIEdgeInsetsMake(0, 0, 44 + 44 + insets.top + insets.bottom + extra, 0));
    browserCollectionView_->registerClassForCellWithReuseIdentifier<QVBrowserCell>("QVBrowserCell");
    auto self = self_as<QVPhotoBrowser>();
    browserCollectionView_->setDataSource(self);
    browserCollectionView_->setDelegate(self);
    view()->addSubview(browserCollectionView_);

    // The browser owns the buttons, so their callbacks may hold it only weakly; a shared pointer
    // in them would keep it alive for good.
    std::weak_ptr<QVPhotoBrowser> weak = self;
    toolbar_ = std::make_shared<UIToolbar>(CGRectMake(0, b.size.height - 44 - insets.bottom, b.size.width, 44 + insets.bottom));
    toolbar_->setBarStyle(UIBarStyle::Default);
    toolbar_->setTranslucent(false);
    fullImageButton_ = std::make_shared<QVFullImageButton>(CGRectZero);
    fullImageButton_->addTarget([weak] {
        if (auto held = weak.lock()) held->fullImageButtonAction();
    });
    fullImageButton_->setSelected(fullImage);
    sendButton_ = std::make_shared<QVSendButton>(CGRectZero);
    sendButton_->addTaget([weak] {
        if (auto held = weak.lock()) held->sendButtonAction();
    });
    auto fixed = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace, nullptr, SEL());
    fixed->setWidth(-10);
    toolbar_->setItems({std::make_shared<UIBarButtonItem>(fullImageButton_),
                        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr, SEL()),
                        std::make_shared<UIBarButtonItem>(sendButton_), fixed});
    view()->addSubview(toolbar_);

    const auto back = QVImagePickerHelper::imageWithName("nav_back_ic");
    createBarButtonItemAtPosition(*this, 0, back, back, [weak] {
        if (auto held = weak.lock()) held->backButtonAction();
    });
    checkButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    checkButton_->setFrame(CGRectMake(0, 0, 25, 25));
    checkButton_->setBackgroundImage(QVImagePickerHelper::imageWithName("photo_check_default"), UIControlStateNormal);
    checkButton_->setBackgroundImage(QVImagePickerHelper::imageWithName("photo_check_selected"), UIControlStateSelected);
    checkButton_->setAccessibilityLabel("picker_browser_check");
    checkButton_->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto held = weak.lock()) held->checkButtonAction();
        },
        UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(checkButton_));

    // These two come last because they write to the send, check and full image buttons without
    // testing that they exist.
    updateSelestedNumber();
    updateNavigationBarAndToolBar();
}

void QVPhotoBrowser::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const UIEdgeInsets insets = windowInsets();
    const CGRect f = view()->frame();
    // Follows the sum used for the first layout, so pages keep matching the view when its size
    // changes.
    itemSize = CGSizeMake(f.size.width + 20, f.size.height - 88 - insets.bottom - insets.top);
    if (auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(browserCollectionView_->collectionViewLayout()))
        if (!CGSizeEqualToSize(layout->itemSize(), itemSize)) layout->setItemSize(itemSize);
}

void QVPhotoBrowser::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Saved once until it is put back: coming back from a screen pushed over
    // the browser must not save the browser's own look as the one to restore.
    if (!viewIsActive_ && !isFirstViewController() && !didSavePreviousStateOfNavBar_) storePreviousNavBarAppearance();
    setNavBarAppearance(animated);
    // The pages must be laid out before the offset is set, so that the content is wide enough for
    // it. Index 3 with a frame 395 wide stands at 1185.
    browserCollectionView_->layoutIfNeeded();
    browserCollectionView_->setContentOffset(
        CGPointMake(browserCollectionView_->frame().size.width * CGFloat(currentIndex), 0));
}

void QVPhotoBrowser::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    viewIsActive_ = true;
}

void QVPhotoBrowser::viewWillDisappear(bool animated) {
    auto nav = navigationController();
    // As the first screen of the stack the browser saved no earlier look and has none to give
    // back. With another screen pushed over it, it is still found in the stack and keeps what it
    // saved.
    if (nav && !isFirstViewController()) {
        const auto& stack = nav->viewControllers();
        if (std::find(stack.begin(), stack.end(), shared_from_this()) == stack.end()) {
            // Being popped: the screen below gets its own look back.
            viewIsActive_ = false;
            restorePreviousNavBarAppearance(animated);
        }
    }
    // The bar outlives this screen, so a fade still running on it is stopped and the bar is made
    // fully visible before the next screen shows.
    if (nav) nav->navigationBar()->layer()->removeAllAnimations();
    setControlsHidden(false, false);
    UIViewController::viewWillDisappear(animated);
}

void QVPhotoBrowser::setControlsHidden(bool hidden, bool animated) {
    // A browser without photos keeps its bars, and with them the way back.
    if (photoDataSources.empty()) hidden = false;
    const double duration = animated ? 0.35 : 0;
    statusBarShouldBeHidden_ = hidden;
    std::weak_ptr<QVPhotoBrowser> weak = self_as<QVPhotoBrowser>();
    UIView::animateWithDuration(duration, [weak] {
        if (auto held = weak.lock()) held->setNeedsStatusBarAppearanceUpdate();
    });
    if (!toolbar_) return;
    const CGRect b = view()->bounds();
    // Where the toolbar stands when shown: above the bottom safe area, as it
    // was made (the safe-area constraints would put it back there anyway).
    const CGFloat bottom = windowInsets().bottom;
    const CGRect target = CGRectIntegral(CGRectMake(0, b.size.height - 44 - bottom, b.size.width, 44 + bottom));
    // When shown again with animation the toolbar starts 20 points below its place and slides up
    // as it fades in. This must come before the block below, which changes the alpha that
    // areControlsHidden reads.
    if (areControlsHidden() && !hidden && animated) toolbar_->setFrame(CGRectOffset(target, 0, 20));
    auto nav = navigationController();
    auto bar = nav ? nav->navigationBar() : nullptr;
    // The block gets its own pointers to the bars, so it does not need the browser to be alive
    // when it runs.
    auto toolbar = toolbar_;
    UIView::animateWithDuration(duration, [bar, toolbar, target, hidden] {
        const CGFloat alpha = hidden ? 0 : 1;
        if (bar) bar->setAlpha(alpha);
        toolbar->setFrame(hidden ? CGRectOffset(target, 0, 20) : target);
        toolbar->setAlpha(alpha);
    });
}

// Read from the toolbar's alpha, so there is no separate flag to keep in step; before the toolbar
// exists the answer is false.
bool QVPhotoBrowser::areControlsHidden() const { return toolbar_ && toolbar_->alpha() == 0; }

void QVPhotoBrowser::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    viewIsActive_ = false;
}

bool QVPhotoBrowser::isFirstViewController() const {
    auto nav = navigationController();
    if (!nav || nav->viewControllers().empty()) return false;
    return nav->viewControllers().front().get() == this;
}

void QVPhotoBrowser::setNavBarAppearance(bool animated) {
    auto nav = navigationController();
    if (!nav) return;
    nav->setNavigationBarHidden(false, animated);
    const auto& bar = nav->navigationBar();
    bar->setTintColor(UIColor::whiteColor());
    // This and the lines below wipe what the former screen set on the shared bar, which is why
    // viewWillAppear saves the look before calling here.
    bar->setBarTintColor(std::nullopt);
    bar->setShadowImage(nullptr);
    bar->setTranslucent(false);
    bar->setBackgroundImage(nullptr, UIBarMetrics::Default);
    bar->setBackgroundImage(nullptr, UIBarMetrics::Compact);
}

void QVPhotoBrowser::storePreviousNavBarAppearance() {
    auto nav = navigationController();
    if (!nav) return;
    const auto& bar = nav->navigationBar();
    didSavePreviousStateOfNavBar_ = true;
    previousNavBarBarTintColor_ = bar->barTintColor();
    previousNavBarTranslucent_ = bar->isTranslucent();
    previousNavBarTintColor_ = bar->tintColor();
    previousNavBarHidden_ = nav->isNavigationBarHidden();
    previousNavBarStyle_ = bar->barStyle();
    previousNavigationBarBackgroundImageDefault_ = bar->backgroundImageForBarMetrics(UIBarMetrics::Default);
    previousNavigationBarBackgroundImageLandscapePhone_ = bar->backgroundImageForBarMetrics(UIBarMetrics::Compact);
}

void QVPhotoBrowser::restorePreviousNavBarAppearance(bool animated) {
    auto nav = navigationController();
    if (!nav || !didSavePreviousStateOfNavBar_) return;
    // Cleared so that a second call changes nothing and a later appearance can save afresh.
    didSavePreviousStateOfNavBar_ = false;
    const auto& bar = nav->navigationBar();
    nav->setNavigationBarHidden(previousNavBarHidden_, animated);
    bar->setTintColor(previousNavBarTintColor_);
    bar->setTranslucent(previousNavBarTranslucent_);
    bar->setBarTintColor(previousNavBarBarTintColor_);
    bar->setBarStyle(previousNavBarStyle_);
    bar->setBackgroundImage(previousNavigationBarBackgroundImageDefault_, UIBarMetrics::Default);
    bar->setBackgroundImage(previousNavigationBarBackgroundImageLandscapePhone_, UIBarMetrics::Compact);
}

long QVPhotoBrowser::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    return static_cast<long>(photoDataSources.size());
}

std::shared_ptr<UICollectionViewCell> QVPhotoBrowser::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<QVBrowserCell>("QVBrowserCell", indexPath);
    const auto item = static_cast<size_t>(indexPath.item());
    // A cell for an item past the end is returned without a photo, as there is no asset to read.
    if (!cell || item >= photoDataSources.size()) return cell;
    cell->photoBrowser = self_as<QVPhotoBrowser>();
    cell->setAsset(photoDataSources[item]);
    return cell;
}

void QVPhotoBrowser::scrollViewDidScroll(UIScrollView* scrollView) {
    const CGFloat width = scrollView->frame().size.width;
    if (width <= 0 || !fullImageButton_) return;
    // currentIndex moves only when scrolling comes to rest, so this measures the distance from the
    // page the swipe began on. With a width of 395 and index 2 the rest position is 790, and the
    // button animates at 592.5 or below and at 987.5 or above.
    const bool moving = std::fabs(scrollView->contentOffset().x - width * CGFloat(currentIndex)) >= width / 2;
    fullImageButton_->shouldAnimating(moving);
}

void QVPhotoBrowser::scrollViewDidEndDecelerating(UIScrollView* scrollView) {
    const CGFloat width = scrollView->frame().size.width;
    // An offset of 790 over a width of 395 gives page 2. A negative offset, from pulling past the
    // first photo, is left out, and didScrollToPage limits the upper end.
    if (width > 0 && scrollView->contentOffset().x >= 0) didScrollToPage(long(scrollView->contentOffset().x / width));
    if (fullImageButton_) fullImageButton_->shouldAnimating(false);
}

void QVPhotoBrowser::didScrollToPage(long page) {
    if (photoDataSources.empty()) return;
    currentIndex = std::clamp<long>(page, 0, long(photoDataSources.size()) - 1);
    updateNavigationBarAndToolBar();
}

void QVPhotoBrowser::updateNavigationBarAndToolBar() {
    setTitle(std::to_string(currentIndex + 1) + "/" + std::to_string(photoDataSources.size()));
    auto owner = delegate.lock();
    const auto asset = currentAsset();
    // The delegate is asked each time, so the mark follows its selection; without a delegate or a
    // photo it is off.
    checkButton_->setSelected(owner && asset ? owner->photoBrowserCurrentPhotoAssetIsSeleted(this, asset) : false);
    fullImageButton_->setSelected(fullImage);
    // The size text is only needed while full image is on, so no request is made otherwise.
    if (fullImage && asset) {
        std::weak_ptr<QVPhotoBrowser> weak = self_as<QVPhotoBrowser>();
        QVImagePickerHelper::fetchImageSizeWithAsset(asset, [weak](const std::string& text, double) {
            if (auto held = weak.lock()) held->fullImageButton_->setText(text);
        });
    }
}

void QVPhotoBrowser::updateSelestedNumber() {
    auto owner = delegate.lock();
    const unsigned long n = owner ? owner->seletedPhotosNumberInPhotoBrowser(this) : 0;
    sendButton_->setBadgeValue(std::to_string(n));
    // The send button is toggled on only while something is selected; without a delegate the count
    // is 0.
    sendButton_->toggle(n != 0);
}

void QVPhotoBrowser::checkButtonAction() {
    auto owner = delegate.lock();
    const auto asset = currentAsset();
    if (owner && asset) {
        if (checkButton_->isSelected()) {
            owner->photoBrowserDeseletedAsset(this, asset);
            checkButton_->setSelected(false);
        } else {
            // The delegate may refuse the photo by returning false, and the mark then stays off.
            checkButton_->setSelected(owner->photoBrowserSeletedAsset(this, asset));
        }
    }
    updateSelestedNumber();
}

void QVPhotoBrowser::fullImageButtonAction() {
    fullImageButton_->setSelected(!fullImageButton_->selected());
    fullImage = fullImageButton_->selected();
    auto owner = delegate.lock();
    if (owner) owner->photoBrowserSeleteFullImage(this, fullImage);
    // Switching full image off ends here: the delegate has been told, and the photo stays selected
    // if it was.
    if (!fullImage) return;
    // Fetches the size text first, so it is asked for even if the delegate refuses the photo
    // below.
    updateNavigationBarAndToolBar();
    const auto asset = currentAsset();
    // Switching full image on also selects the photo on show; only if the delegate accepts it do
    // the count and the check mark need another refresh.
    if (owner && asset && owner->photoBrowserSeletedAsset(this, asset)) {
        updateSelestedNumber();
        updateNavigationBarAndToolBar();
    }
}

void QVPhotoBrowser::sendButtonAction() {
    auto owner = delegate.lock();
    if (owner) owner->sendImagesFromPhotobrowserCurrentAsset(this, currentAsset());
}

void QVPhotoBrowser::backButtonAction() {
    // The pop leads to viewWillDisappear, which finds the browser gone from the stack and restores
    // the bar.
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
