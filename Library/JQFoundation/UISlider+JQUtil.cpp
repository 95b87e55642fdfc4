#include "JQFoundation/UISlider+JQUtil.h"

CGRect thumbFrame(const UISlider& slider) {
    const CGRect bounds = slider.bounds();
    const auto image = slider.currentThumbImage();
    const CGSize thumb = image ? image->size() : CGSizeZero;
    const double range = static_cast<double>(slider.maximumValue()) - slider.minimumValue();
    // An empty range has no fraction: the thumb's centre stays at the start
    // rather than at an undefined place.
    const double fraction = range != 0 ? (static_cast<double>(slider.value()) - slider.minimumValue()) / range : 0;
    return CGRectMake(bounds.size.width * fraction - thumb.width / 2, bounds.size.height / 2 - thumb.height / 2,
                      thumb.width, thumb.height);
}
