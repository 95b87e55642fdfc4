/*
 * Reads and writes parts of a view's frame through free functions. The setters share one path,
 * changeFrame, which copies the frame, lets a lambda alter the copy, writes it back and calls the
 * hook. ceilSizeToFit writes the frame directly and so skips the hook. A colour can also be kept
 * on the view as an associated object.
 */
#include "JQFoundation/UIView+JQFrame.h"

#include <cmath>

#include "UIKit/UIScreen.h"

namespace {

// Only its address is used, as the association's key.
char originalColorKey;

template <class Change>
void changeFrame(UIView& view, Change change) {
    CGRect frame = view.frame();
    change(frame);
    view.setFrame(frame);
    // The frame is read back from the view, so the hook gets what the view now holds.
    changeColorForFrame(view, view.frame());
}

}  // namespace

CGFloat x(const UIView& view) { return view.frame().origin.x; }
void setX(UIView& view, CGFloat x) { changeFrame(view, [&](CGRect& f) { f.origin.x = x; }); }
CGFloat y(const UIView& view) { return view.frame().origin.y; }
void setY(UIView& view, CGFloat y) { changeFrame(view, [&](CGRect& f) { f.origin.y = y; }); }
CGPoint origin(const UIView& view) { return view.frame().origin; }
void setOrigin(UIView& view, CGPoint origin) { changeFrame(view, [&](CGRect& f) { f.origin = origin; }); }
CGFloat width(const UIView& view) { return view.frame().size.width; }
void setWidth(UIView& view, CGFloat width) { changeFrame(view, [&](CGRect& f) { f.size.width = width; }); }
CGFloat height(const UIView& view) { return view.frame().size.height; }
void setHeight(UIView& view, CGFloat height) { changeFrame(view, [&](CGRect& f) { f.size.height = height; }); }
CGSize size(const UIView& view) { return view.frame().size; }
void setSize(UIView& view, CGSize size) { changeFrame(view, [&](CGRect& f) { f.size = size; }); }

CGFloat bottom(const UIView& view) { return CGRectGetMaxY(view.frame()); }
void setBottom(UIView& view, CGFloat bottom) {
    // With height 20, a bottom of 100 gives y = 80.
    changeFrame(view, [&](CGRect& f) { f.origin.y = bottom - f.size.height; });
}
CGFloat tail(const UIView& view) { return CGRectGetMaxX(view.frame()); }
void setTail(UIView& view, CGFloat tail) {
    changeFrame(view, [&](CGRect& f) { f.origin.x = tail - f.size.width; });
}
CGFloat middleX(const UIView& view) { return CGRectGetMidX(view.frame()); }
void setMiddleX(UIView& view, CGFloat middleX) {
    // With width 50, a middleX of 100 gives x = 75.
    changeFrame(view, [&](CGRect& f) { f.origin.x = middleX - f.size.width / 2; });
}
CGFloat middleY(const UIView& view) { return CGRectGetMidY(view.frame()); }
void setMiddleY(UIView& view, CGFloat middleY) {
    changeFrame(view, [&](CGRect& f) { f.origin.y = middleY - f.size.height / 2; });
}

void changeColorForFrame(UIView&, CGRect) {}

void ceilFrameXY(UIView& view) {
    // An origin of (10.2, 5) becomes (11, 5). The hook runs three times in all: once in each
    // setter and once below.
    setX(view, std::ceil(x(view)));
    setY(view, std::ceil(y(view)));
    changeColorForFrame(view, view.frame());
}

bool isProperFrame(const UIView&, CGRect rect) {
    const double scale = std::trunc(UIScreen::mainScreen()->scale());
    // At scale 2, 10.5 is 21 pixels and passes; 10.3 is 20.6 pixels, 0.4 from a whole number, and
    // fails.
    const auto onGrid = [&](CGFloat v) {
        const double pixels = v * scale;
        return std::abs(pixels - std::round(pixels)) <= 0.1;
    };
    return onGrid(rect.origin.x) && onGrid(rect.origin.y);
}

void ceilSizeToFit(UIView& view) {
    view.sizeToFit();
    CGRect frame = view.frame();
    // Narrowing to float first drops tiny excesses: 20.00000001 becomes 20 and stays 20, where a
    // double would be raised to 21.
    frame.size.width = std::ceil(static_cast<float>(frame.size.width));
    frame.size.height = std::ceil(static_cast<float>(frame.size.height));
    view.setFrame(frame);
}

std::optional<UIColor> originalColor(const UIView& view) {
    const std::any value = view.associatedObject(&originalColorKey);
    if (const auto* colour = std::any_cast<UIColor>(&value)) return *colour;
    return std::nullopt;
}

void setOriginalColor(UIView& view, std::optional<UIColor> color) {
    // No colour goes in as an empty std::any, which originalColor reads back as nullopt.
    view.setAssociatedObject(&originalColorKey, color ? std::any(*color) : std::any{});
}
