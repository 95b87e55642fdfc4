// A dimming overlay with a 180 x 190 card that plays the "system_busy"
// animation over a caption: shown while the server asks clients to queue.
#pragma once

#include <memory>

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQQueuingLoadingView : public UIView {
    OBJC_CLASS(JQQueuingLoadingView, UIView)
public:
    explicit JQQueuingLoadingView(CGRect frame);

    std::shared_ptr<UIView> containerView() const { return containerView_; }
    std::shared_ptr<UIImageView> loadingView() const { return loadingView_; }
    std::shared_ptr<UILabel> label() const { return label_; }

private:
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<UIImageView> loadingView_;
    std::shared_ptr<UILabel> label_;
};
