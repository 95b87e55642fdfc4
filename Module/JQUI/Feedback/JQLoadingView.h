// The full-size view behind the loading and load-error calls of the view
// feedback interface: a spinner while a screen loads, or one of four
// full-page states with an image, a text and, for the error states, a
// button. Its host is its delegate: a tap on an error state asks the host to
// reload ("loadingViewReload", which every UIView answers).
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSNotificationCenter.h"
#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQButton;

// JQLoadingViewProtocol: one required method, "loadingViewReload" (no
// arguments, no result), looked up in the delegate's method table.
inline const char* const JQLoadingViewProtocol = "JQLoadingViewProtocol";
inline const char* const JQLoadingViewReloadSelector = "loadingViewReload";

// States.
inline constexpr unsigned long long JQLoadingViewStateLoading = 0;
inline constexpr unsigned long long JQLoadingViewStateEmpty = 1;
inline constexpr unsigned long long JQLoadingViewStateServerBusy = 2;
inline constexpr unsigned long long JQLoadingViewStateNetworkError = 3;
inline constexpr unsigned long long JQLoadingViewStateLongQueue = 4;

class JQLoadingView : public UIView {
    OBJC_CLASS(JQLoadingView, UIView)
public:
    // Use create(): the view is the target of its own recogniser and
    // observes the reachability.
    explicit JQLoadingView(CGRect frame);
    static std::shared_ptr<JQLoadingView> create(CGRect frame);
    ~JQLoadingView() override;

    unsigned long long state() const { return state_; }
    // Every assignment, even of the value already held, re-applies the state.
    void setState(unsigned long long state);
    std::shared_ptr<NSObject> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSObject>& delegate) { delegate_ = delegate; }

    // Stops the spinner (it keeps its visibility).
    void stopAnimating();
    // In states 2, 3 and 4: sends loadingViewReload to the delegate.
    void tap();
    void errorRetryButtonDidTap(const id& sender);
    // The solution button's action.
    void jumpToLocalHtml();
    // Whether the "查看解决方案" button stays hidden in state 3.
    static bool shouldHideNetworkerrorButton();
    // In state 3, re-decides the two buttons.
    void reachabilityDidChanged(const NSNotification& notification);
    void stateChanged();
    void layoutSubviews() override;

    std::shared_ptr<JQButton> networkErrorButton() const { return networkErrorButton_; }
    std::shared_ptr<JQButton> errorRetryButton() const { return errorRetryButton_; }
    std::shared_ptr<UILabel> label() const { return label_; }
    std::shared_ptr<UIImageView> errorImageView() const { return errorImageView_; }
    std::shared_ptr<UIView> containerView() const { return containerView_; }
    std::shared_ptr<OVKSNBActivityIndicatorView> activityIndicator() const { return activityIndicator_; }

    // Text and image name of a state ("" for 0 and unknown states).
    static std::string textForState(unsigned long long state);
    static std::string imageNameForState(unsigned long long state);

private:
    void loadSubViews();
    void applyNetworkButtons();

    unsigned long long state_ = 0;
    std::weak_ptr<NSObject> delegate_;
    std::shared_ptr<JQButton> networkErrorButton_;
    std::shared_ptr<JQButton> errorRetryButton_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UIImageView> errorImageView_;
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<OVKSNBActivityIndicatorView> activityIndicator_;
};
