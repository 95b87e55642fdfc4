#include "LWUI/Browser/LWImageBrowser.h"

#include "UIKit/UIApplication.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(LWImageBrowser);

LWImageBrowser::LWImageBrowser() = default;

const std::shared_ptr<UICollectionView>& LWImageBrowser::collectionView() {
    if (!collectionView_) loadViews();
    return collectionView_;
}

void LWImageBrowser::loadViews() {
    if (collectionView_) return;
    const CGRect b = view()->bounds();
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    layout->setItemSize(b.size);
    collectionView_ = std::make_shared<UICollectionView>(b, layout);
    collectionView_->setPagingEnabled(true);
    collectionView_->setBackgroundColor(UIColor::clearColor());
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setShowsVerticalScrollIndicator(false);
    // Pages cover the whole screen, bars and rounded corners included: the
    // safe area must not push them down (a page as tall as the view would
    // no longer fit and be laid out off centre).
    collectionView_->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    view()->addSubview(collectionView_);
}

void LWImageBrowser::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    if (initialScrollDone) return;
    initialScrollDone = true;
    auto pager = collectionView();
    pager->layoutIfNeeded();
    if (currentPage >= 0 && currentPage < pager->numberOfSections()) {
        pager->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(0, currentPage), UICollectionViewScrollPositionRight,
                                       false);
    }
}

void LWImageBrowser::showFromIndex(long index) {
    // The page is known before the presentation lays the browser out, so its
    // first layout scrolls there.
    currentPage = index;
    auto window = UIApplication::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (root) root->presentViewController(self_as<LWImageBrowser>(), false);
}

void LWImageBrowser::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate) {
    collectionView()->setDelegate(delegate);
}

void LWImageBrowser::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) {
    collectionView()->setDataSource(dataSource);
}
