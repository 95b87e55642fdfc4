/*
 * Builds a banner from a carousel and page dots and keeps the two in step. A helper object answers
 * the carousel's questions and passes its events to the banner. A new image list goes to the
 * prefetcher, the dots and the page count before the carousel reloads; each page then loads its
 * own picture, and the end of that load informs the delegate and starts prefetching. A repeating
 * timer, started on request, turns the pages, and a swipe that comes to rest postpones its next
 * tick.
 */
#include "JQUI/Carousel/JQAdView.h"

#include "Dispatch/KVClock.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQAdView);

// The carousel holds its data source and delegate weakly; the banner owns
// this object for it, so the carousel can be wired (and its first pages
// made) while the banner is still being made. It lives exactly as long as
// the banner, so page taps and loads hold it weakly to reach the banner.
class JQAdView::CarouselAnswers : public KVCarouselDataSource, public KVCarouselDelegate {
public:
    explicit CarouselAnswers(JQAdView* banner) : banner_(banner) {}
    JQAdView* banner() const { return banner_; }

    long numberOfItemsInCarousel(KVCarouselView&) override { return static_cast<long>(banner_->images_.size()); }
    std::shared_ptr<UIView> carouselViewForItemAtIndex(KVCarouselView&, long index,
                                                      const std::shared_ptr<UIView>& view) override {
        return banner_->pageViewForItemAtIndex(index, view);
    }
    CGSize carouselItemSize(KVCarouselView&) override { return banner_->pageSize_; }
    void carouselCurrentItemIndexDidChange(KVCarouselView&) override { banner_->carouselCurrentItemIndexDidChange(); }
    void carouselDidScroll(KVCarouselView&) override { banner_->carouselDidScroll(); }
    void carouselDidEndDecelerating(KVCarouselView&) override { banner_->carouselDidEndDecelerating(); }

private:
    // Not owning: the banner holds this object, so a strong pointer back would keep both alive for
    // ever.
    JQAdView* banner_;
};

namespace {

UIColor paletteWhite() {
    // Falls back to the plain white when the style's colour code yields no colour.
    return JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->white()).value_or(UIColor::whiteColor());
}

}  // namespace

JQAdView::JQAdView(std::vector<std::string> images)
    : JQAdView(std::move(images), UIScreen::mainScreen()->bounds().size) {}

JQAdView::JQAdView(std::vector<std::string> images, CGSize pageSize)
    : JQAdView(std::move(images), pageSize, UIEdgeInsetsZero, 0.5f, 4.0f) {}

JQAdView::JQAdView(std::vector<std::string> images, CGSize pageSize, UIEdgeInsets imageEdgeInset, float duration,
                   float interval)
    : JQAdView(pageSize, imageEdgeInset, duration, interval) {
    // While this constructor runs, virtual calls inside setImages reach JQAdView's own hooks, not
    // a subclass's.
    setImages(images);
    // An empty list equals the empty images_ of a new banner, so setImages returns early without
    // touching the dots; this line covers that case.
    if (images_.size() < 2) pageControl_->setHidden(true);
}

JQAdView::JQAdView(CGSize pageSize, UIEdgeInsets imageEdgeInset, float duration, float interval)
    : pageSize_(pageSize), imageEdgeInset_(imageEdgeInset), duration_(duration), interval_(interval) {
    answers_ = std::make_shared<CarouselAnswers>(this);
    // The carousel is as wide as the screen whatever the page's width; only its height follows
    // pageSize.
    swipeView_ = std::make_shared<JQSwipeView>(
        CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, pageSize.height));
    pageControl_ = std::make_shared<KVPageControl>();
    addSubview(swipeView_);
    addSubview(pageControl_);

    swipeView_->setDataSource(answers_);
    swipeView_->setDelegate(answers_);
    swipeView_->setWrapEnabled(true);
    swipeView_->setPagingEnabled(true);
    swipeView_->setCenterItemWhenSelected(true);
    swipeView_->setItemsPerPage(1);
    swipeView_->setTruncateFinalPage(true);

    pageControl_->setBackgroundColor(UIColor::clearColor());
    pageControl_->setCurrentDotColor(paletteWhite());
    pageControl_->setDotColor(paletteWhite().colorWithAlphaComponent(0.4));
    pageControl_->setDotSize(CGSizeMake(6, 6));
    pageControl_->setCurrentDotSize(CGSizeMake(7, 7));
    pageControl_->setDotSpacing(6);
    // With interaction off, a touch on the dots goes through to the page beneath them.
    pageControl_->setUserInteractionEnabled(false);
}

JQAdView::~JQAdView() {
    // The carousel is shared through swipeView() and may outlive the banner, so it is detached
    // before the members it asks about are destroyed.
    swipeView_->setDataSource(nullptr);
    swipeView_->setDelegate(nullptr);
    endAutoScroll();
}

std::string JQAdView::thumbnailUrlOriginalUrl(const std::string& url) const {
    if (url.ends_with(".gif")) return url;
    return thumbnailUrlWithSizeWithQuality(url, pageSize_.width, pageSize_.height, 100);
}

void JQAdView::setImages(const std::vector<std::string>& images) {
    // With an unchanged list nothing is reloaded and the prefetcher is kept.
    if (ignoresImages(images)) return;
    auto strategy = std::make_shared<JQImagePrefetcherStrategy>();
    strategy->setAdjacentStrategy(0);
    std::vector<std::string> urls;
    urls.reserve(images.size());
    for (const auto& image : images) urls.push_back(thumbnailUrlOriginalUrl(image));
    strategy->setImageUrls(std::move(urls));
    prefetchStrategy_ = strategy;

    // Must be set before reloadData, since the page count and the page views are both read from
    // images_.
    images_ = images;
    pageControl_->setNumberOfPages(static_cast<long>(images_.size()));
    if (images_.size() == 1) pageControl_->setHidden(true);
    // The dots' width depends on their number, so their centred frame has to be worked out again.
    setNeedsLayout();
    swipeView_->reloadData();
}

void JQAdView::hidePageIndicator() { pageControl_->setHidden(true); }

std::shared_ptr<UIImageView> JQAdView::currentImageView() const {
    auto page = swipeView_->currentItemView();
    return page ? std::dynamic_pointer_cast<UIImageView>(page->viewWithTag(kImageViewTag)) : nullptr;
}

void JQAdView::layoutSubviews() {
    UIView::layoutSubviews();
    // Centres the dots and lifts them 10.5 points above the carousel's bottom edge, in a frame one
    // point larger each way. With a 375 wide banner, a carousel ending at 200 and dots of 55 by 7,
    // x is 160, y is 182.5 and the frame is 56 by 8.
    const CGSize size = pageControl_->sizeForNumberOfPages(pageControl_->numberOfPages());
    const CGFloat x = (bounds().size.width - size.width) / 2;
    const CGFloat y = CGRectGetMaxY(swipeView_->frame()) - 10 - size.height - 0.5;
    pageControl_->setFrame(CGRectMake(x, y, size.width + 1, size.height + 1));
}

// ------------------------------------------------------------ pages

void JQAdView::preparePageImageView(const std::shared_ptr<UIImageView>& imageView) { jq_setDefault(imageView); }

std::shared_ptr<UIView> JQAdView::pageViewForItemAtIndex(long index, std::shared_ptr<UIView> view) {
    // Only a new page gets its picture view, look and tap handler; a recycled one keeps them and
    // just loads another picture.
    if (!view) {
        view = std::make_shared<UIView>(CGRectMake(0, 0, pageSize_.width, pageSize_.height));
        view->setUserInteractionEnabled(true);
        view->setClipsToBounds(false);
        auto imageView = std::make_shared<UIImageView>();
        preparePageImageView(imageView);
        imageView->setTag(kImageViewTag);
        imageView->setClipsToBounds(true);
        imageView->layer()->setBorderColor(borderColor_ ? std::optional<CGColor>(borderColor_->CGColor()) : std::nullopt);
        imageView->layer()->setBorderWidth(borderWidth_);
        imageView->layer()->setCornerRadius(cornerRadius_);
        const UIEdgeInsets inset = imageEdgeInset_;
        // A 300 by 150 page with insets of 10 on every side gives a 280 by 130 picture at (10,
        // 10).
        imageView->setFrame(CGRectMake(inset.left, inset.top, pageSize_.width - inset.left - inset.right,
                                       pageSize_.height - inset.top - inset.bottom));
        view->addSubview(imageView);
        std::weak_ptr<CarouselAnswers> weak = answers_;
        // The handler carries no index, because the view may be recycled for another page;
        // pageTapped asks the dots instead.
        addTapActionWithBlock(view, [weak](UIGestureRecognizer&) {
            if (auto answers = weak.lock()) answers->banner()->pageTapped();
        });
    }
    auto imageView = std::dynamic_pointer_cast<UIImageView>(view->viewWithTag(kImageViewTag));
    // An index outside the list still returns a view, but starts no load.
    if (!imageView || index < 0 || index >= static_cast<long>(images_.size())) return view;
    const std::string& entry = images_[static_cast<size_t>(index)];
    std::weak_ptr<CarouselAnswers> weak = answers_;
    std::weak_ptr<UIImageView> weakImageView = imageView;
    // The loader keeps no download priorities, so the high priority a page
    // asks for has nothing to set beyond retrying failed URLs.
    jq_setImageWithURL(imageView, thumbnailUrlOriginalUrl(entry), placeholderForEntry(entry), KVWebImageRetryFailed,
                       [weak, weakImageView, index](const std::shared_ptr<UIImage>&, const NSErrorPtr&, KVImageCacheType,
                                                    const std::shared_ptr<NSURL>&) {
                           // Neither the image nor the error is looked at, so the report and the
                           // prefetch do not depend on success.
                           auto answers = weak.lock();
                           if (!answers) return;
                           JQAdView* self = answers->banner();
                           auto delegate = self->delegate();
                           if (delegate && delegate->respondsToLoadImageViewCompleteIndex()) {
                               // The picture view is held weakly during the load, so the delegate
                               // receives null if it has gone by then.
                               delegate->adViewLoadImageViewCompleteIndex(*self, weakImageView.lock(), index);
                           }
                           if (self->prefetchStrategy_) self->prefetchStrategy_->prefetchAdjacentImagesAtIndex(index);
                       });
    return view;
}

// ------------------------------------------------------------ carousel events

void JQAdView::sendDidScrollAtIndex(long index) {
    auto delegate = this->delegate();
    if (delegate && delegate->respondsToDidScrollAtIndex()) delegate->adViewDidScrollAtIndex(*this, index);
}

void JQAdView::carouselCurrentItemIndexDidChange() { pageControl_->setCurrentPage(swipeView_->currentItemIndex()); }

void JQAdView::carouselDidScroll() { sendDidScrollAtIndex(swipeView_->currentItemIndex()); }

void JQAdView::carouselDidEndDecelerating() {
    // Without this, a swipe resting at 12.5 s with a tick due at 13 s would be followed by a page
    // turn after half a second; an interval of 4 moves that tick to 16.5 s.
    if (timer_) timer_->setFireDate(KVClock::wallNow() + interval_);
}

void JQAdView::pageTapped() {
    auto delegate = this->delegate();
    if (delegate && delegate->respondsToDidSelectItemAtIndex()) {
        delegate->adViewDidSelectItemAtIndex(*this, pageControl_->currentPage());
    }
}

// ------------------------------------------------------------ auto-scroll

void JQAdView::startAutoScroll() {
    // Also stops a timer left running from a longer list.
    if (images_.size() < 2) {
        endAutoScroll();
        return;
    }
    // A running timer keeps the interval it was made with; a changed interval sets its repeat rate
    // only after endAutoScroll and a new start.
    if (timer_) return;
    std::weak_ptr<CarouselAnswers> weak = answers_;
    timer_ = NSTimer::scheduledTimerWithTimeInterval(interval_, true, [weak](const std::shared_ptr<NSTimer>&) {
        auto answers = weak.lock();
        if (!answers) return;
        JQAdView* self = answers->banner();
        // The timer runs in the loop's default mode, which holds ticks back
        // while a finger drags: a tick then does nothing.
        if (!self->swipeView_->window() || self->swipeView_->isDragging()) return;
        // The duration is read at each tick, so a change applies from the next step.
        self->swipeView_->scrollByNumberOfItems(1, self->duration_);
    });
}

void JQAdView::endAutoScroll() {
    if (!timer_) return;
    // The run loop holds a scheduled timer too, so dropping the pointer alone would leave it
    // ticking. Clearing timer_ afterwards is what lets startAutoScroll make a new one.
    timer_->invalidate();
    timer_.reset();
}
