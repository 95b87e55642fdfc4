#include "UIView+LWFrame.h"

#include <cmath>

#include "UIScreen.h"

namespace {

template <class Change>
void changeFrame(UIView& view, Change change) {
    CGRect frame = view.frame();
    change(frame);
    view.setFrame(frame);
}

}  // namespace

CGFloat lw_x(const UIView& view) { return view.frame().origin.x; }
void lw_setX(UIView& view, CGFloat x) { changeFrame(view, [&](CGRect& f) { f.origin.x = x; }); }
CGFloat lw_y(const UIView& view) { return view.frame().origin.y; }
void lw_setY(UIView& view, CGFloat y) { changeFrame(view, [&](CGRect& f) { f.origin.y = y; }); }
CGPoint lw_origin(const UIView& view) { return view.frame().origin; }
void lw_setOrigin(UIView& view, CGPoint origin) { changeFrame(view, [&](CGRect& f) { f.origin = origin; }); }
CGFloat lw_width(const UIView& view) { return view.frame().size.width; }
void lw_setWidth(UIView& view, CGFloat width) { changeFrame(view, [&](CGRect& f) { f.size.width = width; }); }
CGFloat lw_height(const UIView& view) { return view.frame().size.height; }
void lw_setHeight(UIView& view, CGFloat height) { changeFrame(view, [&](CGRect& f) { f.size.height = height; }); }
CGSize lw_size(const UIView& view) { return view.frame().size; }
void lw_setSize(UIView& view, CGSize size) { changeFrame(view, [&](CGRect& f) { f.size = size; }); }
CGFloat lw_bottom(const UIView& view) { return CGRectGetMaxY(view.frame()); }
void lw_setBottom(UIView& view, CGFloat bottom) {
    changeFrame(view, [&](CGRect& f) { f.origin.y = bottom - f.size.height; });
}
CGFloat lw_tail(const UIView& view) { return CGRectGetMaxX(view.frame()); }
void lw_setTail(UIView& view, CGFloat tail) {
    changeFrame(view, [&](CGRect& f) { f.origin.x = tail - f.size.width; });
}
CGFloat lw_middleX(const UIView& view) { return CGRectGetMidX(view.frame()); }
void lw_setMiddleX(UIView& view, CGFloat middleX) {
    changeFrame(view, [&](CGRect& f) { f.origin.x = middleX - f.size.width / 2; });
}
CGFloat lw_middleY(const UIView& view) { return CGRectGetMidY(view.frame()); }
void lw_setMiddleY(UIView& view, CGFloat middleY) {
    changeFrame(view, [&](CGRect& f) { f.origin.y = middleY - f.size.height / 2; });
}

void lw_ceilFrameXY(UIView& view) {
    lw_setX(view, std::ceil(lw_x(view)));
    lw_setY(view, std::ceil(lw_y(view)));
}

bool lw_isProperFrame(CGRect rect) {
    const auto scale = static_cast<CGFloat>(static_cast<long>(UIScreen::mainScreen()->scale()));
    const auto onGrid = [&](CGFloat v) {
        const CGFloat pixels = v * scale;
        return std::abs(pixels - std::round(pixels)) <= 0.1;
    };
    return onGrid(rect.origin.x) && onGrid(rect.origin.y);
}
