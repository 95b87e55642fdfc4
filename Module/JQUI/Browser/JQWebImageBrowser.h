// Pages of server pictures: each page shows the image CDN's thumbnail of its
// URL (a larger, non-WebP one when the calling screen has no thumbnails on
// show), a small placeholder box and a spinner while it loads, and a dot
// page control; the neighbouring pages are prefetched in a cycle. A failed
// page says "网络故障，单击退出"; a tap closes the browser as ever.
//
// A page cell reused for another page while its picture is on its way
// drops what was meant for its earlier page: the cache's answer (which
// would show that picture, or open with it) and the loader's end (which
// would size, mark and stop the new page); its load is cancelled.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Browser/JQImageBrowser.h"
#include "JQUI/Media/JQImagePrefetcherStrategy.h"
#include "UIKit/KVPageControl.h"

// One page of the web browser; `loaded`: the picture is in the image cache
// or its load has ended (once set, it stays).
struct JQImageBrowserItem {
    std::string url;
    std::shared_ptr<UIImage> placeholder;
    bool loaded = false;
};

class JQWebImageBrowser : public JQImageBrowser {
    OBJC_CLASS(JQWebImageBrowser, JQImageBrowser)
public:
    static constexpr long kSpinnerTag = 9999;

    static std::shared_ptr<JQWebImageBrowser> initWithUrls(const std::vector<std::string>& urls,
                                                           const std::vector<std::shared_ptr<UIImage>>& images,
                                                           const std::vector<std::shared_ptr<UIView>>& views);
    std::vector<JQImageBrowserItem> models;
    bool withBackgroundColor = false;
    bool needOriginalImage = false;
    std::shared_ptr<KVPageControl> pageControl;
    std::shared_ptr<JQImagePrefetcherStrategy> prefetchStrategy;

    // ".gif" unchanged; else the CDN's thumbnail at the screen's width (or
    // three widths without WebP when the original is wanted).
    std::string thumbnailUrlOriginalUrl(const std::string& url) const;
    void loadPageControl();
    size_t modelCount() const override { return models.size(); }
    void scrollToIndex(unsigned long page) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;

private:
    void pageLoaded(const std::shared_ptr<LWImagePreviewCell>& cell, long page, const std::shared_ptr<UIImage>& image,
                    bool failed, bool fromNetwork);
};
