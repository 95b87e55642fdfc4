// The video form of the capture screen: hold the shutter icon to record,
// let go to pause; every press adds one clip to the agent's list, up to the
// configuration's maximum total length (10 s by default). The progress bar
// under the camera picture shows the share of the maximum used, with a mark
// where each clip ended. While a press lasts the controls give way to the
// capturing button. Confirm merges the clips and lays the preview over the
// screen; confirming the preview saves the video to the photo library and
// hands the new asset to the delegate. The camera stops while the preview
// is up and when the screen leaves its window.
//
// Made through initWithFrame (the base's two-step creation). Main thread:
// the agent's recording handlers come on the main queue; the merge and the
// library save come elsewhere and move to the main queue.
#pragma once

#include <memory>
#include <string>

#include "Dispatch/NSTimer.h"
#include "JQUI/Capture/JQMediaCaptureProgressView.h"
#include "JQUI/Capture/JQMediaCaptureView.h"
#include "JQUI/Capture/JQVideoCapturedPreviewView.h"
#include "JQUI/Capture/JQVideoCapturingButtonView.h"
#include "Media/PHAsset.h"
#include "UIKit/UILongPressGestureRecognizer.h"

class JQVideoCaptureView;

class JQVideoCaptureViewDelegate : public JQMediaCaptureViewDelegate {
public:
    virtual void videoCaptureViewDidFinishCaptureWithVideoAsset(JQVideoCaptureView& view,
                                                                const std::shared_ptr<PHAsset>& asset) {}
};

class JQVideoCaptureView : public JQMediaCaptureView {
    OBJC_CLASS(JQVideoCaptureView, JQMediaCaptureView)
public:
    static std::shared_ptr<JQVideoCaptureView> initWithFrame(CGRect frame) {
        return create<JQVideoCaptureView>(frame);
    }
    explicit JQVideoCaptureView(CGRect frame);
    ~JQVideoCaptureView() override;

    bool maxRecordDurationReached() const { return maxRecordDurationReached_; }
    std::shared_ptr<JQVideoCaptureViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQVideoCaptureViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<JQMediaCaptureProgressView>& progressView() const { return progressView_; }
    std::shared_ptr<JQVideoCapturedPreviewView> preview() const { return preview_.lock(); }
    std::shared_ptr<UILongPressGestureRecognizer> captureGesture() const { return captureGesture_.lock(); }
    const std::shared_ptr<JQVideoCapturingButtonView>& capturingButtonView() const { return capturingButtonView_; }
    std::shared_ptr<NSTimer> timer() const { return timer_.lock(); }

    std::shared_ptr<JQMediaCaptureConfiguration> defaultCaptureConfiguration() override;
    void loadSubViews() override;
    void layoutSubviews() override;
    void didMoveToWindow() override;
    void closeBtnTapped(const id& sender) override;
    void deleteRecordBtnTapped(const id& sender) override;
    void confirmRecordBtnTapped(const id& sender) override;
    void flashSwitchBtnTapped(const id& sender) override;

    // Seconds recorded over the maximum total length.
    double capturedProgressRatio() const;
    void notifyClose(const id& sender);
    void longPressGestureRecognized(UIGestureRecognizer& recognizer);
    void discardLastUnexpectedClipWithReason(const std::string& reason);
    void deleteLastRecordedClip();
    void updateUI();
    void updateBtnsAccordingly();
    void hideControlView();
    void showControlView();
    void updateProgress();
    void updateHintText();
    void updateMark();
    void previewConfirmBtnTapped(const id& sender);
    void previewCancelBtnTapped(const id& sender);
    void captureBegan();
    void captureEnded();
    void captureCompleted();
    void prepareForPreview();
    void previewRecordedVideo(const std::shared_ptr<NSURL>& url);

protected:
    void setUp() override;

private:
    bool maxRecordDurationReached_ = false;
    std::weak_ptr<JQVideoCaptureViewDelegate> delegate_;
    std::shared_ptr<JQMediaCaptureProgressView> progressView_;
    std::weak_ptr<JQVideoCapturedPreviewView> preview_;
    std::weak_ptr<UILongPressGestureRecognizer> captureGesture_;
    std::shared_ptr<JQVideoCapturingButtonView> capturingButtonView_;
    std::weak_ptr<NSTimer> timer_;
    NSObject::ObservationToken torchObservation_ = 0, cameraObservation_ = 0;
};
