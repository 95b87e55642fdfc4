// Solid-colour images for backgrounds and separator lines.
#pragma once

#include <memory>

#include "Graphics/CGGeometry.h"
#include "Graphics/UIColor.h"
#include "UIKit/UIImage.h"

// +[UIImage imageWithColor:]: a 1 x 1 point image at the screen's scale.
std::shared_ptr<UIImage> UIImage_imageWithColor(const UIColor& color);

// +[UIImage imageWithColor:size:]: an image of `size` points at the screen's
// scale, filled with the colour (not opaque, so translucent colours stay
// translucent). nullptr for a size without pixels.
std::shared_ptr<UIImage> UIImage_imageWithColorSize(const UIColor& color, CGSize size);

// +[UIImage imageWithColor:pixSize:]: the same with the size in pixels, so
// the bitmap has exactly that many pixels whatever the screen's scale.
std::shared_ptr<UIImage> UIImage_imageWithColorPixSize(const UIColor& color, CGSize pixSize);
