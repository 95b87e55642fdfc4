// What an image banner (JQAdView, and the home feed's QVBannerView built on
// it) tells its delegate. Every message is optional: the banner sends one
// only when the matching respondsTo... answers true.
#pragma once

#include <memory>

class JQAdView;
class UIImageView;

class JQQVBannerProtocol {
public:
    virtual ~JQQVBannerProtocol() = default;

    // A page was tapped; the index is the page the banner shows as current.
    virtual bool respondsToDidSelectItemAtIndex() const { return false; }
    virtual void adViewDidSelectItemAtIndex(JQAdView& adView, long index) {}
    // The load of a page's picture ended, with or without success.
    virtual bool respondsToLoadImageViewCompleteIndex() const { return false; }
    virtual void adViewLoadImageViewCompleteIndex(JQAdView& adView, const std::shared_ptr<UIImageView>& imageView,
                                                  long index) {}
    // The carousel scrolled (JQAdView) or its current page changed
    // (QVBannerView); the index is its current page.
    virtual bool respondsToDidScrollAtIndex() const { return false; }
    virtual void adViewDidScrollAtIndex(JQAdView& adView, long index) {}
};
