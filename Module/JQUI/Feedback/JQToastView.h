// The content of every toast of the app: a small rounded dark box with
// white text, optionally with a success, failure or prompt icon above it;
// and two spinner variants. The view lays itself out completely when it is
// made; showing and timing belong to the toast engine (UIView+LWToast.h).
#pragma once

#include <memory>
#include <string>

#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

// Icon types: 0 none, 1 success, 2 failure, 3 (or any other value) prompt.
inline constexpr unsigned long long JQToastTypeNone = 0;
inline constexpr unsigned long long JQToastTypeSuccess = 1;
inline constexpr unsigned long long JQToastTypeFailure = 2;
inline constexpr unsigned long long JQToastTypePrompt = 3;

class JQToastView : public UIView {
    OBJC_CLASS(JQToastView, UIView)
public:
    // Text toast (activity false) or the light spinner-and-text variant.
    static std::shared_ptr<JQToastView> toastWithTextWithActivity(const std::string& text, bool activity);
    // Text toast with the icon of the type.
    static std::shared_ptr<JQToastView> toastTextWithType(const std::string& text, unsigned long long type);
    // A bare spinner on a zero-sized view.
    static std::shared_ptr<JQToastView> toastWithActivity();

    JQToastView() = default;
    // The initialisers: each builds and lays out the view.
    void initWithTextActivity(const std::string& text, bool activity);
    void initTextWithType(const std::string& text, unsigned long long type);
    void initWithActivity();
    // Builds and lays out the text variants.
    void loadingSubviews();

    bool flag() const { return flag_; }
    void setFlag(bool flag) { flag_ = flag; }
    std::shared_ptr<UILabel> textLabel() const { return textLabel_; }
    void setTextLabel(std::shared_ptr<UILabel> label) { textLabel_ = std::move(label); }
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    unsigned long long toastType() const { return toastType_; }
    void setToastType(unsigned long long type) { toastType_ = type; }
    std::shared_ptr<OVKSNBActivityIndicatorView> activityIndicator() const { return activityIndicator_; }
    void setActivityIndicator(std::shared_ptr<OVKSNBActivityIndicatorView> v) { activityIndicator_ = std::move(v); }
    std::shared_ptr<UIImageView> iconImageView() const { return iconImageView_; }
    void setIconImageView(std::shared_ptr<UIImageView> v) { iconImageView_ = std::move(v); }

    // The image name of an icon type ("" for 0).
    static std::string iconNameForType(unsigned long long type);

private:
    bool flag_ = false;
    std::shared_ptr<UILabel> textLabel_;
    std::string text_;
    unsigned long long toastType_ = 0;
    std::shared_ptr<OVKSNBActivityIndicatorView> activityIndicator_;
    std::shared_ptr<UIImageView> iconImageView_;
};
