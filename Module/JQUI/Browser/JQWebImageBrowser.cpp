#include "JQUI/Browser/JQWebImageBrowser.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSURL.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQWebImage/Loader/KVImageCache.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "UIKit/CABasicAnimation.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQWebImageBrowser);

namespace {

std::string cacheKey(const std::string& url) {
    return KVWebImageManager::sharedManager()->cacheKeyForURL(NSURL::URLWithString(url));
}

bool isCached(const std::string& url) {
    auto cache = KVWebImageManager::sharedManager()->imageCache();
    const std::string key = cacheKey(url);
    return cache->imageFromMemoryCacheForKey(key) || cache->diskImageDataExistsWithKey(key);
}

}  // namespace

std::shared_ptr<JQWebImageBrowser> JQWebImageBrowser::initWithUrls(const std::vector<std::string>& urls,
                                                                   const std::vector<std::shared_ptr<UIImage>>& images,
                                                                   const std::vector<std::shared_ptr<UIView>>& views) {
    auto browser = std::make_shared<JQWebImageBrowser>();
    browser->needOriginalImage = views.empty();
    std::vector<std::string> prefetch;
    for (size_t i = 0; i < urls.size(); ++i) {
        JQImageBrowserItem item{urls[i], i < images.size() ? images[i] : nullptr, false};
        const std::string thumb = browser->thumbnailUrlOriginalUrl(item.url);
        item.loaded = isCached(thumb);
        if (!thumb.empty()) prefetch.push_back(thumb);
        browser->models.push_back(std::move(item));
    }
    browser->prefetchStrategy = std::make_shared<JQImagePrefetcherStrategy>();
    browser->prefetchStrategy->setAdjacentStrategy(1);
    browser->prefetchStrategy->setImageUrls(prefetch);
    browser->contructWithViews(views);
    browser->loadPageControl();
    return browser;
}

std::string JQWebImageBrowser::thumbnailUrlOriginalUrl(const std::string& url) const {
    if (url.size() >= 4 && url.compare(url.size() - 4, 4, ".gif") == 0) return url;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    if (needOriginalImage) return thumbnailNowebpUrlWithWidth(url, width * 3, 100);
    return thumbnailUrlWithWidthWithHexColor(url, width, "#F4F4F4");
}

void JQWebImageBrowser::loadPageControl() {
    if (models.size() < 2) return;
    pageControl = std::make_shared<KVPageControl>();
    const auto current = UIImage_jq_imageNamed("homepage_switching_point", "JQUI");
    pageControl->setBackgroundColor(UIColor::clearColor());
    pageControl->setCurrentDotColor(UIColor::whiteColor());
    pageControl->setDotColor(UIColor::whiteColor().colorWithAlphaComponent(0.4));
    pageControl->setDotSize(CGSizeMake(6, 6));
    pageControl->setDotSpacing(6);
    pageControl->setCurrentDotSize(CGSizeMake(7, 7));
    pageControl->setNumberOfPages(long(models.size()));
    const CGFloat width = 6 + (6 + 6) * CGFloat(models.size() - 1);
    const CGFloat height = current ? current->size().height : 7;
    const CGRect b = view()->bounds();
    pageControl->setFrame(CGRectMake((b.size.width - width) / 2, b.size.height - 30 - height, width, height));
    view()->addSubview(pageControl);
}

void JQWebImageBrowser::scrollToIndex(unsigned long page) {
    if (pageControl) pageControl->setCurrentPage(long(page));
}

std::shared_ptr<UICollectionViewCell> JQWebImageBrowser::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    const long page = indexPath.section();
    auto cell = dequeuePage(collectionView, indexPath);
    if (!cell) return cell;
    auto preview = cell->imagePreiew();
    auto& item = models[size_t(page)];
    const std::string thumb = thumbnailUrlOriginalUrl(item.url);
    item.loaded = item.loaded || isCached(thumb);

    auto spinner = std::dynamic_pointer_cast<OVKSNBActivityIndicatorView>(cell->viewWithTag(kSpinnerTag));
    if (!spinner) {
        spinner = std::make_shared<OVKSNBActivityIndicatorView>(CGRectMake(0, 0, 18, 18));
        spinner->setTag(kSpinnerTag);
        spinner->setHidesWhenStopped(true);
        spinner->setColor(JQStylePaletteColor("brand"));
        spinner->setLineWidth(1.5);
        spinner->setCenter(CGPointMake(cell->bounds().size.width / 2, cell->bounds().size.height / 2));
        spinner->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                     UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        cell->addSubview(spinner);
    }
    if (item.loaded) {
        spinner->stopAnimating();
    } else {
        spinner->setHidden(false);
        spinner->startAnimating();
    }

    auto imageView = preview->imageView();
    currentImageView = imageView;
    std::weak_ptr<JQWebImageBrowser> weak = self_as<JQWebImageBrowser>();
    std::weak_ptr<LWImagePreviewCell> weakCell = cell;
    auto cache = KVWebImageManager::sharedManager()->imageCache();
    const std::string key = cacheKey(thumb);
    dispatch_async(cache->ioQueue(), [weak, weakCell, cache, key, thumb, page] {
        std::shared_ptr<UIImage> found = cache->imageFromMemoryCacheForKey(key);
        if (!found) {
            if (auto data = cache->diskImageDataForKey(key)) found = UIImage::imageWithData(*data);
        }
        dispatch_async(dispatch_get_main_queue(), [weak, weakCell, found, thumb, page] {
            auto self = weak.lock();
            auto cell = weakCell.lock();
            if (!self || !cell) return;
            auto preview = cell->imagePreiew();
            auto view = preview->imageView();
            if (found) {
                view->setImage(found);
                view->sizeToFit();
                view->setCenter(CGPointMake(preview->bounds().size.width / 2, preview->bounds().size.height / 2));
                JQFitImageViewToScreen(*view);
                if (self->showTag) {
                    self->showTag = false;
                    self->showImageAnimation(view, page);
                }
                self->prefetchStrategy->prefetchAdjacentImagesAtIndex(page);
                self->pageLoaded(cell, page, found, false, false);
                return;
            }
            if (self->showTag) {
                self->showTag = false;
                auto pager = self->collectionView();
                pager->setBackgroundColor(UIColor::clearColor());
                UIView::animateWithDuration(0.3, [pager] { pager->setBackgroundColor(UIColor::blackColor()); });
            }
            const CGFloat side = (UIScreen::mainScreen()->bounds().size.width - 20) / 3;
            view->setBounds(CGRectMake(0, 0, side, 90));
            view->setCenter(CGPointMake(preview->bounds().size.width / 2, preview->bounds().size.height / 2));
            const auto placeholder = size_t(page) < self->models.size() ? self->models[size_t(page)].placeholder : nullptr;
            view->setNormalImageContentMode(UIViewContentMode::ScaleAspectFill, placeholder,
                                            UIViewContentMode::ScaleAspectFill, nullptr, UIViewContentMode::ScaleAspectFill);
            view->setImageWithUrl(NSURL::URLWithString(thumb), KVWebImageRetryFailed,
                                  [weak, weakCell, page](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error,
                                                         KVImageCacheType type, const std::shared_ptr<NSURL>&) {
                                      auto self = weak.lock();
                                      auto cell = weakCell.lock();
                                      if (self && cell)
                                          self->pageLoaded(cell, page, image, error || !image, type == KVImageCacheType::None);
                                  });
        });
    });
    return cell;
}

void JQWebImageBrowser::pageLoaded(const std::shared_ptr<LWImagePreviewCell>& cell, long page,
                                   const std::shared_ptr<UIImage>& image, bool failed, bool fromNetwork) {
    auto preview = cell->imagePreiew();
    auto view = preview->imageView();
    const CGRect placeholderBounds = view->bounds();
    view->sizeToFit();
    view->setImage(image);
    if (failed) {
        showToastWithText(preview, "网络故障，单击退出");
    } else {
        JQFitImageViewToScreen(*view);
        prefetchStrategy->prefetchAdjacentImagesAtIndex(page);
    }
    view->setCenter(CGPointMake(preview->bounds().size.width / 2, preview->bounds().size.height / 2));
    if (size_t(page) < models.size()) models[size_t(page)].loaded = true;
    if (auto spinner = std::dynamic_pointer_cast<OVKSNBActivityIndicatorView>(cell->viewWithTag(kSpinnerTag)))
        spinner->stopAnimating();
    if (fromNetwork && (page == currentPage || page == willDisplayPage)) {
        auto grow = CABasicAnimation::animationWithKeyPath("bounds");
        grow->setFromValue(placeholderBounds);
        grow->setToValue(view->bounds());
        grow->setDuration(0.3);
        view->layer()->addAnimation(grow, "bounds");
    }
}
