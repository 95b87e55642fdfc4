// An image context for the length of a scope: begun on construction, ended
// on destruction, so every return path closes it.
#pragma once

#include <functional>
#include <memory>

#include "Graphics/CGContext.h"
#include "UIKit/UIImage.h"

namespace jqf {

class ImageContext {
public:
    // `scale` 1 makes one pixel a point; pass the screen's scale for device
    // scale. A size without pixels makes no context (false when tested).
    ImageContext(CGSize size, bool opaque, CGFloat scale) {
        UIGraphicsBeginImageContextWithOptions(size, opaque, scale);
        context_ = KVGraphicsGetCurrentImageContext();
    }
    ~ImageContext() { UIGraphicsEndImageContext(); }
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    explicit operator bool() const { return context_ != nullptr; }
    const CGContextRef& context() const { return context_; }
    // What has been drawn so far, at the context's scale.
    std::shared_ptr<UIImage> image() const { return context_ ? UIGraphicsGetImageFromCurrentImageContext() : nullptr; }

private:
    CGContextRef context_;
};

// A picture of `size` points at the screen's scale, drawn by `draw` on a
// clear background; nullptr for a size without pixels. The app's pictures
// drawn in code (icons, placeholders) are made this way.
inline std::shared_ptr<UIImage> drawnImage(CGSize size, const std::function<void(const CGContextRef&)>& draw) {
    ImageContext context(size, false, 0);
    if (!context) return nullptr;
    draw(context.context());
    return context.image();
}

}  // namespace jqf
