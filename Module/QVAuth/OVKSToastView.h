// Feedback of the ID-card capture screen: a one-line notice over the whole
// app (fades in, stays two seconds, fades out) and the white "拍摄超时" card
// with a back and a close button laid over a screen.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIButton.h"
#include "UIKit/UIViewController.h"

class OVKSToastViewDelegate {
public:
    virtual ~OVKSToastViewDelegate() = default;
    virtual void backAndCloseButtonDidTapped() = 0;
};

class OVKSToastView : public UIView {
    OBJC_CLASS(OVKSToastView, UIView)
public:
    // A notice on the application's last window; each call adds its own.
    static void showNotice(const std::string& text);
    // A new timeout card centred over the controller's view, the controller
    // (when it is a toast delegate) as its delegate.
    static std::shared_ptr<OVKSToastView> showDetectTimeout(const std::shared_ptr<UIViewController>& controller);

    // A card with its subviews.
    static std::shared_ptr<OVKSToastView> create();

    void setDelegate(const std::shared_ptr<OVKSToastViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UIButton>& backButton() const { return backButton_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }

    void backButtonDidTapped();
    void closeButtonDidTapped();
    void diaposeView();

    OVKSToastView() = default;

private:
    void setupViews();
    std::weak_ptr<OVKSToastViewDelegate> delegate_;
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UIButton> closeButton_;
};
