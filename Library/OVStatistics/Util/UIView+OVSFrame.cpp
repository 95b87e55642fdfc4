#include "OVStatistics/Util/UIView+OVSFrame.h"

#include "UIKit/UIView.h"

namespace {

template <class Change>
void changeFrame(UIView& view, Change change) {
    CGRect frame = view.frame();
    change(frame);
    view.setFrame(frame);
}

}  // namespace

CGFloat ovs_x(const UIView& view) { return view.frame().origin.x; }
void ovs_setX(UIView& view, CGFloat x) { changeFrame(view, [&](CGRect& f) { f.origin.x = x; }); }
CGFloat ovs_y(const UIView& view) { return view.frame().origin.y; }
void ovs_setY(UIView& view, CGFloat y) { changeFrame(view, [&](CGRect& f) { f.origin.y = y; }); }
CGPoint ovs_origin(const UIView& view) { return view.frame().origin; }
void ovs_setOrigin(UIView& view, CGPoint origin) { changeFrame(view, [&](CGRect& f) { f.origin = origin; }); }
CGFloat ovs_width(const UIView& view) { return view.frame().size.width; }
void ovs_setWidth(UIView& view, CGFloat width) { changeFrame(view, [&](CGRect& f) { f.size.width = width; }); }
CGFloat ovs_height(const UIView& view) { return view.frame().size.height; }
void ovs_setHeight(UIView& view, CGFloat height) { changeFrame(view, [&](CGRect& f) { f.size.height = height; }); }
CGSize ovs_size(const UIView& view) { return view.frame().size; }
void ovs_setSize(UIView& view, CGSize size) { changeFrame(view, [&](CGRect& f) { f.size = size; }); }
CGFloat ovs_bottom(const UIView& view) { return view.frame().origin.y + view.frame().size.height; }
void ovs_setBottom(UIView& view, CGFloat bottom) {
    changeFrame(view, [&](CGRect& f) { f.origin.y = bottom - f.size.height; });
}
CGFloat ovs_tail(const UIView& view) { return view.frame().origin.x + view.frame().size.width; }
void ovs_setTail(UIView& view, CGFloat tail) { changeFrame(view, [&](CGRect& f) { f.origin.x = tail - f.size.width; }); }
CGFloat ovs_middleX(const UIView& view) { return view.frame().origin.x + view.frame().size.width / 2; }
void ovs_setMiddleX(UIView& view, CGFloat middleX) {
    changeFrame(view, [&](CGRect& f) { f.origin.x = middleX - f.size.width / 2; });
}
CGFloat ovs_middleY(const UIView& view) { return view.frame().origin.y + view.frame().size.height / 2; }
void ovs_setMiddleY(UIView& view, CGFloat middleY) {
    changeFrame(view, [&](CGRect& f) { f.origin.y = middleY - f.size.height / 2; });
}
