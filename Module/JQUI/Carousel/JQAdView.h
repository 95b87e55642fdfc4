// A ready-made auto-scrolling image banner: a wrapping, paging JQSwipeView
// with one remote picture per page, page dots under it, the next page's
// picture prefetched after each page's load, and JQQVBannerProtocol
// messages to a weak delegate.
//
// Rules:
// - Pages load the thumbnail of their URL at `pageSize` (quality 100; a
//   ".gif" is loaded as it is), the same string the prefetcher warms.
// - The banner never starts scrolling by itself: startAutoScroll does, and
//   only with two or more images; a tick moves the carousel only while it is
//   in a window; a swipe by the user puts the next step a whole `interval`
//   after the swipe comes to rest.
// - The dots are hidden with fewer than two images and stay hidden.
// - A tap reports the dots' current page, which follows the carousel's.
//
// QVBannerView (the home feed's banner) subclasses it through the protected
// hooks: its own list rule, picture look, placeholder and scroll message.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/NSTimer.h"
#include "Graphics/UIColor.h"
#include "JQUI/Carousel/JQQVBannerProtocol.h"
#include "JQUI/Carousel/JQSwipeView.h"
#include "JQUI/Media/JQImagePrefetcherStrategy.h"
#include "UIKit/KVPageControl.h"
#include "UIKit/UIImageView.h"

class JQAdView : public UIView {
    OBJC_CLASS(JQAdView, UIView)
public:
    // Page size: the main screen's size.
    explicit JQAdView(std::vector<std::string> images);
    JQAdView(std::vector<std::string> images, CGSize pageSize);
    JQAdView(std::vector<std::string> images, CGSize pageSize, UIEdgeInsets imageEdgeInset, float duration,
             float interval);
    ~JQAdView() override;

    const std::vector<std::string>& images() const { return images_; }
    // Replaces the pages: a new prefetcher, the dots' count, a reload.
    void setImages(const std::vector<std::string>& images);

    CGSize pageSize() const { return pageSize_; }
    UIEdgeInsets imageEdgeInset() const { return imageEdgeInset_; }
    float duration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    float interval() const { return interval_; }
    void setInterval(float seconds) { interval_ = seconds; }
    // Read when a page view is first made.
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    std::optional<UIColor> borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<UIColor> color) { borderColor_ = color; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }

    const std::shared_ptr<JQSwipeView>& swipeView() const { return swipeView_; }
    const std::shared_ptr<KVPageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<NSTimer>& timer() const { return timer_; }
    const std::shared_ptr<JQImagePrefetcherStrategy>& prefetchStrategy() const { return prefetchStrategy_; }
    std::shared_ptr<JQQVBannerProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQQVBannerProtocol>& delegate) { delegate_ = delegate; }

    void startAutoScroll();
    void endAutoScroll();
    // The picture view of the page on screen.
    std::shared_ptr<UIImageView> currentImageView() const;
    void hidePageIndicator();

    // The string a page loads (and the prefetcher warms) for an image entry.
    virtual std::string thumbnailUrlOriginalUrl(const std::string& url) const;

    void layoutSubviews() override;

    // Tag of a page's picture view inside its page view.
    static constexpr long kImageViewTag = 999;

protected:
    // Everything but the pages; the subclass then calls setImages, so that
    // its own thumbnail rule serves from the first list on.
    JQAdView(CGSize pageSize, UIEdgeInsets imageEdgeInset, float duration, float interval);

    // Whether setImages leaves the banner as it is: given the list it holds.
    virtual bool ignoresImages(const std::vector<std::string>& images) const { return images == images_; }
    // The look of a new page's picture view (its frame, tag, clipping and
    // border are set around it).
    virtual void preparePageImageView(const std::shared_ptr<UIImageView>& imageView);
    // What a page shows while its picture loads.
    virtual std::shared_ptr<UIImage> placeholderForEntry(const std::string& entry) const { return nullptr; }
    virtual void carouselDidScroll();
    virtual void carouselCurrentItemIndexDidChange();
    void sendDidScrollAtIndex(long index);

private:
    class CarouselAnswers;
    friend class CarouselAnswers;

    std::shared_ptr<UIView> pageViewForItemAtIndex(long index, std::shared_ptr<UIView> view);
    void carouselDidEndDecelerating();
    void pageTapped();

    std::vector<std::string> images_;
    CGSize pageSize_{};
    UIEdgeInsets imageEdgeInset_{};
    float duration_ = 0.5f;
    float interval_ = 4.0f;
    double borderWidth_ = 0;
    std::optional<UIColor> borderColor_;
    double cornerRadius_ = 0;
    std::shared_ptr<CarouselAnswers> answers_;
    std::shared_ptr<JQSwipeView> swipeView_;
    std::shared_ptr<KVPageControl> pageControl_;
    std::shared_ptr<NSTimer> timer_;
    std::shared_ptr<JQImagePrefetcherStrategy> prefetchStrategy_;
    std::weak_ptr<JQQVBannerProtocol> delegate_;
};
