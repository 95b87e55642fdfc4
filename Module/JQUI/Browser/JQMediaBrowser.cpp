/*
 * Builds the pages of a gallery that mixes pictures and videos, and steers playback across them.
 * initWithImages prepares the models and the prefetcher first; the grid then binds a model to each
 * reused cell and takes its picture from memory, from the image cache or from the network, in that
 * order. Play and pause travel as a notification, not as direct calls, so a cell made by create
 * hears them and acts on its own state. Late answers hold browser and cell weakly and are dropped
 * once the cell shows another model.
 */
#include "JQUI/Browser/JQMediaBrowser.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSURL.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQUI/Browser/JQBrowserPageLoading.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQMediaBrowserModel);
OBJC_REGISTER(JQMediaBrowserCell);
OBJC_REGISTER(JQMediaBrowser);

namespace {

// The page's image key: a video's frame picture, a picture's thumbnail URL.
const std::string& pictureKey(const JQMediaBrowserModel& model) {
    return model.isVideo() ? model.videoFramePicUrl : model.url;
}

void centreInPreview(UIView& view, const LWImagePreview& preview) {
    view.setCenter(CGPointMake(preview.bounds().size.width / 2, preview.bounds().size.height / 2));
}

void postPlay(bool play) {
    NSNotificationCenter::defaultCenter()->postNotificationName(kJQMediaBrowserPlayerNotification, nullptr,
                                                                {{"play", play}});
}

// "play" as a boolean, whichever number type the poster used.
bool readPlay(const UserInfo& info) {
    auto it = info.find("play");
    if (it == info.end()) return false;
    const std::any& v = it->second;
    // std::any_cast finds a value only under the exact type it was stored as, so each number type
    // needs its own try. A poster that wrote the int 1 fails the bool test here and is read as
    // true one line further down; a type not listed, such as a string, reads as false.
    if (const auto* b = std::any_cast<bool>(&v)) return *b;
    if (const auto* i = std::any_cast<int>(&v)) return *i != 0;
    if (const auto* l = std::any_cast<long>(&v)) return *l != 0;
    if (const auto* u = std::any_cast<unsigned long>(&v)) return *u != 0;
    if (const auto* d = std::any_cast<double>(&v)) return *d != 0;
    return false;
}

}  // namespace

// ------------------------------------------------------------ cell

std::shared_ptr<JQMediaBrowserCell> JQMediaBrowserCell::create(CGRect frame) {
    // observe() builds a weak pointer to the cell, and that needs a shared_ptr that owns it
    // already, so it can't be called from the constructor.
    auto cell = std::make_shared<JQMediaBrowserCell>(frame);
    cell->observe();
    return cell;
}

JQMediaBrowserCell::JQMediaBrowserCell(CGRect frame) {
    setFrame(frame);
    auto preview = imagePreiew();
    preview->setZoomScale(1);
    preview->setMinimumZoomScale(1);

    // Sized from the screen and not from the frame, because the browser's cell factory calls
    // create() without one and the frame is then CGRectZero.
    const CGRect screen = UIScreen::mainScreen()->bounds();
    playerView_ = JQBasePlayerView::create(screen);
    playerView_->setBackgroundColor(UIColor::blackColor());
    contentView()->addSubview(playerView_);

    playButton_ = std::make_shared<JQButton>(CGRectMake(0, 0, 44, 44));
    setEnlargeEdge(*playButton_, 20);
    playButton_->setCenter(CGPointMake(screen.size.width / 2, screen.size.height / 2));
    playButton_->setImage(UIImage_jq_imageNamed("video_play_large_ic", "JQUI"), UIControlStateNormal);
    playButton_->setAccessibilityLabel("video_play_large");
    playButton_->setHidden(true);
    // As a child of the player view the button vanishes with it when setModel hides the player,
    // and playVideo hides the button itself before the player comes back.
    playerView_->addSubview(playButton_);
}

void JQMediaBrowserCell::observe() {
    std::weak_ptr<JQMediaBrowserCell> weak = self_as<JQMediaBrowserCell>();
    playButton_->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto cell = weak.lock()) cell->playVideo();
        },
        UIControlEventTouchUpInside);
    // One token stands for both registrations below, so the destructor drops them with a single
    // removeObserver.
    observerToken_ = std::make_shared<NSObject>();
    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(
        observerToken_,
        [weak](const NSNotification& n) {
            if (auto cell = weak.lock()) cell->player(n);
        },
        kJQMediaBrowserPlayerNotification, nullptr);
    center->addObserver(
        observerToken_,
        [weak](const NSNotification&) {
            if (auto cell = weak.lock()) cell->becomeActive();
        },
        UIApplicationDidBecomeActiveNotification, nullptr);
}

JQMediaBrowserCell::~JQMediaBrowserCell() {
    // The token is null when the cell was constructed directly and observe() never ran.
    if (observerToken_) NSNotificationCenter::defaultCenter()->removeObserver(observerToken_);
}

void JQMediaBrowserCell::setModel(std::shared_ptr<JQMediaBrowserModel> model) {
    model_ = std::move(model);
    playerView_->setHidden(true);
    auto preview = imagePreiew();
    preview->setHidden(false);
    auto view = preview->imageView();
    // A null image also has a purpose: it clears the picture left by the page the reused cell
    // showed before, until the browser brings the new one.
    view->setImage(model_ ? model_->image : nullptr);
    view->sizeToFit();
    JQFitImageViewToScreen(*view);
    centreInPreview(*view, *preview);
}

std::string JQMediaBrowserCell::videoAddress(const std::string& url) {
    if (url.find("http") != std::string::npos) return url;
    // A proper file URL, so that a path with spaces or other characters a
    // URL must escape still names its file.
    return NSURL::fileURLWithPath(url)->absoluteString();
}

void JQMediaBrowserCell::playVideo() {
    // The play notification and the end of the opening animation both call this without looking at
    // the page's kind, so cells with a picture, or with no model yet, have to be turned away here.
    if (!model_ || !model_->isVideo()) return;
    if (playerView_->playerItem()) {
        playerView_->seekToTime(kCMTimeZero);
        playerView_->resume();
    } else {
        playerView_->playVideoWithUrlString(videoAddress(model_->url));
        // While the video starts, the player shows the frame picture: the one in memory if there
        // is one, else the player gets its URL.
        if (model_->image) {
            playerView_->setPlaceHolderImage(model_->image);
        } else {
            playerView_->setPlaceHolderImageUrl(model_->videoFramePicUrl);
        }
        // Makes the cell hear playerViewPausedForReason, through which the play button comes back.
        playerView_->setDelegate(self_as<JQMediaBrowserCell>());
        playerView_->setMuted(false);
    }
    playButton_->setHidden(true);
    playerView_->setHidden(false);
    imagePreiew()->setHidden(true);
}

void JQMediaBrowserCell::player(const NSNotification& notification) {
    const bool play = readPlay(notification.userInfo);
    NSLog("play === %s", play ? "YES" : "NO");
    if (play) {
        playVideo();
    } else {
        playerView_->pause();
    }
}

void JQMediaBrowserCell::becomeActive() {
    playerView_->resume();
}

void JQMediaBrowserCell::playerViewPausedForReason(JQBasePlayerView&, unsigned long reason) {
    if (reason == 2) playButton_->setHidden(false);
}

// ------------------------------------------------------------ browser

std::shared_ptr<JQMediaBrowser> JQMediaBrowser::initWithImages(
    const std::vector<std::shared_ptr<JQMediaBrowserModel>>& images,
    const std::vector<std::shared_ptr<UIView>>& views) {
    auto browser = std::make_shared<JQMediaBrowser>();
    browser->models = images;
    std::vector<std::string> prefetch;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    for (const auto& model : browser->models) {
        if (!model) continue;
        // A picture in memory needs no address, so the model's url stays as the caller wrote it
        // and nothing is queued for prefetching.
        if (model->image) {
            model->pictureLoaded = true;
            continue;
        }
        // Has to come before the cache test, which must ask for the same address the page will
        // load later. A video's url is left alone because the player is given it.
        if (!model->isVideo()) model->url = thumbnailUrlWithWidthWithHexColor(model->url, width, "#F4F4F4");
        const std::string& key = pictureKey(*model);
        // An empty key counts as not loaded and is kept out of the prefetch list.
        model->pictureLoaded = !key.empty() && JQBrowserImageIsCached(key);
        if (!key.empty()) prefetch.push_back(key);
    }
    browser->prefetchStrategy = std::make_shared<JQImagePrefetcherStrategy>();
    browser->prefetchStrategy->setAdjacentStrategy(1);
    browser->prefetchStrategy->setImageUrls(prefetch);
    browser->contructWithViews(views);
    browser->isFirstLoad = true;
    return browser;
}

void JQMediaBrowser::contructWithViews(const std::vector<std::shared_ptr<UIView>>& views) {
    JQImageBrowser::contructWithViews(views);
    // The factory goes through create() because a cell from the bare constructor would have no
    // observers and would miss play, pause and the button's tap.
    collectionView()->registerCellFactory(JQMediaBrowserCell::kReuseIdentifier, [] {
        return std::static_pointer_cast<UICollectionViewCell>(JQMediaBrowserCell::create());
    });
}

std::shared_ptr<JQMediaBrowserModel> JQMediaBrowser::modelAt(long page) const {
    // Negative and past-the-end pages give null, and so does an empty entry in models; both
    // callers test for it.
    return page >= 0 && size_t(page) < models.size() ? models[size_t(page)] : nullptr;
}

void JQMediaBrowser::scrollToIndex(unsigned long page) {
    JQImageBrowser::scrollToIndex(page);
    // A report of selectedIndex itself posts nothing. Without this test page 0 could be told to
    // play again, and playVideo rewinds a video that is already loaded.
    if (page != selectedIndex) postPlay(page == 0);
}

void JQMediaBrowser::dismiss() {
    // Posted before the base class closes the browser, while the cells that have to pause are
    // still there to hear it.
    postPlay(false);
    JQImageBrowser::dismiss();
}

std::shared_ptr<UICollectionViewCell> JQMediaBrowser::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    // Each page is a section of its own, so the section is the page number.
    const long page = indexPath.section();
    auto cell =
        collectionView->dequeueReusableCell<JQMediaBrowserCell>(JQMediaBrowserCell::kReuseIdentifier, indexPath);
    if (!cell) return cell;
    // setModel centres the image view from the preview's bounds, so pending layout is settled
    // first.
    cell->layoutIfNeeded();
    auto model = modelAt(page);
    cell->setModel(model);
    if (!model) return cell;
    // A lone video has no page change to start it. During the first load it is left to the opening
    // animation, whose completion in showImage calls playVideo.
    if (model->isVideo() && models.size() == 1 && !isFirstLoad) cell->playVideo();

    JQBrowserPageSpinner(*cell, model->pictureLoaded);

    if (model->image) {
        showImage(cell, page, model->image);
        return cell;
    }
    std::weak_ptr<JQMediaBrowser> weak = self_as<JQMediaBrowser>();
    std::weak_ptr<JQMediaBrowserCell> weakCell = cell;
    // A copy, because pictureKey returns a reference into the model and the callbacks below keep
    // the address for later.
    const std::string url = pictureKey(*model);
    JQBrowserQueryCachedImage(url, [weak, weakCell, url, page, model](const std::shared_ptr<UIImage>& found) {
        auto self = weak.lock();
        auto cell = weakCell.lock();
        // A cell reused for another page meanwhile is that page's now.
        if (!self || !cell || cell->model() != model) return;
        if (found) {
            self->showImage(cell, page, found);
            return;
        }
        JQBrowserFadeInPagerOnce(*self);
        // With no frame picture in the cache the video starts at once, and the player's own
        // placeholder takes over the frame picture's URL.
        if (model->isVideo()) {
            cell->playVideo();
            JQBrowserStopPageSpinner(*cell);
            return;
        }
        auto view = cell->imagePreiew()->imageView();
        // Kept by value for the end of the load, which passes them on to
        // JQBrowserFinishPictureLoad.
        const CGRect placeholderBounds = JQBrowserShowLoadingBox(cell->imagePreiew(), nullptr);
        view->setImageWithUrl(NSURL::URLWithString(url), KVWebImageRetryFailed,
                              [weak, weakCell, page, model, placeholderBounds](
                                  const std::shared_ptr<UIImage>& image, const NSErrorPtr& error, KVImageCacheType type,
                                  const std::shared_ptr<NSURL>&) {
                                  auto self = weak.lock();
                                  auto cell = weakCell.lock();
                                  // Tested again because the cell can also be reused between the
                                  // cache's answer and the end of the load.
                                  if (!self || !cell || cell->model() != model) return;
                                  // A missing image counts as a failure even when no error came
                                  // with it.
                                  self->pictureLoaded(cell, page, image, error || !image,
                                                      type == KVImageCacheType::None, placeholderBounds);
                              });
    });
    return cell;
}

void JQMediaBrowser::showImage(const std::shared_ptr<JQMediaBrowserCell>& cell, long page,
                               const std::shared_ptr<UIImage>& image) {
    auto preview = cell->imagePreiew();
    auto view = preview->imageView();
    view->setImage(image);
    view->sizeToFit();
    centreInPreview(*view, *preview);
    JQFitImageViewToScreen(*view);
    // showTag is used up by the first picture shown and cleared before the animation starts, so a
    // second page arriving meanwhile doesn't open the browser again.
    if (showTag) {
        showTag = false;
        std::weak_ptr<JQMediaBrowser> weak = self_as<JQMediaBrowser>();
        std::weak_ptr<JQMediaBrowserCell> weakCell = cell;
        showImageAnimation(view, page, [weak, weakCell] {
            if (auto cell = weakCell.lock()) cell->playVideo();
            if (auto self = weak.lock()) self->isFirstLoad = false;
        });
    }
    JQBrowserStopPageSpinner(*cell);
    // The neighbours are asked for only once this page has its own picture.
    prefetchStrategy->prefetchAdjacentImagesAtIndex(page);
}

void JQMediaBrowser::pictureLoaded(const std::shared_ptr<JQMediaBrowserCell>& cell, long page,
                                   const std::shared_ptr<UIImage>& image, bool failed, bool fromNetwork,
                                   CGRect placeholderBounds) {
    // The flag before the bounds is true only for a network picture on the current page or the one
    // coming in. With currentPage 2 and willDisplayPage 3, a picture ending on page 4 passes
    // false.
    JQBrowserFinishPictureLoad(*cell, cell->imagePreiew(), image, failed,
                               fromNetwork && (page == currentPage || page == willDisplayPage), placeholderBounds);
    if (!failed) prefetchStrategy->prefetchAdjacentImagesAtIndex(page);
    // Set after a failure as well, since the flag also means that the load has ended.
    if (auto model = modelAt(page)) model->pictureLoaded = true;
}
