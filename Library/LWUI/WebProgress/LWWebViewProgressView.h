// The thin loading bar under a navigation bar while a web page loads. A
// full-width bar slides in from the left so that its right end marks the
// progress: a decelerating key-frame slide while the page loads, a quick
// slide at 100 %, then a fade-out. It follows a web view's
// "estimatedProgress" once attached, or takes values from its owner.
#pragma once

#include <memory>

#include "Graphics/UIColor.h"
#include "UIKit/CAAnimation.h"
#include "UIKit/UIView.h"

class LWWebViewProgressViewProtocol {
public:
    virtual ~LWWebViewProgressViewProtocol() = default;
    virtual void setProgress(float progress, bool animated) = 0;
};

class LWWebViewProgressView : public UIView, public LWWebViewProgressViewProtocol {
    OBJC_CLASS(LWWebViewProgressView, UIView)
public:
    explicit LWWebViewProgressView(CGRect frame);
    ~LWWebViewProgressView() override;

    bool isWkWebView() const { return isWkWebView_; }
    float progress() const { return progress_; }
    const std::shared_ptr<UIView>& progressBarView() const { return progressBarView_; }
    double barAnimationDuration() const { return barAnimationDuration_; }
    void setBarAnimationDuration(double d) { barAnimationDuration_ = d; }
    double fadeAnimationDuration() const { return fadeAnimationDuration_; }
    void setFadeAnimationDuration(double d) { fadeAnimationDuration_ = d; }
    std::optional<UIColor> progressBarColor() const { return progressBarView_->backgroundColor(); }
    void setProgressBarColor(std::optional<UIColor> color) { progressBarView_->setBackgroundColor(color); }

    void setProgress(float progress) { setProgress(progress, false); }
    void setProgress(float progress, bool animated) override;

    // Follows the web view's "estimatedProgress" (each new value animated)
    // for as long as both live; the observation ends when this view goes.
    // Nothing happens for a missing web view.
    void useWkWebView(const std::shared_ptr<NSObject>& webView);

    // The bar's centre for a progress value.
    CGPoint kvPositionForProgress(float progress) const;

private:
    class FinishDelegate;
    void finalSlideStopped();

    bool isWkWebView_ = false;
    float progress_ = 0;
    std::shared_ptr<UIView> progressBarView_;
    double barAnimationDuration_ = 0.5;
    double fadeAnimationDuration_ = 0.27;
    std::weak_ptr<NSObject> observed_;
    NSObject::ObservationToken observation_ = 0;
};
