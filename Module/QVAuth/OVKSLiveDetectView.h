// The full-screen view of the face liveness check: the preview the kit draws
// into (masked to a circle, the dotted ring round it), the action prompts
// (text, picture and sound per action digit, a row of step dots), the camera
// condition hint, the back button, a sound switch and the title. It reflects
// what the kit reports and decides nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Dispatch/NSTimer.h"
#include "Media/AVAudioPlayer.h"
#include "QVAuth/OVKSDottedLineProgress.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class OVKSLiveDetectViewDelegate {
public:
    virtual ~OVKSLiveDetectViewDelegate() = default;
    virtual void backBarButtonPressed() = 0;
};

class OVKSLiveDetectView : public UIView {
    OBJC_CLASS(OVKSLiveDetectView, UIView)
public:
    static std::shared_ptr<OVKSLiveDetectView> create(CGRect frame);
    ~OVKSLiveDetectView() override;

    // The prompt for an action digit ("" outside 0...4).
    static std::string promptForDigit(int digit);
    // The camera-condition hint for a code ("" for any other value).
    static std::string hintForException(int code);

    void showActionTips(const std::string& actions);
    void changeTipStatus(const nlohmann::json& userInfo);
    void showCameraExceptionLabel(const nlohmann::json* exception);
    void showActionIndex(size_t index);
    void showActionImage(const std::string& name);
    void playActionMusic(const std::string& name);
    void showFrontImage();
    void circular();
    void openVoiceButton();
    void doBack();

    void setLDViewDelegate(const std::shared_ptr<OVKSLiveDetectViewDelegate>& d) { delegate_ = d; }

    const std::shared_ptr<UIButton>& voiceButton() const { return voiceButton_; }
    const std::shared_ptr<UIButton>& backBarButton() const { return backBarButton_; }
    const std::shared_ptr<UILabel>& actionsText() const { return actionsText_; }
    const std::shared_ptr<UIImageView>& frontImage() const { return frontImage_; }
    const std::shared_ptr<UIImageView>& actionImage() const { return actionImage_; }
    const std::shared_ptr<UIView>& actionIndexView() const { return actionIndexView_; }
    size_t actionsCount() const { return actionsCount_; }
    const std::string& actions() const { return actions_; }
    const std::vector<std::shared_ptr<UILabel>>& indexViewArray() const { return indexViewArray_; }
    const std::shared_ptr<AVAudioPlayer>& player() const { return player_; }
    bool shouldPlay() const { return shouldPlay_; }
    const std::shared_ptr<OVKSDottedLineProgress>& progressView() const { return progressView_; }
    const std::shared_ptr<UILabel>& navTitleLabel() const { return navTitleLabel_; }
    int seconds() const { return seconds_; }
    const std::shared_ptr<UILabel>& detectExceptionLabel() const { return detectExceptionLabel_; }
    const std::string& statusText() const { return statusText_; }
    const std::shared_ptr<UILabel>& fuzzyImage() const { return fuzzyImage_; }
    const std::shared_ptr<NSTimer>& timer() const { return timer_; }
    const std::shared_ptr<UIImageView>& cameraImage() const { return cameraImage_; }
    const std::shared_ptr<UIActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    // The name of the picture shown in actionImage ("" before any).
    const std::string& actionImageName() const { return actionImageName_; }

    OVKSLiveDetectView() = default;

private:
    void customInitSubViews();
    void transparentCutRoundArea();
    void initActionIndexView();
    CGFloat scale() const;

    std::shared_ptr<UIButton> voiceButton_;
    std::shared_ptr<UIButton> backBarButton_;
    std::shared_ptr<UILabel> actionsText_;
    std::shared_ptr<UIImageView> frontImage_;
    std::shared_ptr<UIImageView> actionImage_;
    std::shared_ptr<UIView> actionIndexView_;
    size_t actionsCount_ = 0;
    std::vector<std::string> imageArray_;
    std::vector<std::string> musicArray_;
    std::string actions_;
    std::vector<std::shared_ptr<UILabel>> indexViewArray_;
    double leftPadding_ = 0;
    std::shared_ptr<AVAudioPlayer> player_;
    bool shouldPlay_ = true;
    std::shared_ptr<OVKSDottedLineProgress> progressView_;
    std::shared_ptr<UILabel> navTitleLabel_;
    int seconds_ = 0;
    std::shared_ptr<UILabel> detectExceptionLabel_;
    std::string statusText_;
    std::shared_ptr<UILabel> fuzzyImage_;
    std::shared_ptr<NSTimer> timer_;
    std::shared_ptr<UIImageView> cameraImage_;
    std::shared_ptr<UIActivityIndicatorView> activityIndicator_;
    std::weak_ptr<OVKSLiveDetectViewDelegate> delegate_;
    std::string actionImageName_;
};
