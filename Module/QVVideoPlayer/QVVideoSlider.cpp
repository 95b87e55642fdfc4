/*
 * Swaps a slider's track and thumb images as touches begin and end, building the plain looks from
 * one-pixel white pictures. The base class handles each touch first, and the return to the faint
 * look runs later on the main queue.
 */
#include "QVVideoPlayer/QVVideoSlider.h"

#include "Dispatch/Dispatch.h"
#include "Graphics/CGContext.h"
#include "JQFoundation/JQImageContext.h"
#include "QVVideoPlayer/QVVideoPlayerImages.h"

OBJC_REGISTER(QVVideoSlider);

namespace {

// Alpha alone sets the look of this white point: 1 is solid, 0.1 faint and 0 invisible.
std::shared_ptr<UIImage> dot(CGFloat alpha) {
    return jqf::drawnImage(CGSizeMake(1, 1), [alpha](const CGContextRef& c) {
        CGContextSetRGBFillColor(c, 1, 1, 1, alpha);
        CGContextFillRect(c, CGRectMake(0, 0, 1, 1));
    });
}

}  // namespace

std::shared_ptr<UIImage> QVVideoSlider::faintTrackImage() { return dot(0.1); }

std::shared_ptr<UIImage> QVVideoSlider::clearThumbImage() { return dot(0); }

CGRect QVVideoSlider::trackRectForBounds(CGRect bounds) const {
    CGRect rect = UISlider::trackRectForBounds(bounds);
    rect.size.height = 2;
    return rect;
}

void QVVideoSlider::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UISlider::touchesBegan(touches, event);
    setMinimumTrackImage(dot(1), UIControlStateNormal);
    setThumbImage(QVVideoPlayerImageNamed("img_anniu"), UIControlStateNormal);
}

void QVVideoSlider::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UISlider::touchesEnded(touches, event);
    // The block holds the slider weakly, so a slider destroyed within the half second is not kept
    // alive and the block does nothing.
    std::weak_ptr<QVVideoSlider> weakSelf = self_as<QVVideoSlider>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(0.5 * NSEC_PER_SEC)), dispatch_get_main_queue(),
                   [weakSelf] {
                       auto self = weakSelf.lock();
                       if (!self) return;
                       self->setMinimumTrackImage(faintTrackImage(), UIControlStateNormal);
                       self->setThumbImage(clearThumbImage(), UIControlStateNormal);
                   });
}
