// A smaller dark card with a picture, a caption and a row of animated dots.
#pragma once

#include <memory>

#include "JQUI/Views/JQAnimatedImageView.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQDotBigLoadingView : public UIView {
    OBJC_CLASS(JQDotBigLoadingView, UIView)
public:
    explicit JQDotBigLoadingView(CGRect frame);
    ~JQDotBigLoadingView() override;

    // What sizeToFit does for this view (its method-table entry): fits the
    // caption, puts the dots under it and sizes the card (at least scaled 84
    // high), centred on the view; the view keeps its own size.
    void layoutCard();
    void startAnimating();
    void stopAnimating();

    std::shared_ptr<UIView> containerView() const { return containerView_; }
    std::shared_ptr<UIImageView> loading() const { return loading_; }
    std::shared_ptr<UILabel> label() const { return label_; }
    std::shared_ptr<JQAnimatedImageView> dotImgeView() const { return dotImgeView_; }

private:
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<UIImageView> loading_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<JQAnimatedImageView> dotImgeView_;
};
