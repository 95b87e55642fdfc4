// The top bar of the full-screen capture screens: close at the left, flash
// and camera switch at the right, and a confirm button ("完成") in the same
// right-hand place that the capture screens hide and the video cut view
// shows instead of the two camera buttons. The owner binds the buttons.
#pragma once

#include <memory>

#include "JQUI/Views/JQButton.h"
#include "UIKit/UIView.h"

class JQMediaCaptureOptionsView : public UIView {
    OBJC_CLASS(JQMediaCaptureOptionsView, UIView)
public:
    explicit JQMediaCaptureOptionsView(CGRect frame = CGRectZero);
    // The capture screens' bar: confirm hidden.
    static std::shared_ptr<JQMediaCaptureOptionsView> mediaCaptureOptionsView();
    // The video cut view's bar: flash and camera switch hidden.
    static std::shared_ptr<JQMediaCaptureOptionsView> videoCutOptionsView();

    const std::shared_ptr<JQButton>& closeBtn() const { return closeBtn_; }
    const std::shared_ptr<JQButton>& flashSwitchBtn() const { return flashSwitchBtn_; }
    const std::shared_ptr<JQButton>& cameraSwitchBtn() const { return cameraSwitchBtn_; }
    const std::shared_ptr<JQButton>& confirmBtn() const { return confirmBtn_; }

    void layoutSubviews() override;

private:
    void loadSubViews();
    std::shared_ptr<JQButton> closeBtn_, flashSwitchBtn_, cameraSwitchBtn_, confirmBtn_;
};
