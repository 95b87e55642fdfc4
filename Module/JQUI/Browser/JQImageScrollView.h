// One picture at the scroll view's full width (its height following the
// picture's proportions); the view itself is never taller than maxHeight,
// so a long picture scrolls vertically inside it. No scroll indicators.
#pragma once

#include <memory>

#include "Graphics/CGGeometry.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScrollView.h"

class JQImageScrollView : public UIScrollView {
    OBJC_CLASS(JQImageScrollView, UIScrollView)
public:
    JQImageScrollView() : JQImageScrollView(CGRectZero) {}
    explicit JQImageScrollView(CGRect frame);

    const std::shared_ptr<UIImage>& image() const { return image_; }
    // Stores the picture, shows it and sizes both views for it.
    void setImage(const std::shared_ptr<UIImage>& image);
    CGFloat maxHeight() const { return maxHeight_; }
    void setMaxHeight(CGFloat height) { maxHeight_ = height; }
    // Made and added on first access.
    const std::shared_ptr<UIImageView>& imgView();
    void setImgView(std::shared_ptr<UIImageView> view) { imgView_ = std::move(view); }

    void calculateSize();
    // `width` wide and width x ratio high.
    CGSize caculateSizeAccordingToWidth(CGFloat width, CGFloat ratio) const;

private:
    std::shared_ptr<UIImage> image_;
    CGFloat maxHeight_ = CGFLOAT_MAX;
    std::shared_ptr<UIImageView> imgView_;
};
