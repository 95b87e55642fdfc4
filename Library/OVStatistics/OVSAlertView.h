// A message in a plain white box with one "确定" button, shown in a window of
// its own above everything else: a tool for checking statistics on a device.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIView.h"

class UIButton;
class UILabel;
class UIWindow;

class OVSAlertView : public UIView {
    OBJC_CLASS(OVSAlertView, UIView)
public:
    // A missing message counts as empty.
    static std::shared_ptr<OVSAlertView> initWithMsg(const std::optional<std::string>& message);

    // On screen in a dimmed window at alert level, centred; the alert and its
    // window keep each other alive until hidden.
    void show();
    void hidden();
    void enterButtonClicked();

    const std::shared_ptr<UILabel>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<UIView>& line() const { return line_; }
    const std::shared_ptr<UIButton>& btn() const { return btn_; }
    // The window that shows the alert ("window" is the view's own window).
    const std::shared_ptr<UIWindow>& alertWindow() const { return window_; }

private:
    std::shared_ptr<UILabel> infoLabel_;
    std::shared_ptr<UIView> line_;  // kept for the layout's sake; never made
    std::shared_ptr<UIButton> btn_;
    std::shared_ptr<UIWindow> window_;
};
