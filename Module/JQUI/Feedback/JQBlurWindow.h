// A modal window whose backdrop is a dark blur of the screen behind it; the
// blur fades in over 0.3 s when the window shows and out over 0.3 s when it
// hides.
#pragma once

#include <functional>
#include <memory>

#include "LWUI/Modal/LWModalWindow.h"
#include "LWCommonUtility/MCBlurView.h"

class JQBlurWindow : public LWModalWindow {
    OBJC_CLASS(JQBlurWindow, LWModalWindow)
public:
    static constexpr double kFadeDuration = 0.3;

    // A hidden window covering the main screen.
    JQBlurWindow();
    // The modal window with a dark blur over its whole area as its lowest
    // subview.
    explicit JQBlurWindow(CGRect frame);

    const std::shared_ptr<MCBlurView>& blurView() const { return blurView_; }
    void setBlurView(std::shared_ptr<MCBlurView> view) { blurView_ = std::move(view); }

    // Key and visible, blur from transparent to opaque over 0.3 s, then the
    // completion (if any).
    void showAnimationWithCompletionBlock(std::function<void()> completion) override;
    // Blur to transparent over 0.3 s; then, with a completion, runs it and
    // hides the window. Without one the window stays visible, its blur clear.
    void hideAnimationWithCompletionBlock(std::function<void()> completion) override;

private:
    std::shared_ptr<MCBlurView> blurView_;
};
