// A dark rounded card with a large white spinner and a caption, centred on
// a clear full-size view.
#pragma once

#include <memory>

#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQBigLoadingView : public UIView {
    OBJC_CLASS(JQBigLoadingView, UIView)
public:
    explicit JQBigLoadingView(CGRect frame);

    // What sizeToFit does for this view (its method-table entry): fits the
    // caption and grows the card for long captions (at least scaled 116
    // high), centred on the view; the view keeps its own size.
    void layoutCard();
    void startAnimating() { activityIndicator_->startAnimating(); }
    void stopAnimating() { activityIndicator_->stopAnimating(); }

    std::shared_ptr<UIView> containerView() const { return containerView_; }
    std::shared_ptr<OVKSNBActivityIndicatorView> activityIndicator() const { return activityIndicator_; }
    std::shared_ptr<UILabel> label() const { return label_; }

private:
    void loadSubViews();
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<OVKSNBActivityIndicatorView> activityIndicator_;
    std::shared_ptr<UILabel> label_;
};
