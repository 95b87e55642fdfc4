// What the pages of the web and media browsers share while a picture loads:
// the image cache lookups by URL, the page's spinner (tag 9999), the cache
// query that answers on the main queue, and the end of a load (the picture
// fitted to the screen, or the failure toast, and the growing animation of
// a page that came from the network while on show).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"
#include "LWUI/Browser/LWImagePreview.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

inline constexpr long kJQBrowserSpinnerTag = 9999;

std::string JQBrowserImageCacheKey(const std::string& url);
// In the memory or the disk cache, asked synchronously.
bool JQBrowserImageIsCached(const std::string& url);
// The page's spinner, made once (brand colour, 1.5 wide, centred), running
// unless the picture is already loaded.
std::shared_ptr<OVKSNBActivityIndicatorView> JQBrowserPageSpinner(UIView& page, bool loaded);
void JQBrowserStopPageSpinner(UIView& page);
// The cached picture for the URL (memory, else disk, read on the cache's
// queue), handed to `found` on the main queue; nullptr when not cached.
void JQBrowserQueryCachedImage(const std::string& url, std::function<void(std::shared_ptr<UIImage>)> found);
class JQImageBrowser;

// The first page had no picture to grow out of the calling screen: the pager
// fades from clear to black instead (once: it clears showTag).
void JQBrowserFadeInPagerOnce(JQImageBrowser& browser);
// The small box a page shows while its picture loads: (screen width - 20) / 3
// by 90 points, centred, every content mode aspect fill, with the
// placeholder picture when there is one. Answers the box's bounds.
CGRect JQBrowserShowLoadingBox(const std::shared_ptr<LWImagePreview>& preview,
                               const std::shared_ptr<UIImage>& placeholder);
// The end of a picture load on a page: the image view sized to what it
// shows, then given the loaded picture; a failure says "网络故障，单击退出",
// a success is fitted to the screen; centred either way; the page's spinner
// stops. `grow` animates the bounds from `placeholderBounds` over 0.3 s.
void JQBrowserFinishPictureLoad(UIView& page, const std::shared_ptr<LWImagePreview>& preview,
                                const std::shared_ptr<UIImage>& image, bool failed, bool grow,
                                CGRect placeholderBounds);
