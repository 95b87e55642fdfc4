// The first screen of every launch: the brand video full screen (decoded
// frames over the preview still, which stays until the first frame is up),
// a skip button from 3.5 s on, and one endPlay to the delegate when the
// video ends, fails, stalls or is skipped.
#pragma once

#include <memory>

#include "Media/AVFoundation.h"
#include "JQUI/Base/JQBaseController.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIViewController.h"

class QVStartUpViewControllerDelegate {
public:
    virtual ~QVStartUpViewControllerDelegate() = default;
    virtual void endPlay() = 0;
};

inline constexpr const char* QVStartUpViewControllerStopNotification = "QVStartUpViewControllerStopNotification";

// The bundle that carries the videos and the preview image.
inline constexpr const char* kQVStartUpBundleName = "QVStartUp";

class QVStartUpViewController : public JQBaseController {
    OBJC_CLASS(QVStartUpViewController, JQBaseController)
public:
    // Builds the player for the video that suits the screen: "startup_long"
    // when the app window has a bottom safe-area inset, else "startup_short".
    QVStartUpViewController();
    ~QVStartUpViewController() override;

    void viewDidLoad() override;

    std::shared_ptr<QVStartUpViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVStartUpViewControllerDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<AVPlayerItem>& playerItem() const { return playerItem_; }
    const std::shared_ptr<AVPlayer>& avPlayer() const { return avPlayer_; }
    const std::shared_ptr<AVPlayerLayer>& playerLayer() const { return playerLayer_; }
    const std::shared_ptr<UIImage>& preViewImage() const { return preViewImage_; }
    const std::shared_ptr<UIImageView>& startPlayerImageView() const { return startPlayerImageView_; }
    // Made on first use: hidden until 3.5 s after the view loaded.
    const std::shared_ptr<UIButton>& skipBtn();
    bool ended() const { return ended_; }
    bool isAudioInterruptedBySession() const { return isAudioInterruptedBySession_; }
    // The name of the chosen video ("startup_long" or "startup_short").
    const std::string& videoName() const { return videoName_; }

    void videoPlayStart();
    void videoPlayEnd();
    void videoenterBackground();
    void videoenterBecomeActive();
    void delayShowSkipBtn();
    void handleAudioSessionNotificationChange(const NSNotification& notification);

private:
    void initializeView();
    void itemStatusChanged();
    void removePreview();

    std::weak_ptr<QVStartUpViewControllerDelegate> delegate_;
    std::shared_ptr<AVPlayerItem> playerItem_;
    std::shared_ptr<AVPlayer> avPlayer_;
    std::shared_ptr<AVPlayerLayer> playerLayer_;
    std::shared_ptr<UIImage> preViewImage_;
    std::shared_ptr<UIImageView> startPlayerImageView_;
    std::shared_ptr<UIButton> skipBtn_;
    std::string videoName_;
    bool ended_ = false;
    bool isAudioInterruptedBySession_ = false;
    NSObject::ObservationToken statusObservation_ = 0;
    NSObject::ObservationToken readyObservation_ = 0;
    std::shared_ptr<NSObject> observerToken_;  // identity of the notification registrations
    std::weak_ptr<NSNotificationCenter> center_;
    std::weak_ptr<DispatchQueue> globalQueue_;
};
