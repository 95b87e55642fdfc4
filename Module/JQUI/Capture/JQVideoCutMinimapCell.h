// One thumbnail of the video cut strip: a picture filling the cell that
// fades in when it arrives (the frames come from the image generator a
// moment after the cell shows).
#pragma once

#include <memory>

#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"

class JQVideoCutMinimapCell : public UICollectionViewCell {
    OBJC_CLASS(JQVideoCutMinimapCell, UICollectionViewCell)
public:
    // The reuse identifier: the class name.
    static constexpr const char* kReuseIdentifier = "JQVideoCutMinimapCell";
    static constexpr double kFadeSeconds = 0.1;

    JQVideoCutMinimapCell() : JQVideoCutMinimapCell(CGRectZero) {}
    explicit JQVideoCutMinimapCell(CGRect frame);

    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImageView> imageView_;
};
