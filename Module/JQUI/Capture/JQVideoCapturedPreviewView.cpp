/*
 * Plays one video file in a loop and lets the player's callbacks, not the taps, set the controls.
 * initWithFrame builds the subviews and queues the start of playback; from then on status changes
 * enable the play button, rate changes pick its icon, and progress moves the bar. When the player
 * reports the end, the same URL is started again from zero. Sizes are fixed as the subviews are
 * made, apart from the player, bar and container, which layoutSubviews sizes as well as places.
 */
#include "JQUI/Capture/JQVideoCapturedPreviewView.h"

#include "Dispatch/Dispatch.h"
#include "JQLog/JQLog.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Capture/JQCaptureSupport.h"

// Only the play button targets this view, so it is the only action registered here.
OBJC_REGISTER(JQVideoCapturedPreviewView, [](objc::Class* c) {
    c->addMethod("playBtnTapped:", &JQVideoCapturedPreviewView::playBtnTapped);
});

namespace {

// The player's "played to the end" pause reason.
constexpr unsigned long kPausedAtEnd = 2;
// AVPlayerItemStatusReadyToPlay.
constexpr long kReadyToPlay = 1;

}  // namespace

std::shared_ptr<JQVideoCapturedPreviewView> JQVideoCapturedPreviewView::initWithFrame(CGRect frame,
                                                                                       std::shared_ptr<NSURL> videoURL) {
    auto view = std::make_shared<JQVideoCapturedPreviewView>(frame, std::move(videoURL));
    // Separate from the constructor because setUp calls self_as, which needs the shared owner that
    // make_shared has only just set up.
    view->setUp();
    return view;
}

JQVideoCapturedPreviewView::JQVideoCapturedPreviewView(CGRect frame, std::shared_ptr<NSURL> videoURL)
    : UIView(frame), videoURL_(std::move(videoURL)) {
    setBackgroundColor(JQStylePaletteColor("blackmask"));
}

JQVideoCapturedPreviewView::~JQVideoCapturedPreviewView() {
    JQLogInfo("%s:%s: dealloced.", className().c_str(), "dealloc");
}

void JQVideoCapturedPreviewView::setUp() {
    loadSubViews();
    std::weak_ptr<JQVideoCapturedPreviewView> weakSelf = self_as<JQVideoCapturedPreviewView>();
    // Waits for a later turn of the main queue. If the view is dropped before then, nothing plays;
    // with a null URL playback never starts.
    dispatch_async(dispatch_get_main_queue(), [weakSelf] {
        auto view = weakSelf.lock();
        if (view && view->videoURL_) view->playerView_->playVideoWithUrlString(view->videoURL_->absoluteString());
    });
}

void JQVideoCapturedPreviewView::loadSubViews() {
    auto self = self_as<JQVideoCapturedPreviewView>();

    hintLabel_ = std::make_shared<UILabel>();
    hintLabel_->setClipsToBounds(true);
    hintLabel_->setTextAlignment(NSTextAlignmentCenter);
    hintLabel_->setBackgroundColor(JQStylePaletteColor("gray2").colorWithAlphaComponent(0.4));
    hintLabel_->setTextColor(JQStylePaletteColor("white"));
    if (auto font = JQStyleSpec::fontWithFontCode("14_regular")) hintLabel_->setFont(*font);
    // Half of the 28-point height set below, which gives the label fully round ends.
    hintLabel_->layer()->setCornerRadius(14);
    hintLabel_->setText("预览模式");
    // Measures the text first, then adds 32 points, 16 on each side of the centred text: a
    // 56-point text gives an 88-point label.
    hintLabel_->sizeToFit();
    CGRect hint = hintLabel_->frame();
    hint.size.width += 32;
    hint.size.height = 28;
    hintLabel_->setFrame(hint);
    addSubview(hintLabel_);

    // Created without a size; layoutSubviews gives it its frame.
    playerView_ = JQBasePlayerView::create(CGRectZero);
    playerView_->setDelegate(self);
    // Asks for progress every 1/30 s, so the bar moves smoothly.
    playerView_->setObserverInterval(CMTimeMake(1, 30));
    addSubview(playerView_);

    playProgressView_ = std::make_shared<JQMediaCaptureProgressView>();
    addSubview(playProgressView_);

    operationsContainerView_ = std::make_shared<UIView>(CGRectZero);
    addSubview(operationsContainerView_);

    auto play = JQCaptureImage("commoditydetail_video_ic_play");
    playBtn_ = JQButton::jq_buttonWithImage(play, play);
    playBtn_->setFrame(CGRectMake(0, 0, 44, 44));
    // Enabled exactly while the item is ready to play, which it is not yet.
    playBtn_->setEnabled(false);
    playBtn_->addTarget(self, "playBtnTapped:", UIControlEventTouchUpInside);
    operationsContainerView_->addSubview(playBtn_);

    auto confirm = JQCaptureImage("common_confirm_ic");
    confirmBtn_ = JQButton::jq_buttonWithImage(confirm, confirm);
    // layoutSubviews changes only the origin of this button and of the back button, so their size
    // has to be settled here.
    confirmBtn_->sizeToFit();
    operationsContainerView_->addSubview(confirmBtn_);

    auto back = JQCaptureImage("common_previousstep_ic");
    cancelBtn_ = JQButton::jq_buttonWithImage(back, back);
    cancelBtn_->sizeToFit();
    operationsContainerView_->addSubview(cancelBtn_);
}

void JQVideoCapturedPreviewView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const auto [top, ops, available, fourInch] = JQCaptureScreenMeasuresForHeight(b.size.height);
    // Height of a 3:4 picture at full width: 375 points wide gives 500. If 560 are available, the
    // player is pushed down by 60; if fewer than 500, it takes just what there is. Either way its
    // lower edge lies at 44 + top + available.
    const CGFloat h43 = b.size.width / 3 * 4;

    CGRect hint = hintLabel_->frame();
    hint.origin = CGPointMake(b.size.width / 2 - hint.size.width / 2, 8 + top);
    hintLabel_->setFrame(hint);

    // The picture sits where the camera's did: directly above the
    // operations area when the 3:4 picture is lower than the space.
    if (h43 < available)
        playerView_->setFrame(CGRectMake(0, 44 + top + (available - h43), b.size.width, h43));
    else
        playerView_->setFrame(CGRectMake(0, 44 + top, b.size.width, available));
    const CGFloat below = CGRectGetMaxY(playerView_->frame());
    // The bar and the operations area share this top edge. The bar takes the first 4 points, and
    // the play button starts at 37 or 53, well below it.
    playProgressView_->setFrame(CGRectMake(0, below, b.size.width, 4));
    operationsContainerView_->setFrame(CGRectMake(0, below, b.size.width, ops));

    CGRect play = playBtn_->frame();
    // Relative to the container, so the container's own y is not added. The play button sets the
    // row's middle: at y = 53 and 44 high the middle is 75, and a back button 30 high goes to y =
    // 60.
    play.origin = CGPointMake(b.size.width / 2 - play.size.width / 2, fourInch ? 37 : 53);
    playBtn_->setFrame(play);
    const CGFloat middle = CGRectGetMidY(play);
    CGRect cancel = cancelBtn_->frame();
    cancel.origin = CGPointMake(30, middle - cancel.size.height / 2);
    cancelBtn_->setFrame(cancel);
    CGRect confirm = confirmBtn_->frame();
    confirm.origin = CGPointMake(b.size.width - 30 - confirm.size.width, middle - confirm.size.height / 2);
    confirmBtn_->setFrame(confirm);
}

void JQVideoCapturedPreviewView::playBtnTapped(const id&) {
    // Changes only the player; the icon follows when playerViewPlayerRateChanged reports the new
    // rate.
    if (playerView_->rate() > 0) playerView_->pause();
    else playerView_->resume();
}

void JQVideoCapturedPreviewView::playerViewPlayerRateChanged(JQBasePlayerView&, float rate) {
    // The icon shows what the next tap does: pause while the video moves, play while it stands
    // still.
    auto image = JQCaptureImage(rate != 0 ? "subject_subject_ic_pause" : "subject_subject_ic_play");
    playBtn_->setImage(image, UIControlStateNormal);
    playBtn_->setImage(image, UIControlStateHighlighted);
}

void JQVideoCapturedPreviewView::playerViewStatusChanged(JQBasePlayerView&, long status) {
    // Any other status, a failed item included, disables the button again.
    playBtn_->setEnabled(status == kReadyToPlay);
}

void JQVideoCapturedPreviewView::playerViewPlayProgressChanged(JQBasePlayerView&, double progress, double, double) {
    // Uses only the share played; the current and total seconds passed with it are not needed.
    playProgressView_->setProgress(progress);
}

void JQVideoCapturedPreviewView::playerViewPausedForReason(JQBasePlayerView&, unsigned long reason) {
    // A pause for any other reason, such as a tap on the play button, must stay a pause and not
    // restart the video.
    if (reason != kPausedAtEnd || !videoURL_) return;
    playerView_->playVideoWithUrlStringStartTime(videoURL_->absoluteString(), kCMTimeZero);
}
