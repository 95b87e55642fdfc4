/*
 * Shows a gallery of server pictures, turning each URL into a thumbnail address and loading it
 * into the cell of its page. initWithUrls must settle needOriginalImage before it makes the first
 * address, because the cache tests, the prefetch list and the page loads all use that address as
 * their key. A page asks the image cache first and starts a network load only on a miss. Each
 * request carries the configuration its cell had at the time, and an answer is dropped when the
 * cell has since been given another.
 */
#include "JQUI/Browser/JQWebImageBrowser.h"

#include "Foundation/NSURL.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQUI/Browser/JQBrowserPageLoading.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "JQWebImage/Loader/UIImageView+KVWebCache.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQWebImageBrowser);

namespace {

// The configuration a page cell shows now: a reused cell gets a new one, and
// answers meant for its earlier configuration (the cache's, the loader's)
// find theirs gone and change nothing.
const char kPageConfigurationKey = 0;
using PageConfiguration = std::shared_ptr<const long>;

bool isShowing(const LWImagePreviewCell& cell, const PageConfiguration& configuration) {
    const std::any current = cell.associatedObject(&kPageConfigurationKey);
    const auto* shown = std::any_cast<PageConfiguration>(&current);
    // Compares the pointers, not the page numbers they hold: a cell set up twice for page 3 has
    // two configurations, and an answer for the first doesn't pass for the second. A cell with no
    // configuration yet shows none.
    return shown && *shown == configuration;
}

}  // namespace

std::shared_ptr<JQWebImageBrowser> JQWebImageBrowser::initWithUrls(const std::vector<std::string>& urls,
                                                                   const std::vector<std::shared_ptr<UIImage>>& images,
                                                                   const std::vector<std::shared_ptr<UIView>>& views) {
    auto browser = std::make_shared<JQWebImageBrowser>();
    browser->needOriginalImage = views.empty();
    std::vector<std::string> prefetch;
    for (size_t i = 0; i < urls.size(); ++i) {
        // images may be shorter than urls: with three URLs and one image, pages 1 and 2 get a null
        // placeholder.
        JQImageBrowserItem item{urls[i], i < images.size() ? images[i] : nullptr, false};
        const std::string thumb = browser->thumbnailUrlOriginalUrl(item.url);
        item.loaded = JQBrowserImageIsCached(thumb);
        // An empty address is not prefetched, but its item is still added below, so page numbers
        // keep matching the positions in urls.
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
    // The length is tested first because compare throws when the start position lies past the end
    // of the string. Only the exact lower-case ending counts.
    if (url.size() >= 4 && url.compare(url.size() - 4, 4, ".gif") == 0) return url;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // On a screen 390 points wide this asks for a width of 1170.
    if (needOriginalImage) return thumbnailNowebpUrlWithWidth(url, width * 3, 100);
    return thumbnailUrlWithWidthWithHexColor(url, width, "#F4F4F4");
}

void JQWebImageBrowser::loadPageControl() {
    // Without at least two pages pageControl stays null, which is why scrollToIndex tests it. The
    // return also keeps the unsigned size() - 1 below from wrapping round on an empty list.
    if (models.size() < 2) return;
    pageControl = std::make_shared<KVPageControl>();
    const auto current = UIImage_jq_imageNamed("homepage_switching_point", "JQUI");
    pageControl->setDotImage(UIImage_jq_imageNamed("homepage_switching_point_white", "JQUI"));
    pageControl->setCurrentDotImage(current);
    pageControl->setBackgroundColor(UIColor::clearColor());
    pageControl->setCurrentDotColor(UIColor::whiteColor());
    pageControl->setDotColor(UIColor::whiteColor().colorWithAlphaComponent(0.4));
    pageControl->setDotSize(CGSizeMake(6, 6));
    pageControl->setDotSpacing(6);
    pageControl->setCurrentDotSize(CGSizeMake(7, 7));
    pageControl->setNumberOfPages(long(models.size()));
    // One dot of 6 points, then 12 for each further page, 6 of spacing and 6 of dot: four pages
    // take 6 + 12 * 3 = 42.
    const CGFloat width = 6 + (6 + 6) * CGFloat(models.size() - 1);
    // Without the image the height falls back to 7, the size given to the current dot above.
    const CGFloat height = current ? current->size().height : 7;
    const CGRect b = view()->bounds();
    // Centred, with its lower edge 30 points above the view's: 42 points of dots in a view 390
    // wide start at x = 174.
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
    // Asked again for a page not yet marked, since prefetching may have brought its picture in
    // after initWithUrls looked.
    item.loaded = item.loaded || JQBrowserImageIsCached(thumb);

    JQBrowserPageSpinner(*cell, item.loaded);

    auto imageView = preview->imageView();
    currentImageView = imageView;
    // The cell's earlier page, if its picture is still loading, is not this one's.
    kv_cancelCurrentImageLoad(imageView);
    // A new object for every set-up, even of the same page, because isShowing goes by identity.
    const auto configuration = std::make_shared<const long>(page);
    // Stored before the cache is asked, so that even an answer given at once finds its
    // configuration in place.
    cell->setAssociatedObject(&kPageConfigurationKey, PageConfiguration(configuration));
    std::weak_ptr<JQWebImageBrowser> weak = self_as<JQWebImageBrowser>();
    std::weak_ptr<LWImagePreviewCell> weakCell = cell;
    JQBrowserQueryCachedImage(thumb, [weak, weakCell, thumb, page,
                                      configuration](const std::shared_ptr<UIImage>& found) {
        auto self = weak.lock();
        auto cell = weakCell.lock();
        if (!self || !cell || !isShowing(*cell, configuration)) return;
        auto preview = cell->imagePreiew();
        auto view = preview->imageView();
        if (found) {
            view->setImage(found);
            view->sizeToFit();
            view->setCenter(CGPointMake(preview->bounds().size.width / 2, preview->bounds().size.height / 2));
            JQFitImageViewToScreen(*view);
            // Only the first picture shown opens the browser with the animation; clearing the flag
            // first keeps later pages from starting another.
            if (self->showTag) {
                self->showTag = false;
                self->showImageAnimation(view, page);
            }
            self->prefetchStrategy->prefetchAdjacentImagesAtIndex(page);
            self->pageLoaded(cell, page, found, false, false);
            return;
        }
        JQBrowserFadeInPagerOnce(*self);
        // models is public and could be shorter by the time the answer comes, so the page is
        // checked again before it is used as an index.
        const auto placeholder = size_t(page) < self->models.size() ? self->models[size_t(page)].placeholder : nullptr;
        JQBrowserShowLoadingBox(preview, placeholder);
        view->setImageWithUrl(
            NSURL::URLWithString(thumb), KVWebImageRetryFailed,
            [weak, weakCell, page, configuration](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error,
                                                  KVImageCacheType type, const std::shared_ptr<NSURL>&) {
                auto self = weak.lock();
                auto cell = weakCell.lock();
                // The cell may have moved on during the download too, so the test made for the
                // cache's answer is repeated.
                if (self && cell && isShowing(*cell, configuration))
                    self->pageLoaded(cell, page, image, error || !image, type == KVImageCacheType::None);
            });
    });
    return cell;
}

void JQWebImageBrowser::pageLoaded(const std::shared_ptr<LWImagePreviewCell>& cell, long page,
                                   const std::shared_ptr<UIImage>& image, bool failed, bool fromNetwork) {
    auto preview = cell->imagePreiew();
    const CGRect placeholderBounds = preview->imageView()->bounds();
    JQBrowserFinishPictureLoad(*cell, preview, image, failed,
                               fromNetwork && (page == currentPage || page == willDisplayPage), placeholderBounds);
    if (!failed) prefetchStrategy->prefetchAdjacentImagesAtIndex(page);
    // A failed load sets the mark as well, because it has ended; the neighbours above are fetched
    // only after a success.
    if (size_t(page) < models.size()) models[size_t(page)].loaded = true;
}
