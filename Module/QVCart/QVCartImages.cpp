/*
 * Finds the cart's pictures by name. QVCartImageNamed asks the resource bundle first and, when
 * that gives nothing, looks in a process-wide cache that drawnImage fills with line drawings on
 * first request. The check boxes and the empty cart have their own drawing code, while the
 * quantity controls share stepper and differ in size and in which signs are dark. A mutex guards
 * the cache and stays locked while a picture is drawn.
 */
#include "QVCart/QVCartImages.h"

#include <functional>
#include <map>
#include <mutex>

#include "Graphics/CGContext.h"
#include "JQFoundation/JQImageContext.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"

namespace {

void red(const CGContextRef& c) { CGContextSetRGBFillColor(c, 207 / 255.0, 45 / 255.0, 38 / 255.0, 1); }
// Sets the stroke colour only, so a filled shape needs its own colour call; w runs from 0 for
// black to 1 for white.
void grey(const CGContextRef& c, CGFloat w) { CGContextSetRGBStrokeColor(c, w, w, w, 1); }

// A stepper background: a rounded outline, with a minus at the left and a
// plus at the right, each dark when it works and light when it does not.
std::shared_ptr<UIImage> stepper(CGSize size, CGFloat side, bool minus, bool plus, bool outline) {
    // side is the width of each button. The 88 by 26 picture with side 30 gets dividers at x 30
    // and 58, leaving 28 points for the number; its minus runs from x 11 to 19 and its plus is
    // centred at x 73.
    return jqf::drawnImage(size, [=](const CGContextRef& c) {
        if (outline) {
            grey(c, 0.85);
            CGContextSetLineWidth(c, 1);
            // The half-point inset keeps the 1-wide stroke, which is centred on its path, wholly
            // inside the picture.
            CGContextStrokeRect(c, CGRectMake(0.5, 0.5, size.width - 1, size.height - 1));
            CGContextMoveToPoint(c, side, 0);
            CGContextAddLineToPoint(c, side, size.height);
            CGContextMoveToPoint(c, size.width - side, 0);
            CGContextAddLineToPoint(c, size.width - side, size.height);
            CGContextStrokePath(c);
        }
        const CGFloat mid = size.height / 2;
        CGContextSetLineWidth(c, 1.5);
        grey(c, minus ? 0.2 : 0.8);
        CGContextMoveToPoint(c, side / 2 - 4, mid);
        CGContextAddLineToPoint(c, side / 2 + 4, mid);
        CGContextStrokePath(c);
        // The minus has to be stroked before this colour change, since a path takes the colour in
        // force when it is stroked.
        grey(c, plus ? 0.2 : 0.8);
        const CGFloat px = size.width - side / 2;
        CGContextMoveToPoint(c, px - 4, mid);
        CGContextAddLineToPoint(c, px + 4, mid);
        CGContextMoveToPoint(c, px, mid - 4);
        CGContextAddLineToPoint(c, px, mid + 4);
        CGContextStrokePath(c);
    });
}

std::shared_ptr<UIImage> drawnImage(const std::string& name) {
    const CGSize check = CGSizeMake(18, 18);
    if (name == "cart_selected")
        return jqf::drawnImage(check, [](const CGContextRef& c) {
            red(c);
            CGContextFillEllipseInRect(c, CGRectMake(0, 0, 18, 18));
            CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
            CGContextSetLineWidth(c, 2);
            CGContextMoveToPoint(c, 4.5, 9);
            CGContextAddLineToPoint(c, 7.5, 12);
            CGContextAddLineToPoint(c, 13.5, 6);
            CGContextStrokePath(c);
        });
    if (name == "cart_deselected" || name == "cart_selection_disable")
        return jqf::drawnImage(check, [disabled = name == "cart_selection_disable"](const CGContextRef& c) {
            // The disabled disc is filled first so that the ring, drawn on the same rectangle,
            // stays visible on top of it.
            if (disabled) {
                CGContextSetRGBFillColor(c, 0.9, 0.9, 0.9, 1);
                CGContextFillEllipseInRect(c, CGRectMake(1, 1, 16, 16));
            }
            grey(c, 0.75);
            CGContextSetLineWidth(c, 1);
            CGContextStrokeEllipseInRect(c, CGRectMake(1, 1, 16, 16));
        });
    if (name == "cart_empty")
        return jqf::drawnImage(CGSizeMake(120, 100), [](const CGContextRef& c) {
            grey(c, 0.7);
            CGContextSetLineWidth(c, 3);
            CGContextMoveToPoint(c, 10, 20);
            CGContextAddLineToPoint(c, 28, 20);
            CGContextAddLineToPoint(c, 40, 70);
            CGContextAddLineToPoint(c, 100, 70);
            CGContextAddLineToPoint(c, 108, 32);
            CGContextAddLineToPoint(c, 32, 32);
            CGContextStrokePath(c);
            CGContextStrokeEllipseInRect(c, CGRectMake(44, 80, 12, 12));
            CGContextStrokeEllipseInRect(c, CGRectMake(86, 80, 12, 12));
        });
    const CGSize line = CGSizeMake(88, 26);
    // This name and the next give the same picture, with both signs light.
    if (name == "cart_quantity_editor_none_bg") return stepper(line, 30, false, false, true);
    if (name == "cart_quantity_editor_no_plus_or_minus_bg") return stepper(line, 30, false, false, true);
    if (name == "cart_quantity_editor_plus_bg") return stepper(line, 30, false, true, true);
    if (name == "cart_quantity_editor_minus_bg") return stepper(line, 30, true, false, true);
    if (name == "cart_quantity_editor_plus_and_minus_bg") return stepper(line, 30, true, true, true);
    const CGSize panel = CGSizeMake(159, 32);
    if (name == "cart_quantity_editor_alert_plus") return stepper(panel, 47, false, true, true);
    if (name == "cart_quantity_editor_alert_plus_minus") return stepper(panel, 47, true, true, true);
    return nullptr;
}

}  // namespace

std::shared_ptr<UIImage> QVCartImageNamed(const std::string& name) {
    if (auto image = UIImage_jq_imageNamed(name, "QVCart")) return image;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<UIImage>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    // An unknown name leaves an empty slot, so drawnImage runs again on the next request and the
    // caller gets nullptr each time.
    auto& slot = cache[name];
    if (!slot) slot = drawnImage(name);
    return slot;
}
