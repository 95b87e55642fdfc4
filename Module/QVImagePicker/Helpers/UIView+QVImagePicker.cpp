/*
 * Reads and moves a view by copying its frame, changing one coordinate and setting it back, or
 * through its center. UIKit leaves the frame undefined under a transform other than identity, so
 * the edge accessors need an untransformed view.
 */
#include "QVImagePicker/Helpers/UIView+QVImagePicker.h"

CGFloat left(const UIView& view) { return view.frame().origin.x; }
void setLeft(UIView& view, CGFloat x) {
    CGRect frame = view.frame();
    frame.origin.x = x;
    view.setFrame(frame);
}
CGFloat top(const UIView& view) { return view.frame().origin.y; }
void setTop(UIView& view, CGFloat y) {
    CGRect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}
CGFloat right(const UIView& view) { return view.frame().origin.x + view.frame().size.width; }
void setRight(UIView& view, CGFloat right) {
    CGRect frame = view.frame();
    // For a right edge of 100 and a width of 30, x becomes 70.
    frame.origin.x = right - frame.size.width;
    view.setFrame(frame);
}
CGFloat centerX(const UIView& view) { return view.center().x; }
void setCenterX(UIView& view, CGFloat x) { view.setCenter(CGPointMake(x, view.center().y)); }
CGFloat centerY(const UIView& view) { return view.center().y; }
void setCenterY(UIView& view, CGFloat y) { view.setCenter(CGPointMake(view.center().x, y)); }
