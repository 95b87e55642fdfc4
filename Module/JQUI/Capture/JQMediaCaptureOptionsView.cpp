/*
 * Builds one row of four buttons, from which each factory hides the ones its screen does not want.
 * The constructor creates all four, so the factories can reach them at once, and a hidden button
 * stays in the view and in the layout. Placement starts from the close button, whose vertical
 * middle the other three share.
 */
#include "JQUI/Capture/JQMediaCaptureOptionsView.h"

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQUI/Capture/JQCaptureSupport.h"
#include "JQStyle/JQStyleSpec.h"

OBJC_REGISTER(JQMediaCaptureOptionsView);


JQMediaCaptureOptionsView::JQMediaCaptureOptionsView(CGRect frame) : UIView(frame) { loadSubViews(); }

std::shared_ptr<JQMediaCaptureOptionsView> JQMediaCaptureOptionsView::mediaCaptureOptionsView() {
    auto bar = std::make_shared<JQMediaCaptureOptionsView>();
    bar->confirmBtn_->setHidden(true);
    return bar;
}

std::shared_ptr<JQMediaCaptureOptionsView> JQMediaCaptureOptionsView::videoCutOptionsView() {
    auto bar = std::make_shared<JQMediaCaptureOptionsView>();
    bar->flashSwitchBtn_->setHidden(true);
    bar->cameraSwitchBtn_->setHidden(true);
    return bar;
}

void JQMediaCaptureOptionsView::loadSubViews() {
    closeBtn_ = JQButton::jq_buttonWithImage(JQCaptureImage("nav_back_mask_ic"));
    setCustomTouchInset(*closeBtn_, UIEdgeInsetsMake(10, 10, 10, 15));
    addSubview(closeBtn_);

    flashSwitchBtn_ = std::make_shared<JQButton>();
    flashSwitchBtn_->setImage(JQCaptureImage("common_noflashlamp_ic"), UIControlStateNormal);
    flashSwitchBtn_->sizeToFit();
    addSubview(flashSwitchBtn_);

    auto reversal = JQCaptureImage("common_reversal_ic");
    cameraSwitchBtn_ = JQButton::jq_buttonWithImage(reversal, reversal);
    addSubview(cameraSwitchBtn_);

    confirmBtn_ = JQButton::jq_RedButtonWhiteWhenDisable();
    confirmBtn_->setTitle("完成", UIControlStateNormal);
    if (auto font = JQStyleSpec::fontWithFontCode("14_regular")) confirmBtn_->titleLabel()->setFont(*font);
    addSubview(confirmBtn_);
}

// Close, flash and camera keep the size they already have and only move. Hidden buttons are placed
// too, so showing one later needs no extra layout.
void JQMediaCaptureOptionsView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    CGRect close = closeBtn_->frame();
    close.origin.x = 9;
    close.origin.y = b.size.height / 2 - close.size.height / 2;
    closeBtn_->setFrame(close);
    const CGFloat centreY = CGRectGetMidY(close);

    CGRect camera = cameraSwitchBtn_->frame();
    camera.origin.x = b.size.width - 15 - camera.size.width;
    camera.origin.y = centreY - camera.size.height / 2;
    cameraSwitchBtn_->setFrame(camera);

    CGRect flash = flashSwitchBtn_->frame();
    // Measured from the camera switch, so that frame must be worked out first. In a bar 375 wide
    // with both buttons 24 wide, camera starts at 336 and flash at 292.
    flash.origin.x = camera.origin.x - 20 - flash.size.width;
    flash.origin.y = centreY - flash.size.height / 2;
    flashSwitchBtn_->setFrame(flash);

    // The 14 is half the height of 28: in a bar 44 high the button runs from 8 to 36.
    confirmBtn_->setFrame(CGRectMake(b.size.width - 15 - 57, centreY - 14, 57, 28));
}
