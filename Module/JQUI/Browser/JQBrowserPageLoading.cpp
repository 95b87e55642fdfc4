/*
 * Loading support for the pages of an image browser: looking a picture up in the cache, running a
 * page's spinner, and placing and animating the picture when its load ends. The cached check and
 * the cached query build the same key and look in memory before disk. The page functions keep no
 * state here; they find a page's spinner again by its tag. The bounds returned when the loading
 * box is shown are meant to come back as the start of the final grow animation.
 */
#include "JQUI/Browser/JQBrowserPageLoading.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSURL.h"
#include "JQUI/Browser/JQImageBrowser.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQWebImage/Loader/KVImageCache.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "UIKit/CABasicAnimation.h"
#include "UIKit/UIScreen.h"

std::string JQBrowserImageCacheKey(const std::string& url) {
    return KVWebImageManager::sharedManager()->cacheKeyForURL(NSURL::URLWithString(url));
}

namespace {
// The memory cache holds a URL's picture per size: the browser takes the
// whole one (what its pages load), else the one a screen without a size asked.
std::shared_ptr<UIImage> memoryImage(KVImageCache& cache, const std::string& key) {
    if (auto whole = cache.imageFromMemoryCacheForKey(KVWebImageManager::memoryCacheKey(key, KVImageTargetSize::originalSize())))
        return whole;
    return cache.imageFromMemoryCacheForKey(KVWebImageManager::memoryCacheKey(key, KVImageTargetSize{}));
}
}  // namespace

bool JQBrowserImageIsCached(const std::string& url) {
    auto cache = KVWebImageManager::sharedManager()->imageCache();
    const std::string key = JQBrowserImageCacheKey(url);
    // The disk is asked only when memory misses, and only whether data exists, so true does not
    // promise that the data decodes.
    return memoryImage(*cache, key) || cache->diskImageDataExistsWithKey(key);
}

std::shared_ptr<OVKSNBActivityIndicatorView> JQBrowserPageSpinner(UIView& page, bool loaded) {
    auto spinner = std::dynamic_pointer_cast<OVKSNBActivityIndicatorView>(page.viewWithTag(kJQBrowserSpinnerTag));
    // Reusing the tagged spinner lets this run repeatedly on one page without stacking spinners.
    if (!spinner) {
        spinner = OVKSNBActivityIndicatorView::jq_indicator();
        spinner->setTag(kJQBrowserSpinnerTag);
        spinner->setHidesWhenStopped(true);
        spinner->setCenter(CGPointMake(page.bounds().size.width / 2, page.bounds().size.height / 2));
        // It stays in the middle when the page is laid out at another size.
        spinner->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                     UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        page.addSubview(spinner);
    }
    if (loaded) {
        spinner->stopAnimating();
    } else {
        // A stopped spinner hides itself, so a reused one is shown again before it starts.
        spinner->setHidden(false);
        spinner->startAnimating();
    }
    return spinner;
}

void JQBrowserStopPageSpinner(UIView& page) {
    if (auto spinner = std::dynamic_pointer_cast<OVKSNBActivityIndicatorView>(page.viewWithTag(kJQBrowserSpinnerTag)))
        spinner->stopAnimating();
}

void JQBrowserQueryCachedImage(const std::string& url, std::function<void(std::shared_ptr<UIImage>)> found) {
    auto cache = KVWebImageManager::sharedManager()->imageCache();
    const std::string key = JQBrowserImageCacheKey(url);
    // Disk reading and decoding stay on the cache's queue. The callback always arrives later on
    // the main queue, with null on a miss or undecodable data, and must not be empty because it is
    // called unchecked.
    dispatch_async(cache->ioQueue(), [cache, key, found = std::move(found)] {
        std::shared_ptr<UIImage> image = memoryImage(*cache, key);
        if (!image) {
            if (auto data = cache->diskImageDataForKey(key)) image = UIImage::imageWithData(*data);
        }
        dispatch_async(dispatch_get_main_queue(), [found, image] { found(image); });
    });
}

void JQBrowserFadeInPagerOnce(JQImageBrowser& browser) {
    if (!browser.showTag) return;
    // Cleared before animating, so later calls return at once until something sets the flag again.
    browser.showTag = false;
    auto pager = browser.collectionView();
    pager->setBackgroundColor(UIColor::clearColor());
    UIView::animateWithDuration(0.3, [pager] { pager->setBackgroundColor(UIColor::blackColor()); });
}

CGRect JQBrowserShowLoadingBox(const std::shared_ptr<LWImagePreview>& preview,
                               const std::shared_ptr<UIImage>& placeholder) {
    auto view = preview->imageView();
    // A third of the screen width after 20 points are taken off: a width of 320 gives (320 - 20) /
    // 3 = 100, so the box is 100 x 90.
    const CGFloat side = (UIScreen::mainScreen()->bounds().size.width - 20) / 3;
    view->setBounds(CGRectMake(0, 0, side, 90));
    view->setCenter(CGPointMake(preview->bounds().size.width / 2, preview->bounds().size.height / 2));
    view->setNormalImageContentMode(UIViewContentMode::ScaleAspectFill, placeholder, UIViewContentMode::ScaleAspectFill,
                                    nullptr, UIViewContentMode::ScaleAspectFill);
    return view->bounds();
}

void JQBrowserFinishPictureLoad(UIView& page, const std::shared_ptr<LWImagePreview>& preview,
                                const std::shared_ptr<UIImage>& image, bool failed, bool grow,
                                CGRect placeholderBounds) {
    auto view = preview->imageView();
    view->sizeToFit();
    view->setImage(image);
    if (failed) {
        showToastWithText(preview, "网络故障，单击退出");
    } else {
        JQFitImageViewToScreen(*view);
    }
    // Centred in the preview's own coordinates, after the steps that can change the view's size.
    view->setCenter(CGPointMake(preview->bounds().size.width / 2, preview->bounds().size.height / 2));
    JQBrowserStopPageSpinner(page);
    if (grow) {
        // The view already has its final bounds, so the layer animation only changes what is drawn
        // for 0.3 seconds and needs no completion step. Reusing the "bounds" key replaces a growth
        // still running.
        auto growth = CABasicAnimation::animationWithKeyPath("bounds");
        growth->setFromValue(placeholderBounds);
        growth->setToValue(view->bounds());
        growth->setDuration(0.3);
        view->layer()->addAnimation(growth, "bounds");
    }
}
