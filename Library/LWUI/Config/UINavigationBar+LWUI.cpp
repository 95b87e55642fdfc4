/*
 * Tints a navigation bar through its background image and its first subview, and hides the thin
 * strips inside that subview. Both setters depend on the order of the bar's subviews.
 */
#include "LWUI/Config/UINavigationBar+LWUI.h"

#include "JQFoundation/UIImage+JQColor.h"

std::shared_ptr<UIView> lw_getBackgroundView(const UINavigationBar& bar) {
    const auto& subviews = bar.subviews();
    return subviews.empty() ? nullptr : subviews.front();
}

void lw_setBackgroundColor(UINavigationBar& bar, const UIColor& color) {
    CGFloat red = 0, green = 0, blue = 0, alpha = 0;
    color.getRed(&red, &green, &blue, &alpha);
    // 0.99, not 1: an opaque background image would make the bar opaque and
    // move the content under it.
    const UIColor translucent = UIColor::colorWithRed(red, green, blue, alpha * 0.99);
    bar.setBackgroundImage(UIImage_imageWithColorSize(translucent, CGSizeMake(1, 1)), UIBarMetrics::Default);
    if (auto background = lw_getBackgroundView(bar)) background->setBackgroundColor(color);
}

void lw_hideShadowImage(UINavigationBar& bar, bool hide) {
    auto background = lw_getBackgroundView(bar);
    if (!background) return;
    for (const auto& subview : background->subviews()) {
        // Height alone decides: a strip 0.5 points high is switched, a 44-point subview keeps its
        // state.
        if (subview->frame().size.height <= 1) subview->setHidden(hide);
    }
}
