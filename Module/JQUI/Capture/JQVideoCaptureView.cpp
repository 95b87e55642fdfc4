/*
 * Turns a long press into clips, and clips into a saved video, by passing each step to the capture
 * agent and redrawing the controls from what the agent holds. loadSubViews connects the inputs:
 * the press, a repeating timer that polls the recorded length, and observations of the torch and
 * the camera. Letting go leads through captureEnded and updateUI back to waiting for the next
 * press, while reaching the maximum leads through captureCompleted straight to prepareForPreview,
 * the step a tap on confirm also takes. Callbacks hold the view weakly, so a late one can find it
 * gone.
 */
#include "JQUI/Capture/JQVideoCaptureView.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSString.h"
#include "JQLog/JQLog.h"
#include "JQUI/Capture/JQCaptureSupport.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Media/PHPhotoLibrary+JQSave.h"
#include "JQUI/Popup/JQAlertView.h"

// previewRecordedVideo attaches the preview's buttons by these two strings, so a name changed here
// must change there too.
OBJC_REGISTER(JQVideoCaptureView, [](objc::Class* c) {
    c->addMethod("previewConfirmBtnTapped:", &JQVideoCaptureView::previewConfirmBtnTapped);
    c->addMethod("previewCancelBtnTapped:", &JQVideoCaptureView::previewCancelBtnTapped);
});

namespace {

// Confirm needs 30 % of the maximum length (3 s of the default 10 s).
constexpr double kShortestShare = 0.3;

// Sets both states, because changing only the normal image would leave the previous icon showing
// while a finger is on the button.
void setConfirmImage(const std::shared_ptr<JQButton>& button, const char* name) {
    auto image = JQCaptureImage(name);
    button->setImage(image, UIControlStateNormal);
    button->setImage(image, UIControlStateHighlighted);
}

}  // namespace

JQVideoCaptureView::JQVideoCaptureView(CGRect frame) : JQMediaCaptureView(frame) {}

JQVideoCaptureView::~JQVideoCaptureView() {
    // The run loop keeps a repeating timer alive and timer_ is only a weak reference, so without
    // this the timer would go on firing after the view is gone.
    if (auto t = timer_.lock()) t->invalidate();
    if (auto agent = mediaCaptureAgent()) {
        // A token of 0 means loadSubViews never registered that observation, so there is nothing
        // to remove.
        if (torchObservation_) agent->removeObserver(torchObservation_);
        if (cameraObservation_) agent->removeObserver(cameraObservation_);
    }
    JQLogInfo("Media capture: %s:%s: dealloced.", className().c_str(), "dealloc");
}

std::shared_ptr<JQMediaCaptureConfiguration> JQVideoCaptureView::defaultCaptureConfiguration() {
    return JQMediaCaptureConfiguration::defaultVideoConfiguration();
}

void JQVideoCaptureView::setUp() {
    JQMediaCaptureView::setUp();
    // The same text updateHintText puts back when nothing is recorded; change both together. The
    // label must exist by now, so the base's setUp comes first.
    hintLabel()->setText("长按拍摄 支持分段");
}

void JQVideoCaptureView::loadSubViews() {
    JQMediaCaptureView::loadSubViews();
    // Weak, because the view owns the icon, the icon its gesture and the gesture its block: a
    // strong capture would close a cycle and the destructor would never run. self_as also needs a
    // shared owner, so this method cannot be called from the constructor.
    std::weak_ptr<JQVideoCaptureView> weakSelf = self_as<JQVideoCaptureView>();

    progressView_ = std::make_shared<JQMediaCaptureProgressView>();
    addSubview(progressView_);

    auto gesture = std::make_shared<UILongPressGestureRecognizer>();
    // A touch shorter than 0.2 s never reaches Began, so a quick tap leaves no clip behind.
    gesture->setMinimumPressDuration(0.2);
    gesture->addActionBlock([weakSelf](UIGestureRecognizer& recognizer) {
        if (auto view = weakSelf.lock()) view->longPressGestureRecognized(recognizer);
    });
    // The icon view becomes the gesture's owner here; captureGesture_ is weak and would be empty
    // after this method otherwise.
    captureIconView()->addGestureRecognizer(gesture);
    captureGesture_ = gesture;

    // Only the picture looks disabled. The button still takes taps, so that confirmRecordBtnTapped
    // can tell the user the video is too short.
    setConfirmImage(confirmRecordBtn(), "common_nextstep_dis_ic");
    captureIconView()->setImage(JQCaptureImage("camera_take_photo_grey_ic"));

    // The recorded length is polled 30 times a second instead of being reported by the agent.
    // Ticks pass without effect while the session is stopped, for example under the preview.
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0 / 30, true, [weakSelf](const std::shared_ptr<NSTimer>&) {
        auto view = weakSelf.lock();
        if (view && view->mediaCaptureAgent()->captureSession()->isRunning()) view->updateProgress();
    });
    timer_ = timer;

    // Moves the image change to the main queue, whichever thread the torch mode changes on; the
    // mode travels by value with the block.
    const auto showTorch = [weakSelf](long mode) {
        dispatch_async(dispatch_get_main_queue(), [weakSelf, mode] {
            if (auto view = weakSelf.lock())
                view->optionsView()->flashSwitchBtn()->setImage(
                    JQCaptureImage(mode == 1 ? "common_flashlamp_ic" : "common_noflashlamp_ic"), UIControlStateNormal);
        });
    };
    // The pointer form of any_cast gives null for a value of another type, so such a change is
    // ignored instead of throwing. The token is kept for the destructor.
    torchObservation_ = mediaCaptureAgent()->addObserverForKeyPath(
        "currentTorchMode", [showTorch](NSObject&, const objc::KeyValueChange& change) {
            if (const auto* mode = std::any_cast<long>(&change.newValue)) showTorch(*mode);
        });
    // Applies the mode already in force, so the icon is right before the first change arrives.
    showTorch(mediaCaptureAgent()->currentTorchMode());

    // Hides the flash button for a camera without a torch. With no device the button stays as it
    // was. hasTorch is read before the hop, so the block carries a bool and not the device.
    const auto showFlashButton = [weakSelf](const std::shared_ptr<AVCaptureDevice>& device) {
        if (!device) return;
        const bool torch = device->hasTorch();
        dispatch_async(dispatch_get_main_queue(), [weakSelf, torch] {
            if (auto view = weakSelf.lock()) view->optionsView()->flashSwitchBtn()->setHidden(!torch);
        });
    };
    cameraObservation_ = mediaCaptureAgent()->addObserverForKeyPath(
        "currentCameraDevice", [showFlashButton](NSObject&, const objc::KeyValueChange& change) {
            if (const auto* device = std::any_cast<std::shared_ptr<AVCaptureDevice>>(&change.newValue))
                showFlashButton(*device);
        });
    showFlashButton(mediaCaptureAgent()->currentCameraDevice());
}

void JQVideoCaptureView::layoutSubviews() {
    JQMediaCaptureView::layoutSubviews();
    // Runs after the base's layout because it reads the preview's new frame: a picture ending at y
    // = 500 puts the bar at 500 to 504.
    progressView_->setFrame(CGRectMake(0, CGRectGetMaxY(previewView()->frame()), bounds().size.width, 4));
}

void JQVideoCaptureView::didMoveToWindow() {
    JQMediaCaptureView::didMoveToWindow();
    // A null window means the view was just taken off screen. Entering a window starts nothing
    // here.
    if (!window()) mediaCaptureAgent()->stopRunningSessionWithCompletionBlock(nullptr);
}

double JQVideoCaptureView::capturedProgressRatio() const {
    const double max = CMTimeGetSeconds(mediaCaptureAgent()->captureConfig()->maxCapturededDuration());
    // Written as a negation so that NaN, which CMTimeGetSeconds gives for an invalid time, is
    // caught along with zero and negative maximums. Otherwise 3 s of 10 s gives 0.3; the result is
    // not capped at 1.
    if (!(max > 0)) return 0;
    return CMTimeGetSeconds(mediaCaptureAgent()->totalRecordingDuration()) / max;
}

// MARK: - Recording

void JQVideoCaptureView::longPressGestureRecognized(UIGestureRecognizer& recognizer) {
    std::weak_ptr<JQVideoCaptureView> weakSelf = self_as<JQVideoCaptureView>();
    switch (recognizer.state()) {
    case UIGestureRecognizerState::Began:
        captureBegan();
        // This handler ends the whole recording, not one press: success is taken to mean that the
        // maximum was reached, so it goes on to the preview without a tap on confirm.
        mediaCaptureAgent()->startRecordingWithRecordingDidEndHandler(
            [weakSelf](const std::shared_ptr<JQVideoClipsInfo>&, const NSErrorPtr& error) {
                auto view = weakSelf.lock();
                if (!view) return;
                if (error) {
                    // Brings the controls back first, because the discard then decides again
                    // whether confirm and delete may stay visible.
                    view->captureEnded();
                    view->discardLastUnexpectedClipWithReason("拍摄失败, 请重试");
                    return;
                }
                // Must come before updateUI: it shows all the controls, and updateUI then corrects
                // the confirm and delete buttons from the clip list.
                view->captureCompleted();
                view->updateUI();
                view->prepareForPreview();
            });
        break;
    case UIGestureRecognizerState::Ended:
        // At the maximum the finger is usually still down and lifts later. Without this check that
        // lift would pause a finished recording, and captureEnded would replace the disabled icon
        // with the ready one.
        if (maxRecordDurationReached_) break;
        mediaCaptureAgent()->pauseRecordingWithCompletionHandler(
            [weakSelf](const std::shared_ptr<JQVideoClipsInfo>&, const NSErrorPtr& error) {
                auto view = weakSelf.lock();
                if (!view) return;
                view->captureEnded();
                if (error) view->discardLastUnexpectedClipWithReason("拍摄失败, 请重试");
                else view->updateUI();
            });
        break;
    default:
        break;
    }
}

void JQVideoCaptureView::captureBegan() {
    captureIconView()->setImage(JQCaptureImage("camera_take_photo_pressed_ic"));
    hideControlView();
}

// For a pause or a failure: unlike captureCompleted it leaves the gesture enabled, so the next
// press can add another clip.
void JQVideoCaptureView::captureEnded() {
    captureIconView()->setImage(JQCaptureImage("camera_take_photo_grey_ic"));
    showControlView();
}

// Shuts recording until deleteLastRecordedClip frees some length; cancelling the preview does not
// reopen it.
void JQVideoCaptureView::captureCompleted() {
    maxRecordDurationReached_ = true;
    captureIconView()->setImage(JQCaptureImage("camera_take_photo_disable_ic"));
    if (auto gesture = captureGesture_.lock()) gesture->setEnabled(false);
    showControlView();
}

void JQVideoCaptureView::hideControlView() {
    // Hides the options as a group. The flash button's own hidden flag, set from the camera's
    // torch, is untouched and still holds when the group returns.
    optionsView()->setHidden(true);
    confirmRecordBtn()->setHidden(true);
    deleteRecordBtn()->setHidden(true);
    captureIconView()->setHidden(true);
    // Drops a button left from an earlier press, so two never lie on top of each other. A new one
    // is made each time, which starts its ripples from the beginning.
    if (capturingButtonView_) capturingButtonView_->removeFromSuperview();
    capturingButtonView_ = std::make_shared<JQVideoCapturingButtonView>(CGRectMake(0, 0, 100, 100));
    // Goes into the icon's own superview, because the icon's centre is given in that view's
    // coordinates.
    if (auto area = captureIconView()->superview()) area->addSubview(capturingButtonView_);
    capturingButtonView_->setCenter(captureIconView()->center());
}

void JQVideoCaptureView::showControlView() {
    optionsView()->setHidden(false);
    // Shown even with no clips; the callers run updateBtnsAccordingly afterwards to settle these
    // two.
    confirmRecordBtn()->setHidden(false);
    deleteRecordBtn()->setHidden(false);
    captureIconView()->setHidden(false);
    if (capturingButtonView_) capturingButtonView_->removeFromSuperview();
    capturingButtonView_.reset();
}

// MARK: - Updates

void JQVideoCaptureView::updateUI() {
    // Called once for each clip that ends well, since updateMark adds one mark per call and
    // deleteLastRecordedClip takes one off per clip.
    updateBtnsAccordingly();
    updateProgress();
    updateMark();
}

void JQVideoCaptureView::updateBtnsAccordingly() {
    // With a 10 s maximum, 2.9 s gives 0.29 and the disabled icon, while exactly 3 s gives 0.3 and
    // the active one. confirmRecordBtnTapped applies the same limit.
    setConfirmImage(confirmRecordBtn(),
                    capturedProgressRatio() < kShortestShare ? "common_nextstep_dis_ic" : "common_nextstep_ic");
    if (!mediaCaptureAgent()->videoClipInfoArray().empty()) showConfirmAndDeleteBtn();
    else hideConfirmAndDeleteBtn();
}

void JQVideoCaptureView::updateProgress() {
    // Set before the hint, because updateHintText reads the share back from the bar.
    progressView_->setProgress(capturedProgressRatio());
    updateHintText();
}

void JQVideoCaptureView::updateHintText() {
    // Below a thousandth of the maximum, 0.01 s of 10 s, counts as nothing recorded. Above it 4.2
    // s reads "已拍4.2s".
    if (progressView_->progress() < 0.001) {
        hintLabel()->setText("长按拍摄 支持分段");
        return;
    }
    hintLabel()->setText(NSStringFormat("已拍%.1fs", CMTimeGetSeconds(mediaCaptureAgent()->totalRecordingDuration())));
}

void JQVideoCaptureView::updateMark() { progressView_->markAt(capturedProgressRatio()); }

// MARK: - Removing clips

void JQVideoCaptureView::deleteRecordBtnTapped(const id&) { deleteLastRecordedClip(); }

// Removes the clip and its mark as a pair. The bar's fill and the hint are not set here: they
// follow on the next timer tick while the session runs.
void JQVideoCaptureView::deleteLastRecordedClip() {
    mediaCaptureAgent()->deleteLastVideoClip();
    progressView_->deleteLastMark();
    updateBtnsAccordingly();
    maxRecordDurationReached_ = false;
    auto gesture = captureGesture_.lock();
    // Only a gesture that captureCompleted switched off needs its icon and enabled state restored.
    if (gesture && !gesture->isEnabled()) {
        captureIconView()->setImage(JQCaptureImage("camera_take_photo_grey_ic"));
        gesture->setEnabled(true);
    }
}

// Unlike deleteLastRecordedClip it removes no mark: the failed clip never got to updateMark, so
// the last mark belongs to an earlier, good clip.
void JQVideoCaptureView::discardLastUnexpectedClipWithReason(const std::string& reason) {
    mediaCaptureAgent()->deleteLastVideoClip();
    updateBtnsAccordingly();
    showToastWithText(self_as<UIView>(), reason);
}

// MARK: - Confirm and preview

void JQVideoCaptureView::confirmRecordBtnTapped(const id&) {
    // The 3 seconds in the message are 0.3 of the default 10 s, so a new share or maximum needs a
    // new text.
    if (capturedProgressRatio() < kShortestShare) {
        showToastWithText(self_as<UIView>(), "太短啦, 最少拍摄3秒哦");
        return;
    }
    prepareForPreview();
}

void JQVideoCaptureView::prepareForPreview() {
    // Blocks a second tap from starting another merge while this one runs. Both outcomes, the
    // failure below and previewRecordedVideo, must switch it on again.
    confirmRecordBtn()->setUserInteractionEnabled(false);
    mediaCaptureAgent()->stopRunningSessionWithCompletionBlock(nullptr);
    std::weak_ptr<JQVideoCaptureView> weakSelf = self_as<JQVideoCaptureView>();
    mediaCaptureAgent()->finishRecordingWithCompletionHandler(
        [weakSelf](const std::shared_ptr<NSURL>& url, const NSErrorPtr& error) {
            dispatch_async(dispatch_get_main_queue(), [weakSelf, url, error] {
                auto view = weakSelf.lock();
                if (!view) return;
                // A missing URL counts as a failure even when no error comes with it.
                if (error || !url) {
                    showToastWithText(view, "合成失败, 请重试");
                    view->confirmRecordBtn()->setUserInteractionEnabled(true);
                    JQLogError("Media capture: %s:%s: Error occurred when preview, error is: %s",
                               view->className().c_str(), "prepareForPreview",
                               JQCaptureErrorDescription(error).c_str());
                    // Undoes the stop made before the merge; without it the camera would stay off
                    // and the timer's updates idle. The clips are not deleted here.
                    view->mediaCaptureAgent()->resumeRunningSessionWithCompletionBlock(nullptr);
                    return;
                }
                view->previewRecordedVideo(url);
            });
        });
}

void JQVideoCaptureView::previewRecordedVideo(const std::shared_ptr<NSURL>& url) {
    auto self = shared_from_this();
    auto preview = JQVideoCapturedPreviewView::initWithFrame(bounds(), url);
    // The view hierarchy is the preview's owner; preview_ is weak and empties by itself once the
    // preview is removed and released.
    addSubview(preview);
    preview->confirmBtn()->addTarget(self, "previewConfirmBtnTapped:", UIControlEventTouchUpInside);
    preview->cancelBtn()->addTarget(self, "previewCancelBtnTapped:", UIControlEventTouchUpInside);
    preview_ = preview;
    confirmRecordBtn()->setUserInteractionEnabled(true);
}

// Deletes no clips, so the user can record on or remove the last one. After a full-length
// recording a clip has to be deleted before the next press works.
void JQVideoCaptureView::previewCancelBtnTapped(const id&) {
    if (auto preview = preview_.lock()) preview->removeFromSuperview();
    mediaCaptureAgent()->resumeRunningSessionWithCompletionBlock(nullptr);
}

void JQVideoCaptureView::previewConfirmBtnTapped(const id&) {
    auto preview = preview_.lock();
    if (!preview) return;
    std::weak_ptr<JQVideoCaptureView> weakSelf = self_as<JQVideoCaptureView>();
    // Copied now so that a failed save can still be logged after the view is gone.
    const std::string name = className();
    jq_saveVideoToPhotoLibrary(preview->videoURL(), [weakSelf, name](const PHFetchResultPtr<PHAsset>& assets,
                                                                     const NSErrorPtr& error) {
        // An empty result is handled as a failure, so firstObject below has an asset to return.
        if (error || !assets || assets->count() == 0) {
            JQLogError("Media capture: %s:%s: Error occurred when save video to library, error is: %s", name.c_str(),
                       "previewConfirmBtnTapped:", JQCaptureErrorDescription(error).c_str());
            return;
        }
        auto asset = assets->firstObject();
        // The preview is not removed here; what follows on screen is left to the delegate.
        dispatch_async(dispatch_get_main_queue(), [weakSelf, asset] {
            auto view = weakSelf.lock();
            if (!view) return;
            if (auto d = view->delegate()) d->videoCaptureViewDidFinishCaptureWithVideoAsset(*view, asset);
        });
    });
}

// MARK: - Bar buttons

void JQVideoCaptureView::closeBtnTapped(const id& sender) {
    // With no clips there is nothing to lose, so the screen closes without asking.
    if (mediaCaptureAgent()->videoClipInfoArray().empty()) {
        notifyClose(sender);
        return;
    }
    std::weak_ptr<JQVideoCaptureView> weakSelf = self_as<JQVideoCaptureView>();
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("你有已拍摄的视频\n确定要退出且删除吗？"), std::string("取消"), nullptr, std::string("退出"),
        [weakSelf](JQAlertView& alert) {
            if (auto view = weakSelf.lock()) view->notifyClose(alert.enterButton());
        });
    alert->show();
}

void JQVideoCaptureView::notifyClose(const id& sender) {
    // A sender that is not a UIButton reaches the delegate as null.
    if (auto d = delegate()) d->mediaCaptureViewCloseBtnDidTapped(*this, std::dynamic_pointer_cast<UIButton>(sender));
}

void JQVideoCaptureView::flashSwitchBtnTapped(const id&) {
    // Mode 0 is off. The icon is not changed here: it follows through the currentTorchMode
    // observation.
    if (mediaCaptureAgent()->currentTorchMode() != 0) mediaCaptureAgent()->switchOffTorch();
    else mediaCaptureAgent()->switchOnTorch();
}
