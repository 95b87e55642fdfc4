/*
 * Supplies the slide distance and page shadow shared by both pop animations.
 */
#include "LWRouter/LWNavigationPageSlide.h"

CGFloat LWNavigationSlideWidth() { return UIScreen::mainScreen()->bounds().size.width; }

void LWNavigationApplyPageShadow(const std::shared_ptr<UIView>& view) {
    if (!view) return;
    const auto& layer = view->layer();
    layer->setShadowOpacity(0.3f);
    layer->setCornerRadius(4);
    layer->setShadowOffset(CGSizeZero);
    layer->setShadowRadius(4);
    // Taken from the bounds at this moment, so a resized view needs another call.
    layer->setShadowPath(CGPathCreateWithRect(view->bounds(), nullptr));
}
