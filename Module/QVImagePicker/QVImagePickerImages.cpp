/*
 * Draws the picker's icons in code, by name, and keeps each finished image for the life of the
 * process. The public function looks in a locked map first and runs the matching drawing routine
 * only on a miss. Each routine works in a small canvas of fixed size, in points, and most outlines
 * go through one shared stroke helper.
 */
#include "QVImagePicker/QVImagePickerImages.h"

#include <cmath>
#include <map>
#include <mutex>

#include "Graphics/CGContext.h"
#include "JQFoundation/JQImageContext.h"
#include "QVImagePicker/Helpers/UIColor+QVImagePicker.h"

namespace {

// Strokes whatever path the caller has built and uses it up, so each shape needs a new path before
// the next call.
void stroke(const CGContextRef& c, const UIColor& colour, CGFloat width) {
    CGContextSetStrokeColorWithColor(c, colour.CGColor());
    CGContextSetLineWidth(c, width);
    CGContextStrokePath(c);
}

// A check mark in a circle: grey ring on a dark veil, or filled red.
std::shared_ptr<UIImage> check(bool selected) {
    return jqf::drawnImage(CGSizeMake(25, 25), [selected](const CGContextRef& c) {
        // The 1.5 stroke is centred on this edge, so it reaches from 0.75 to 24.25 and is not
        // clipped by the 25-point canvas.
        const CGRect ring = CGRectMake(1.5, 1.5, 22, 22);
        CGContextSetFillColorWithColor(
            c, (selected ? zq_hexStringToColor("CF2D26") : UIColor::colorWithWhite(0, 0.25)).CGColor());
        CGContextFillEllipseInRect(c, ring);
        // Filling leaves no path behind, so the circle is added again for its outline.
        CGContextAddEllipseInRect(c, ring);
        stroke(c, UIColor::whiteColor(), 1.5);
        if (!selected) return;
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, 7, 12.5);
        CGContextAddLineToPoint(c, 11, 16.5);
        CGContextAddLineToPoint(c, 18, 9);
        stroke(c, UIColor::whiteColor(), 2);
    });
}

// Maps a name to its drawing and gives nullptr for one it does not know, which imageWithName then
// passes on to its caller.
std::shared_ptr<UIImage> draw(const std::string& name) {
    if (name == "nav_back_ic") {
        return jqf::drawnImage(CGSizeMake(24, 24), [](const CGContextRef& c) {
            CGContextBeginPath(c);
            CGContextMoveToPoint(c, 15, 4);
            CGContextAddLineToPoint(c, 7, 12);
            CGContextAddLineToPoint(c, 15, 20);
            stroke(c, UIColor::colorWithWhite(0.15, 1), 2);
        });
    }
    if (name == "assets_placeholder_picture") {
        return jqf::drawnImage(CGSizeMake(60, 60), [](const CGContextRef& c) {
            CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0.93, 1).CGColor());
            CGContextFillRect(c, CGRectMake(0, 0, 60, 60));
            CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0.75, 1).CGColor());
            CGContextFillEllipseInRect(c, CGRectMake(14, 14, 10, 10));
            CGContextBeginPath(c);
            CGContextMoveToPoint(c, 10, 46);
            CGContextAddLineToPoint(c, 26, 30);
            CGContextAddLineToPoint(c, 36, 40);
            CGContextAddLineToPoint(c, 42, 34);
            CGContextAddLineToPoint(c, 50, 46);
            // Joins (50, 46) back to (10, 46), the flat base under the two peaks.
            CGContextClosePath(c);
            CGContextFillPath(c);
        });
    }
    if (name == "photo_check_default") return check(false);
    if (name == "photo_check_selected") return check(true);
    if (name == "photo_full_image_unselected" || name == "photo_full_image_selected") {
        const bool selected = name == "photo_full_image_selected";
        return jqf::drawnImage(CGSizeMake(16, 16), [selected](const CGContextRef& c) {
            CGContextAddEllipseInRect(c, CGRectMake(1, 1, 14, 14));
            stroke(c, UIColor::lightGrayColor(), 1);
            if (!selected) return;
            CGContextSetFillColorWithColor(c, zq_hexStringToColor("1FB823").CGColor());
            // The dot spans 4 to 12 and the ring's inner edge lies at 1.5, which leaves a
            // 2.5-point gap around it.
            CGContextFillEllipseInRect(c, CGRectMake(4, 4, 8, 8));
        });
    }
    if (name == "image_unAuthorized") {
        return jqf::drawnImage(CGSizeMake(130, 130), [](const CGContextRef& c) {
            CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0.9, 1).CGColor());
            CGContextFillEllipseInRect(c, CGRectMake(5, 5, 120, 120));
            CGContextAddRect(c, CGRectMake(35, 45, 60, 45));
            stroke(c, UIColor::colorWithWhite(0.55, 1), 4);
            // The slash is a path of its own, stroked last so that it lies over the frame.
            CGContextBeginPath(c);
            CGContextMoveToPoint(c, 30, 100);
            CGContextAddLineToPoint(c, 100, 30);
            stroke(c, zq_hexStringToColor("CF2D26"), 5);
        });
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<UIImage> QVImagePickerDrawnImage(const std::string& name) {
    static std::mutex mutex;
    static auto* drawn = new std::map<std::string, std::shared_ptr<UIImage>>;
    // Held while drawing too, so two threads asking for the same name cannot both draw it. The
    // drawing code must therefore not call back into this function.
    std::lock_guard lock(mutex);
    auto found = drawn->find(name);
    if (found != drawn->end()) return found->second;
    auto image = draw(name);
    // Unknown names are not stored, so they cannot grow the map; each such request simply runs
    // through the name checks again.
    if (image) (*drawn)[name] = image;
    return image;
}
