/*
 * Plays the launch video and tells the delegate once when it is over. The constructor picks the
 * video, builds the player and listens to the audio session. When the view loads, initializeView
 * stacks the preview, the video layer and the skip button, and begins to watch the item's status.
 * A ready item starts playback, and the preview goes once the layer can show a frame. A normal
 * end, a failure, a stall, an unknown status and a tap on the button all lead to videoPlayEnd. The
 * screen must be owned by a shared_ptr before its view loads, since initializeView calls
 * shared_from_this.
 */
#include "QVStartUp/QVStartUpViewController.h"

#include <cstdlib>

#include "Dispatch/Dispatch.h"
#include "JQPlatform/JQPlatformAppDelegate.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "Foundation/NSLog.h"
#include "QVLog/QVLogger.h"
#include "UIKit/UIApplication.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "Graphics/UIColor.h"
#include "UIKit/UIDevice.h"
#include "Graphics/UIFont.h"
#include "UIKit/UIWindow.h"

// The skip button names its action by string, so "videoPlayEnd" here has to match the name given
// to addTarget in initializeView.
OBJC_REGISTER(QVStartUpViewController, [](objc::Class* c) {
    c->addMethod("videoPlayEnd", &QVStartUpViewController::videoPlayEnd);
    c->addMethod("delayShowSkipBtn", &QVStartUpViewController::delayShowSkipBtn);
});

namespace {

// atoi stops at the first character that is not a digit, so "15.4.1" gives 15; a text without
// leading digits gives 0 and counts as an old system.
int systemMajorVersion() { return std::atoi(UIDevice::currentDevice()->systemVersion().c_str()); }

// The bottom safe-area inset of the app delegate's window (0 before iOS 11,
// or when there is no window yet).
CGFloat appWindowBottomInset() {
    if (systemMajorVersion() < 11) return 0;
    auto app = UIApplication::sharedApplication();
    // A delegate of another class makes the cast null, and the inset then counts as 0, just as
    // with no window.
    auto delegate = app ? std::dynamic_pointer_cast<JQPlatformAppDelegate>(app->delegate()) : nullptr;
    auto window = delegate ? delegate->window() : nullptr;
    return window ? window->safeAreaInsets().bottom : 0;
}

}  // namespace

QVStartUpViewController::QVStartUpViewController()
    : observerToken_(std::make_shared<NSObject>()),
      center_(NSNotificationCenter::defaultCenter()),
      globalQueue_(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT)) {
    // An inset of 34, for example, selects "startup_long" and 0 selects "startup_short". The
    // choice is made once, so the window must exist before this constructor runs for the long
    // video to be picked.
    videoName_ = appWindowBottomInset() > 0 ? "startup_long" : "startup_short";
    auto bundle = NSBundle_jq_bundleNamed(kQVStartUpBundleName);
    auto url = bundle ? bundle->URLForResource(videoName_, "mp4") : nullptr;
    playerItem_ = AVPlayerItem::playerItemWithURL(url);
    avPlayer_ = AVPlayer::playerWithPlayerItem(playerItem_);
    playerLayer_ = AVPlayerLayer::playerLayerWithPlayer(avPlayer_);

    preViewImage_ = UIImage_jq_imageNamed("startup", kQVStartUpBundleName);

    auto center = NSNotificationCenter::defaultCenter();
    // shared_from_this cannot be used in a constructor, so observerToken_ is registered as the
    // observer instead. The handlers hold a plain this, which is why the destructor has to remove
    // everything registered under that token.
    for (const char* name : {AVAudioSessionRouteChangeNotification, AVAudioSessionInterruptionNotification}) {
        center->addObserver(
            observerToken_, [this](const NSNotification& n) { handleAudioSessionNotificationChange(n); }, name,
            AVAudioSession::sharedInstance());
    }
}

QVStartUpViewController::~QVStartUpViewController() {
    // The screen may outlive the process's shared objects when the app
    // object is torn down at exit: reach them only while they exist.
    if (auto center = center_.lock()) center->removeObserver(observerToken_);
    // A token of 0 means the observation was never made: the status one is missing if the view
    // never loaded, the other if the layer was ready at once or playback never started.
    if (statusObservation_) playerItem_->removeObserver(statusObservation_);
    if (readyObservation_) playerLayer_->removeObserver(readyObservation_);
    // Only a screen that asked for the audio session gives it back, and the option lets other apps
    // resume their sound. The block captures nothing of the screen, so it can run after the
    // destructor has finished.
    if (isAudioInterruptedBySession_) {
        isAudioInterruptedBySession_ = false;
        if (auto queue = globalQueue_.lock()) {
            dispatch_async(queue, [] {
                AVAudioSession::sharedInstance()->setActive(false,
                                                            AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation);
            });
        }
    }
}

void QVStartUpViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    jq_applyClearBgBlackTitleStyle(*this);
    initializeView();
}

void QVStartUpViewController::initializeView() {
    const auto& root = view();
    startPlayerImageView_ = std::make_shared<UIImageView>();
    startPlayerImageView_->setFrame(root->bounds());
    if (preViewImage_) startPlayerImageView_->setImage(preViewImage_);
    // The order of adding is the stacking order: preview at the bottom, video layer over it, skip
    // button on top. The layer can therefore be in place before it has a picture.
    root->addSubview(startPlayerImageView_);

    const CGRect screen = UIScreen::mainScreen()->bounds();
    playerLayer_->setFrame(CGRectMake(0, 0, screen.size.width, screen.size.height));
    // Aspect fill keeps the video's proportions and crops what overhangs, so no bars appear at the
    // edges.
    playerLayer_->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    root->layer()->addSublayer(playerLayer_);

    auto center = NSNotificationCenter::defaultCenter();
    // A failure or a stall ends the screen just like a normal end, so a video that cannot go on
    // does not hold up the launch.
    for (const char* name : {AVPlayerItemDidPlayToEndTimeNotification, AVPlayerItemFailedToPlayToEndTimeNotification,
                             AVPlayerItemPlaybackStalledNotification}) {
        center->addObserver(observerToken_, [this](const NSNotification&) { videoPlayEnd(); }, name, nullptr);
    }
    center->addObserver(
        observerToken_, [this](const NSNotification&) { videoenterBackground(); },
        UIApplicationDidEnterBackgroundNotification, nullptr);
    center->addObserver(
        observerToken_, [this](const NSNotification&) { videoenterBecomeActive(); },
        UIApplicationDidBecomeActiveNotification, nullptr);

    statusObservation_ = playerItem_->addObserverForKeyPath(
        "status", [this](NSObject&, const objc::KeyValueChange&) { itemStatusChanged(); });

    // The flag is set before the queued block has run; it records that activation was requested,
    // and the destructor relies on it. Activating the session can block, so it is done away from
    // the main thread.
    if (!isAudioInterruptedBySession_) {
        isAudioInterruptedBySession_ = true;
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT), [] {
            auto session = AVAudioSession::sharedInstance();
            session->setCategory(AVAudioSessionCategoryPlayback);
            session->setActive(true);
        });
    }

    const auto& button = skipBtn();
    root->addSubview(button);
    const bool tall = systemMajorVersion() >= 11 && appWindowBottomInset() > 0;
    const CGFloat width = 48, height = 24;
    // The button keeps 18 points from the right edge: in a view 375 wide, x is 375 - 18 - 48 =
    // 309. The flexible left margin preserves that distance when the width changes. With a bottom
    // inset it sits 30 points lower, at 79 instead of 49.
    button->setFrame(CGRectMake(root->bounds().size.width - 18 - width, tall ? 79 : 49, width, height));
    button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    setEnlargeEdge(*button, 24);
    // Half the height of 24, which makes both ends of the button round.
    button->layer()->setCornerRadius(12);
    button->setClipsToBounds(true);
    // Touch-down fires as soon as the finger lands, without waiting for it to lift.
    button->addTarget(shared_from_this(), "videoPlayEnd", UIControlEventTouchDown);

    // The timer holds the screen weakly, so a video that ends within 3.5 s does not leave the
    // screen alive just for the button.
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    // 3.5 s is 3,500,000,000 ns, more than 32 bits can hold, hence the 64-bit cast.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(3.5 * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [weakSelf] {
                       if (auto self = std::dynamic_pointer_cast<QVStartUpViewController>(weakSelf.lock()))
                           self->delayShowSkipBtn();
                   });
}

const std::shared_ptr<UIButton>& QVStartUpViewController::skipBtn() {
    // Both initializeView and delayShowSkipBtn come through here, so whichever is first builds the
    // button and the other gets the same one.
    if (!skipBtn_) {
        skipBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
        skipBtn_->setHidden(true);
        for (UIControlState state : {UIControlStateNormal, UIControlStateHighlighted}) {
            skipBtn_->setTitle("跳过", state);
            skipBtn_->setTitleColor(UIColor::whiteColor(), state);
        }
        skipBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(12));
        skipBtn_->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.5));
    }
    return skipBtn_;
}

void QVStartUpViewController::itemStatusChanged() {
    switch (playerItem_->status()) {
        case AVPlayerItemStatus::ReadyToPlay:
            videoPlayStart();
            break;
        case AVPlayerItemStatus::Failed:
            videoPlayEnd();
            QVLog(5, "QVStartUp", "启动视频播放错误");
            break;
        // An unknown status is treated as a failure: the screen ends rather than waiting for a
        // later change.
        case AVPlayerItemStatus::Unknown:
            videoPlayEnd();
            QVLog(5, "QVStartUp", "启动视频状态未知");
            break;
    }
}

void QVStartUpViewController::videoPlayStart() {
    avPlayer_->play();
    // The preview gives way only to a picture: until the layer has its first
    // decoded frame, removing it would leave the screen blank.
    if (playerLayer_->isReadyForDisplay()) {
        removePreview();
    } else if (!readyObservation_) {
        // The token check above keeps this to one observation even if the item reports ready
        // again. The block holds the screen weakly and asks the layer itself, so a change to "not
        // ready" leaves the preview in place.
        std::weak_ptr<NSObject> weakSelf = shared_from_this();
        readyObservation_ = playerLayer_->addObserverForKeyPath(
            "readyForDisplay", [weakSelf](NSObject&, const objc::KeyValueChange&) {
                auto self = std::dynamic_pointer_cast<QVStartUpViewController>(weakSelf.lock());
                if (self && self->playerLayer_->isReadyForDisplay()) self->removePreview();
            });
    }
}

void QVStartUpViewController::removePreview() {
    // The image view stays in its member after removal, and removing it a second time does
    // nothing.
    if (startPlayerImageView_) startPlayerImageView_->removeFromSuperview();
}

void QVStartUpViewController::videoPlayEnd() {
    // Only the first end reaches the delegate; every end is announced.
    const auto keepAlive = shared_from_this();
    // Without a delegate ended_ stays false, so one that is set later can still get endPlay. With
    // a delegate, a stall followed by a tap on skip gives one endPlay but two notifications.
    if (auto d = ended_ ? nullptr : delegate()) {
        // Set before the call: the delegate replaces the window's root, which
        // may release this screen's last owner other than the caller.
        ended_ = true;
        d->endPlay();
    }
    NSNotificationCenter::defaultCenter()->postNotificationName(QVStartUpViewControllerStopNotification);
}

void QVStartUpViewController::videoenterBackground() { avPlayer_->pause(); }

void QVStartUpViewController::videoenterBecomeActive() { avPlayer_->play(); }

void QVStartUpViewController::delayShowSkipBtn() { skipBtn()->setHidden(false); }

void QVStartUpViewController::handleAudioSessionNotificationChange(const NSNotification& notification) {
    if (notification.name != AVAudioSessionRouteChangeNotification &&
        notification.name != AVAudioSessionInterruptionNotification)
        return;
    NSLog("############handleAudioSessionNotificationChange");
    if (!avPlayer_) return;
    // From iOS 15 on, play is called only when the rate is 0, that is, when the player is paused;
    // older systems get the call on every route change or interruption.
    if (systemMajorVersion() >= 15) {
        if (avPlayer_->rate() == 0) avPlayer_->play();
    } else {
        avPlayer_->play();
    }
}
