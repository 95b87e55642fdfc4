// A grey full-page sheet with an image and a line of text, centred a little
// above the middle: what a page shows when it has nothing to show.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQEmptyView : public UIView {
    OBJC_CLASS(JQEmptyView, UIView)
public:
    JQEmptyView() : JQEmptyView(CGRectZero) {}
    explicit JQEmptyView(CGRect frame) : JQEmptyView(frame, nullptr, "") {}
    JQEmptyView(CGRect frame, std::shared_ptr<UIImage> image, const std::string& text);

    // Each setter changes the view only for a different value.
    std::shared_ptr<UIImage> image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image);
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    // Factor applied to the image's own size (1 after creation).
    float scale() const { return scale_; }
    void setScale(float scale);

    std::shared_ptr<UILabel> label() const { return label_; }
    std::shared_ptr<UIView> containerView() const { return containerView_; }
    std::shared_ptr<UIImageView> imageView() const { return imageView_; }

    void layoutSubviews() override;

private:
    void loadSubViews();

    float scale_ = 1;
    std::shared_ptr<UIImage> image_;
    std::string text_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<UIImageView> imageView_;
};
