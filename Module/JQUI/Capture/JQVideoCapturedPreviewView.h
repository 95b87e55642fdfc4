// The full-screen preview the hold-to-record screen lays over itself once
// its clips are merged into one file: the video plays in a loop where the
// camera picture was (the capture screen's geometry), with a play/pause
// button, a thin play progress bar and two buttons, confirm (keep the video)
// and back (record on). The preview does not act on those two itself: the
// screen that shows it attaches their actions, and removes it.
//
// Made in two steps (initWithFrame): the player view holds it weakly as its
// delegate, and playback starts on the main queue, after the caller has
// added the view. Main thread.
#pragma once

#include <memory>

#include "Foundation/NSURL.h"
#include "JQUI/Capture/JQMediaCaptureProgressView.h"
#include "JQUI/Media/JQBasePlayerView.h"
#include "JQUI/Views/JQButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQVideoCapturedPreviewView : public UIView, public JQBasePlayerViewDelegate {
    OBJC_CLASS(JQVideoCapturedPreviewView, UIView)
public:
    // initWithFrame:videoURL:
    static std::shared_ptr<JQVideoCapturedPreviewView> initWithFrame(CGRect frame, std::shared_ptr<NSURL> videoURL);
    JQVideoCapturedPreviewView(CGRect frame, std::shared_ptr<NSURL> videoURL);
    ~JQVideoCapturedPreviewView() override;

    const std::shared_ptr<JQButton>& confirmBtn() const { return confirmBtn_; }
    const std::shared_ptr<JQButton>& cancelBtn() const { return cancelBtn_; }
    const std::shared_ptr<NSURL>& videoURL() const { return videoURL_; }
    const std::shared_ptr<UILabel>& hintLabel() const { return hintLabel_; }
    const std::shared_ptr<JQBasePlayerView>& playerView() const { return playerView_; }
    const std::shared_ptr<UIView>& operationsContainerView() const { return operationsContainerView_; }
    const std::shared_ptr<JQMediaCaptureProgressView>& playProgressView() const { return playProgressView_; }
    const std::shared_ptr<JQButton>& playBtn() const { return playBtn_; }

    void playBtnTapped(const id& sender);
    void layoutSubviews() override;

    // JQBasePlayerViewDelegate
    void playerViewPlayerRateChanged(JQBasePlayerView& view, float rate) override;
    void playerViewStatusChanged(JQBasePlayerView& view, long status) override;
    void playerViewPlayProgressChanged(JQBasePlayerView& view, double progress, double currentSeconds,
                                       double totalDuration) override;
    void playerViewPausedForReason(JQBasePlayerView& view, unsigned long reason) override;

private:
    void setUp();
    void loadSubViews();

    std::shared_ptr<JQButton> confirmBtn_;
    std::shared_ptr<JQButton> cancelBtn_;
    std::shared_ptr<NSURL> videoURL_;
    std::shared_ptr<UILabel> hintLabel_;
    std::shared_ptr<JQBasePlayerView> playerView_;
    std::shared_ptr<UIView> operationsContainerView_;
    std::shared_ptr<JQMediaCaptureProgressView> playProgressView_;
    std::shared_ptr<JQButton> playBtn_;
};
