/*
 * Sets up a camera screen in a fixed order and stacks its three areas from top to bottom. setUp
 * makes the agent, then the views, then the preview layer, and last starts the session; the later
 * steps read what the earlier ones stored. Button taps arrive through registered selectors and end
 * in virtual handlers, of which only the camera switch does something here. Layout takes its
 * measures from the view's height, and the confirm and delete buttons share the shutter icon's
 * centre until a transform moves them apart.
 */
#include "JQUI/Capture/JQMediaCaptureView.h"

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQUI/Capture/JQCaptureSupport.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/UIApplication.h"

// The selector strings must match those given to addTarget in loadSubViews. A pointer to a virtual
// method dispatches on the object's real class, so a subclass's override runs without being
// registered again.
OBJC_REGISTER(JQMediaCaptureView, [](objc::Class* c) {
    c->addMethod("confirmRecordBtnTapped:", &JQMediaCaptureView::confirmRecordBtnTapped);
    c->addMethod("deleteRecordBtnTapped:", &JQMediaCaptureView::deleteRecordBtnTapped);
    c->addMethod("closeBtnTapped:", &JQMediaCaptureView::closeBtnTapped);
    c->addMethod("flashSwitchBtnTapped:", &JQMediaCaptureView::flashSwitchBtnTapped);
    c->addMethod("cameraSwitchBtnTapped:", &JQMediaCaptureView::cameraSwitchBtnTapped);
});

JQMediaCaptureView::JQMediaCaptureView(CGRect frame) : UIView(frame) {
    // The status bar belongs to the whole application, so the destructor has to undo this.
    UIApplication::setStatusBarHidden(true, UIStatusBarAnimation::None);
    setBackgroundColor(JQStylePaletteColor("blackmask"));
}

JQMediaCaptureView::~JQMediaCaptureView() { UIApplication::setStatusBarHidden(false, UIStatusBarAnimation::None); }

void JQMediaCaptureView::setUp() {
    // The agent comes first because loadPreviewLayer takes its session, and an overriding
    // loadSubViews may already need it. The configuration comes from a virtual call, which would
    // not reach the subclass from inside the constructor.
    mediaCaptureAgent_ = std::make_shared<JQMediaCaptureAgent>(defaultCaptureConfiguration());
    loadSubViews();
    loadPreviewLayer();
    mediaCaptureAgent_->runSessionAsynchronously();
}

void JQMediaCaptureView::loadSubViews() {
    // Needs a shared_ptr that already owns the view, which is why this cannot run from the
    // constructor.
    auto self = shared_from_this();
    optionsView_ = JQMediaCaptureOptionsView::mediaCaptureOptionsView();
    optionsView_->closeBtn()->addTarget(self, "closeBtnTapped:", UIControlEventTouchUpInside);
    optionsView_->flashSwitchBtn()->addTarget(self, "flashSwitchBtnTapped:", UIControlEventTouchUpInside);
    optionsView_->cameraSwitchBtn()->addTarget(self, "cameraSwitchBtnTapped:", UIControlEventTouchUpInside);
    addSubview(optionsView_);

    previewView_ = std::make_shared<UIView>(CGRectZero);
    addSubview(previewView_);
    operationsContainerView_ = std::make_shared<UIView>(CGRectZero);
    addSubview(operationsContainerView_);

    hintLabel_ = std::make_shared<UILabel>();
    hintLabel_->setTextAlignment(NSTextAlignmentCenter);
    hintLabel_->setTextColor(JQStylePaletteColor("white"));
    if (auto font = JQStyleSpec::fontWithFontCode("12_regular")) hintLabel_->setFont(*font);
    operationsContainerView_->addSubview(hintLabel_);

    auto confirm = JQCaptureImage("common_confirm_ic");
    confirmRecordBtn_ = JQButton::jq_buttonWithImage(confirm, confirm);
    confirmRecordBtn_->addTarget(self, "confirmRecordBtnTapped:", UIControlEventTouchUpInside);
    confirmRecordBtn_->setHidden(true);
    operationsContainerView_->addSubview(confirmRecordBtn_);

    deleteRecordBtn_ = JQButton::jq_buttonWithImage(JQCaptureImage("common_bigclose_ic"));
    deleteRecordBtn_->addTarget(self, "deleteRecordBtnTapped:", UIControlEventTouchUpInside);
    deleteRecordBtn_->setHidden(true);
    operationsContainerView_->addSubview(deleteRecordBtn_);

    captureIconView_ = std::make_shared<UIImageView>(JQCaptureImage("camera_take_photo_ic"));
    // Image views ignore touches by default; without this a gesture put on the icon would not
    // fire.
    captureIconView_->setUserInteractionEnabled(true);
    operationsContainerView_->addSubview(captureIconView_);
}

void JQMediaCaptureView::loadPreviewLayer() {
    previewLayer_ = std::make_shared<AVCaptureVideoPreviewLayer>();
    previewView_->layer()->addSublayer(previewLayer_);
    previewLayer_->setSession(mediaCaptureAgent_->captureSession());
}

// Uses the same measuring function as layoutSubviews, so both agree on the height.
CGFloat JQMediaCaptureView::kvAvailablePreviewHeight() const {
    return JQCaptureScreenMeasuresForHeight(bounds().size.height).available;
}

void JQMediaCaptureView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const auto [top, ops, available, fourInch] = JQCaptureScreenMeasuresForHeight(b.size.height);

    optionsView_->setFrame(CGRectMake(0, top, b.size.width, 44));
    previewView_->setFrame(CGRectMake(0, CGRectGetMaxY(optionsView_->frame()), b.size.width, available));
    // Height of a 3:4 portrait picture at full width: 375 wide gives 500. In an area 560 high the
    // layer then starts at y 60 and ends at the bottom edge; in one of 500 or less it fills the
    // area.
    const CGFloat layerHeight = b.size.width / 3 * 4;
    if (layerHeight < available)
        previewLayer_->setFrame(CGRectMake(0, available - layerHeight, b.size.width, layerHeight));
    else
        previewLayer_->setFrame(previewView_->bounds());
    operationsContainerView_->setFrame(CGRectMake(0, CGRectGetMaxY(previewView_->frame()), b.size.width, ops));

    hintLabel_->setFrame(CGRectMake(0, fourInch ? 5 : 15, b.size.width, 18));
    CGRect icon = captureIconView_->frame();
    // The image's size is used only while the icon has no width; otherwise the present size is
    // kept.
    if (auto image = captureIconView_->image(); image && icon.size.width <= 0) icon.size = image->size();
    icon.origin.x = b.size.width / 2 - icon.size.width / 2;
    // With fourInch set the icon starts at 5 + 18 + 3 = 26, otherwise at 15 + 18 + 9 = 42.
    icon.origin.y = CGRectGetMaxY(hintLabel_->frame()) + (fourInch ? 3 : 9);
    captureIconView_->setFrame(icon);
    // Only the centre is set, so buttons that have been slid out keep their translation through a
    // new layout.
    deleteRecordBtn_->setCenter(captureIconView_->center());
    confirmRecordBtn_->setCenter(captureIconView_->center());
}

void JQMediaCaptureView::cameraSwitchBtnTapped(const id&) {
    // Type 1 switches to 0, and whatever else is current switches to 1.
    mediaCaptureAgent_->switchCamera(mediaCaptureAgent_->currentCameraType() == 1 ? 0 : 1);
}

void JQMediaCaptureView::showConfirmAndDeleteBtn() {
    // Leaves 30 points between the confirm button and the right edge. At 375 wide with a button of
    // 60, d is 187.5 - 30 - 30 = 127.5, so its centre lands at 315 and its edge at 345. The delete
    // button moves by the same distance the other way.
    const CGFloat d = bounds().size.width / 2 - confirmRecordBtn_->frame().size.width / 2 - 30;
    UIView::animateWithDuration(0.3, [this, d] {
        confirmRecordBtn_->setTransform(CGAffineTransformMakeTranslation(d, 0));
        deleteRecordBtn_->setTransform(CGAffineTransformMakeTranslation(-d, 0));
        confirmRecordBtn_->setHidden(false);
        deleteRecordBtn_->setHidden(false);
    });
}

void JQMediaCaptureView::hideConfirmAndDeleteBtn() {
    confirmRecordBtn_->setTransform(CGAffineTransformIdentity);
    deleteRecordBtn_->setTransform(CGAffineTransformIdentity);
    confirmRecordBtn_->setHidden(true);
    deleteRecordBtn_->setHidden(true);
}
