// Stretchable images: an image with a left cap width and a top cap height
// (whole points). Drawn into a larger rectangle, the caps keep their size,
// the one column after the left cap and the one row after the top cap are
// stretched, and the rest (the right and bottom caps) keeps its size. The
// caps are the platform image's own (stretchableImageWithLeftCapWidth), so
// image views, button backgrounds and drawInRect all draw it stretched.
#pragma once

#include <memory>

#include "Graphics/CGGeometry.h"
#include "UIKit/UIImage.h"

class JQStretchableImage : public UIImage {
    OBJC_CLASS(JQStretchableImage, UIImage)
public:
    // Caps outside the picture are clamped to it; a cap of 0 stretches that
    // axis whole.
    JQStretchableImage(const UIImage& image, long leftCapWidth, long topCapHeight);
};

// -[UIImage stretchableImageWithLeftCapWidth:topCapHeight:] on the upright
// picture; nullptr without pixels.
std::shared_ptr<JQStretchableImage> jq_stretchableImage(const std::shared_ptr<UIImage>& image, long leftCapWidth,
                                                        long topCapHeight);
// Draws the image into rect of the current context: by its caps when it is
// resizable, else simply stretched to the rect.
void jq_drawImageInRect(const std::shared_ptr<UIImage>& image, CGRect rect);
