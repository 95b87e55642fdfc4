// Stretchable images: an image with a left cap width and a top cap height
// (whole points). Drawn into a larger rectangle, the caps keep their size,
// the one column after the left cap and the one row after the top cap are
// stretched, and the rest (the right and bottom caps) keeps its size, as
// the platform's stretchable images do.
#pragma once

#include <memory>

#include "CGGeometry.h"
#include "UIImage.h"

class JQStretchableImage : public UIImage {
    OBJC_CLASS(JQStretchableImage, UIImage)
public:
    JQStretchableImage(const UIImage& image, long leftCapWidth, long topCapHeight);

    long leftCapWidth() const { return leftCapWidth_; }
    long topCapHeight() const { return topCapHeight_; }

private:
    long leftCapWidth_;
    long topCapHeight_;
};

// -[UIImage stretchableImageWithLeftCapWidth:topCapHeight:]: the picture
// (upright) with the caps; caps outside the image are clamped to it.
std::shared_ptr<JQStretchableImage> jq_stretchableImage(const std::shared_ptr<UIImage>& image, long leftCapWidth,
                                                        long topCapHeight);
// Draws the image into rect of the current context: stretched by its caps
// when it is a stretchable image (a cap of 0 stretches the whole width or
// height), else simply stretched to the rect.
void jq_drawImageInRect(const std::shared_ptr<UIImage>& image, CGRect rect);
