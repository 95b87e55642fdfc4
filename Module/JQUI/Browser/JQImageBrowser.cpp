/*
 * Runs a full-screen pager with one section per model, from the opening animation to the closing
 * one. The factories hand over to a subclass, which fills its models before the common set-up
 * makes this object the pager's delegate and data source. Scrolling keeps selectedIndex current,
 * and dismiss uses it to pick the view on the calling screen that the picture returns to. Both
 * animations move an image view outside its page, so frames are converted between coordinate
 * spaces first.
 */
#include "JQUI/Browser/JQImageBrowser.h"

#include "JQUI/Browser/JQLocalImageBrowser.h"
#include "JQUI/Browser/JQWebImageBrowser.h"

#include <cmath>

#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(JQImageBrowser);

void JQFitImageViewToScreen(UIImageView& view) {
    const CGRect b = view.bounds();
    // Both sides serve as divisors below, so a zero side has to stop here.
    if (!view.image() || b.size.width == 0 || b.size.height == 0) return;
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const CGFloat w = b.size.width, h = b.size.height;
    // Comparing the two shapes tells which side meets the screen first. On a 375 by 667 screen, a
    // 1000 by 500 picture becomes 375 by 187.5, and a 300 by 900 one becomes about 222 by 667. The
    // scale has no upper limit, so small pictures are enlarged too.
    CGSize fitted = w / h > screen.width / screen.height ? CGSizeMake(screen.width, h * screen.width / w)
                                                        : CGSizeMake(w * screen.height / h, screen.height);
    view.setBounds(CGRectMake(b.origin.x, b.origin.y, fitted.width, fitted.height));
}

std::shared_ptr<JQImageBrowser> JQImageBrowser::browserWithUrls(const std::vector<std::string>& urls,
                                                                const std::vector<std::shared_ptr<UIImage>>& images,
                                                                const std::vector<std::shared_ptr<UIView>>& views) {
    return JQWebImageBrowser::initWithUrls(urls, images, views);
}

std::shared_ptr<JQImageBrowser> JQImageBrowser::browserWithImages(const std::vector<std::shared_ptr<UIImage>>& images,
                                                                  const std::vector<std::shared_ptr<UIView>>& views,
                                                                  bool withDeletion) {
    return JQLocalImageBrowser::initWithImages(images, views, withDeletion);
}

void JQImageBrowser::contructWithViews(const std::vector<std::shared_ptr<UIView>>& views) {
    // This needs a browser already owned by a shared_ptr, so it is called after make_shared has
    // returned and not from a constructor.
    auto self = self_as<JQImageBrowser>();
    setDelegate(self);
    setDataSource(self);
    outerViews = views;
    // The calling screen stays drawn behind the browser, which the fades between clear and black
    // rely on.
    setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
    collectionView()->registerClassForCellWithReuseIdentifier<LWImagePreviewCell>(kCellIdentifier);
    showTag = true;
    auto tap = std::make_shared<UITapGestureRecognizer>();
    std::weak_ptr<JQImageBrowser> weak = self;
    // The recognizer belongs to the browser's own view, so a strong capture would be a cycle that
    // keeps the browser alive.
    tap->addActionBlock([weak](UIGestureRecognizer&) {
        if (auto held = weak.lock()) held->dismiss();
    });
    tap->setDelegate(self);
    view()->addGestureRecognizer(tap);
}

void JQImageBrowser::viewWillAppear(bool animated) {
    LWImageBrowser::viewWillAppear(animated);
    // Appearing again (after a screen presented over it) keeps the state
    // saved the first time.
    if (!hidingStatusBar_) statusBarWasHidden_ = UIApplication::isStatusBarHidden();
    hidingStatusBar_ = true;
    UIApplication::setStatusBarHidden(true);
}

void JQImageBrowser::viewWillDisappear(bool animated) {
    LWImageBrowser::viewWillDisappear(animated);
    // A disappearance without a matching appearance must not touch the status bar. Clearing the
    // flag lets the next appearance save the bar's state afresh.
    if (!hidingStatusBar_) return;
    hidingStatusBar_ = false;
    UIApplication::setStatusBarHidden(statusBarWasHidden_);
}

std::shared_ptr<LWImagePreviewCell> JQImageBrowser::dequeuePage(UICollectionView* collectionView,
                                                                const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<LWImagePreviewCell>(kCellIdentifier, indexPath);
    const long page = indexPath.section();
    // Cell methods index their models with this same section, so the null answer is also their
    // range check.
    if (!cell || page < 0 || size_t(page) >= modelCount()) return nullptr;
    // A new cell gets its frame only after it is configured; the page is
    // laid out at its size now, so the picture is centred in it and the
    // opening animation ends where the picture will stand.
    const CGSize pageSize = collectionView->bounds().size;
    if (cell->bounds().size != pageSize) cell->setBounds(CGRectMake(0, 0, pageSize.width, pageSize.height));
    cell->layoutIfNeeded();
    auto preview = cell->imagePreiew();
    // A reused cell may still carry the zoom of the page it showed before.
    preview->setZoomScale(1);
    preview->setMinimumZoomScale(1);
    return cell;
}

void JQImageBrowser::scrollViewDidScroll(UIScrollView* scrollView) {
    const CGFloat w = scrollView->frame().size.width;
    if (w <= 0) return;
    // Adding half a page makes the number change as the middle of the screen crosses into the next
    // page. With pages 375 wide, offset 187 still gives page 0 and offset 188 gives page 1. A pull
    // before the first page can make the value negative, and it is clamped because converting a
    // negative double to unsigned is undefined.
    const double raw = (scrollView->contentOffset().x + w / 2) / w;
    const unsigned long page = raw <= 0 ? 0 : static_cast<unsigned long>(raw);
    if (page == selectedIndex) return;
    scrollToIndex(page);
    selectedIndex = page;
}

void JQImageBrowser::collectionViewWillDisplayCellForItemAtIndexPath(UICollectionView*,
                                                                    const std::shared_ptr<UICollectionViewCell>&,
                                                                    const NSIndexPath& indexPath) {
    willDisplayPage = indexPath.section();
}

void JQImageBrowser::showImageAnimation(const std::shared_ptr<UIImageView>& pageView, long index,
                                        std::function<void()> completion) {
    // There may be fewer source views than pages; a page without one takes the fade at the end.
    outerView = index >= 0 && size_t(index) < outerViews.size() ? outerViews[size_t(index)] : nullptr;
    // The real picture stays invisible while a copy moves, so it is not seen twice. The completion
    // shows it and removes the copy in the same step.
    pageView->setAlpha(0);
    auto moving = std::make_shared<UIImageView>(pageView->image());
    auto pager = collectionView();
    pager->setBackgroundColor(UIColor::clearColor());
    // The page fills the browser's view at its origin, so the picture's
    // frame in its page is where it stands on screen (the cell may not be
    // in the pager yet).
    const CGRect target = pageView->frame();
    const auto outer = outerView;
    if (outer && outer->superview()) {
        // A frame is expressed in the superview's coordinates, so the conversion starts from the
        // superview. A view without one has no place to grow from.
        moving->setFrame(outer->superview()->convertRectToView(outer->frame(), view().get()));
        // With the source's content mode and clipping, the copy starts out cropped just as the
        // source view crops its picture, and the crop opens as the frame grows.
        moving->setContentMode(outer->contentMode());
        moving->setClipsToBounds(true);
        view()->addSubview(moving);
        UIView::animateWithDuration(kAnimationSeconds, [pager, moving, target] {
            pager->setBackgroundColor(UIColor::blackColor());
            moving->setFrame(target);
        }, [pageView, moving, completion](bool) {
            pageView->setAlpha(1);
            moving->removeFromSuperview();
            if (completion) completion();
        });
        return;
    }
    moving->setFrame(target);
    moving->setAlpha(0);
    view()->addSubview(moving);
    UIView::animateWithDuration(kAnimationSeconds, [pager, moving] {
        pager->setBackgroundColor(UIColor::blackColor());
        moving->setAlpha(1);
    }, [pageView, moving, completion](bool) {
        pageView->setAlpha(1);
        moving->removeFromSuperview();
        if (completion) completion();
    });
}

void JQImageBrowser::dismiss() {
    // With no list of source views, an outerView set from elsewhere is kept. Otherwise the
    // selected page decides, and a page past the list clears it.
    if (!outerViews.empty()) outerView = selectedIndex < outerViews.size() ? outerViews[selectedIndex] : nullptr;
    auto self = self_as<JQImageBrowser>();
    auto window = view()->window();
    std::shared_ptr<UIImageView> moving;
    const auto cells = collectionView()->visibleCells();
    if (!cells.empty()) {
        if (auto page = std::dynamic_pointer_cast<LWImagePreviewCell>(cells.front()))
            moving = page->imagePreiew()->imageView();
    }
    currentImageView = moving;
    // The closure holds the browser until the animation is over. The dismissal itself is not
    // animated because the movement has already been played.
    const auto finish = [self, moving](bool) {
        if (moving) moving->removeFromSuperview();
        self->dismissViewControllerAnimated(false);
    };
    if (moving && window) {
        // The position must be read before the picture leaves its page, since the conversion
        // follows its superviews. Once in the window, the picture no longer fades along with the
        // browser's view.
        const CGRect inWindow = moving->convertRectToView(moving->bounds(), nullptr);
        moving->removeFromSuperview();
        moving->setFrame(inWindow);
        window->addSubview(moving);
    }
    auto root = view();
    const auto outer = outerView;
    if (moving && outer && outer->superview()) {
        const CGRect target = outer->superview()->convertRectToView(outer->frame(), nullptr);
        moving->setContentMode(outer->contentMode());
        moving->setClipsToBounds(true);
        UIView::animateWithDuration(kAnimationSeconds, [moving, root, target] {
            moving->setFrame(target);
            root->setAlpha(0);
        }, finish);
        return;
    }
    // Without a source view on screen the picture fades where it stands, and with no visible page
    // only the browser's view fades.
    UIView::animateWithDuration(kAnimationSeconds, [moving, root] {
        if (moving) moving->setAlpha(0);
        root->setAlpha(0);
    }, finish);
}
