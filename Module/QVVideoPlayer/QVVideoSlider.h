// The player's thin progress slider: a 2-point track; while touched the
// passed part turns solid white and the thumb shows, half a second after the
// touch ends both go back to the faint look.
#pragma once

#include "UIKit/UISlider.h"

class QVVideoSlider : public UISlider {
    OBJC_CLASS(QVVideoSlider, UISlider)
public:
    using UISlider::UISlider;
    CGRect trackRectForBounds(CGRect bounds) const override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    // The looks: the faint minimum track and the clear thumb.
    static std::shared_ptr<UIImage> faintTrackImage();
    static std::shared_ptr<UIImage> clearThumbImage();
};
