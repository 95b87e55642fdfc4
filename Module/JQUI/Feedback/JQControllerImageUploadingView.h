// A dimming overlay with a small white card, a spinner and "正在上传".
// The spinner turns from creation until the view leaves the view tree.
#pragma once

#include <memory>

#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQControllerImageUploadingView : public UIView {
    OBJC_CLASS(JQControllerImageUploadingView, UIView)
public:
    explicit JQControllerImageUploadingView(CGRect frame);

    void layoutSubviews() override;
    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;

    std::shared_ptr<UIView> indicatorContainerView() const { return indicatorContainerView_; }
    std::shared_ptr<OVKSNBActivityIndicatorView> activityIndicator() const { return activityIndicator_; }
    std::shared_ptr<UILabel> tipLabel() const { return tipLabel_; }

private:
    std::shared_ptr<UIView> indicatorContainerView_;
    std::shared_ptr<OVKSNBActivityIndicatorView> activityIndicator_;
    std::shared_ptr<UILabel> tipLabel_;
};
