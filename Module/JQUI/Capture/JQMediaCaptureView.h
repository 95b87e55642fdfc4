// The base of the full-screen capture screens: it creates the capture agent
// with the configuration the concrete screen supplies
// (defaultCaptureConfiguration), shows the camera preview, and lays out the
// top bar, the preview area (a portrait 3:4 picture resting on its bottom
// edge when the area is taller) and the operations area below it (hint,
// shutter icon, and the delete and confirm buttons that slide out of the
// icon once there is something to confirm). The camera starts as soon as the
// screen is made, on the agent's queue; the status bar stays hidden while
// the screen lives.
//
// Made in two steps so that subclasses take part in the set-up: construct
// through create<T>(frame, ...), which runs setUp (agent, sub-views,
// preview, session) after the object exists. Subclasses extend loadSubViews
// and layoutSubviews after calling the base, and replace the tap handlers
// and defaultCaptureConfiguration.
#pragma once

#include <memory>
#include <utility>

#include "JQUI/Capture/JQMediaCaptureAgent.h"
#include "JQUI/Capture/JQMediaCaptureOptionsView.h"
#include "JQUI/Views/JQButton.h"
#include "Media/AVCaptureVideoPreviewLayer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQMediaCaptureView;

// Every method is optional: the default does nothing.
class JQMediaCaptureViewDelegate {
public:
    virtual ~JQMediaCaptureViewDelegate() = default;
    virtual void mediaCaptureViewCloseBtnDidTapped(JQMediaCaptureView& view, const std::shared_ptr<UIButton>& button) {}
};

class JQMediaCaptureView : public UIView {
    OBJC_CLASS(JQMediaCaptureView, UIView)
public:
    // initWithFrame: for the class T.
    template <class T = JQMediaCaptureView, class... Args>
    static std::shared_ptr<T> create(CGRect frame, Args&&... args) {
        auto view = std::make_shared<T>(frame, std::forward<Args>(args)...);
        static_cast<JQMediaCaptureView&>(*view).setUp();
        return view;
    }
    explicit JQMediaCaptureView(CGRect frame);
    ~JQMediaCaptureView() override;

    const std::shared_ptr<JQMediaCaptureAgent>& mediaCaptureAgent() const { return mediaCaptureAgent_; }
    const std::shared_ptr<JQMediaCaptureOptionsView>& optionsView() const { return optionsView_; }
    const std::shared_ptr<UIView>& previewView() const { return previewView_; }
    const std::shared_ptr<UIView>& operationsContainerView() const { return operationsContainerView_; }
    const std::shared_ptr<UILabel>& hintLabel() const { return hintLabel_; }
    const std::shared_ptr<JQButton>& confirmRecordBtn() const { return confirmRecordBtn_; }
    const std::shared_ptr<JQButton>& deleteRecordBtn() const { return deleteRecordBtn_; }
    const std::shared_ptr<UIImageView>& captureIconView() const { return captureIconView_; }
    const std::shared_ptr<AVCaptureVideoPreviewLayer>& previewLayer() const { return previewLayer_; }

    virtual void loadSubViews();
    virtual void loadPreviewLayer();
    void layoutSubviews() override;
    virtual void confirmRecordBtnTapped(const id& sender) {}
    virtual void deleteRecordBtnTapped(const id& sender) {}
    virtual void closeBtnTapped(const id& sender) {}
    virtual void flashSwitchBtnTapped(const id& sender) {}
    virtual void cameraSwitchBtnTapped(const id& sender);
    // Slides the confirm button right and the delete button left of the
    // shutter icon (0.3 s) and shows both.
    virtual void showConfirmAndDeleteBtn();
    // Puts both back on the icon, hidden, at once.
    virtual void hideConfirmAndDeleteBtn();
    // None in the base: the concrete screens answer theirs.
    virtual std::shared_ptr<JQMediaCaptureConfiguration> defaultCaptureConfiguration() { return nullptr; }

    // The preview area's height for the view's height (the available space).
    CGFloat kvAvailablePreviewHeight() const;

protected:
    virtual void setUp();

private:
    std::shared_ptr<JQMediaCaptureAgent> mediaCaptureAgent_;
    std::shared_ptr<JQMediaCaptureOptionsView> optionsView_;
    std::shared_ptr<UIView> previewView_;
    std::shared_ptr<UIView> operationsContainerView_;
    std::shared_ptr<UILabel> hintLabel_;
    std::shared_ptr<JQButton> confirmRecordBtn_;
    std::shared_ptr<JQButton> deleteRecordBtn_;
    std::shared_ptr<UIImageView> captureIconView_;
    std::shared_ptr<AVCaptureVideoPreviewLayer> previewLayer_;
};
