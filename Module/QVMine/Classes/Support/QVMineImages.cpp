/*
 * Supplies the mine tab's pictures by name, taking one from JQStyleSpec where it has it and
 * drawing it in code otherwise. QVMineImageNamed is the entry point; drawnImage maps a name to a
 * size and a drawing, with chevron and icon setting up the shared styles and line and rgb doing
 * strokes and colours. Drawn results live in one map for the whole process, guarded by a mutex, so
 * a name is drawn at most once.
 */
#include "QVMine/Classes/Support/QVMineImages.h"

#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "Graphics/CGContext.h"
#include "Graphics/CGGradient.h"
#include "JQFoundation/JQImageContext.h"
#include "JQStyle/JQStyleSpec.h"

namespace {

using Draw = std::function<void(const CGContextRef&)>;

// Takes components from 0 to 255 and sets an opaque colour. Fill and stroke colours are separate
// in the context, so setting one leaves the other as it was.
void rgb(const CGContextRef& c, double r, double g, double b, bool stroke = false) {
    if (stroke) CGContextSetRGBStrokeColor(c, r / 255, g / 255, b / 255, 1);
    else CGContextSetRGBFillColor(c, r / 255, g / 255, b / 255, 1);
}

// Strokes one open run through the points with the current colour, width and cap. A closed outline
// therefore has to repeat its first point at the end.
void line(const CGContextRef& c, std::initializer_list<CGPoint> points) {
    bool first = true;
    for (CGPoint p : points) {
        if (first) CGContextMoveToPoint(c, p.x, p.y);
        else CGContextAddLineToPoint(c, p.x, p.y);
        first = false;
    }
    // Stroking also clears the context's path, so the next call starts afresh and is not joined to
    // this one.
    CGContextStrokePath(c);
}

// A chevron pointing right inside the size, in the given colour.
std::shared_ptr<UIImage> chevron(CGSize s, double r, double g, double b, CGFloat width) {
    return jqf::drawnImage(s, [=](const CGContextRef& c) {
        rgb(c, r, g, b, true);
        CGContextSetLineWidth(c, width);
        CGContextSetLineCap(c, kCGLineCapRound);
        // A narrow picture is all chevron; a square one keeps a margin.
        const CGFloat w = s.width, h = s.height, inset = width / 2 + 0.5;
        // For 3.5 by 7 points and a line of 1, the inset is 1, so x runs from 1 to 2.5 and y from
        // 1 to 6; the inset leaves room for the round caps. For 8 by 8, x runs from 3.04 to 4.96
        // and y from 2 to 6, and the inset is not used.
        const bool narrow = w < h;
        const CGFloat x0 = narrow ? inset : w * 0.38, x1 = narrow ? w - inset : w * 0.62;
        const CGFloat y0 = narrow ? inset : h * 0.25, y1 = narrow ? h - inset : h * 0.75;
        line(c, {CGPointMake(x0, y0), CGPointMake(x1, h / 2), CGPointMake(x0, y1)});
    });
}

// A 24-point outline icon in the order row's dark grey.
std::shared_ptr<UIImage> icon(const Draw& glyph) {
    // Colour, width and cap are set before the glyph runs, so a glyph gives only its geometry.
    // glyph is captured by reference, which relies on jqf::drawnImage running the block before it
    // returns.
    return jqf::drawnImage(CGSizeMake(24, 24), [&](const CGContextRef& c) {
        rgb(c, 51, 51, 51, true);
        CGContextSetLineWidth(c, 1.5);
        CGContextSetLineCap(c, kCGLineCapRound);
        glyph(c);
    });
}

// Matches names exactly and returns null for one it does not know. Some of these names are written
// out in the row models too, such as "mine_user_coin_ic", so a rename has to be made on both
// sides. The drawings count y downward from the top left corner.
std::shared_ptr<UIImage> drawnImage(const std::string& name) {
    if (name == "mine_header_bg")
        return jqf::drawnImage(CGSizeMake(375, 200), [](const CGContextRef& c) {
            const CGGradient gradient = CGGradientCreateWithColors(
                {UIColor::colorWithRed(1.0, 0.95, 0.86, 1).CGColor(), UIColor::colorWithRed(0.96, 0.96, 0.97, 1).CGColor()});
            // The gradient runs over the full height of 200, so no strip is left uncovered even
            // though options 0 paints nothing past its ends.
            CGContextDrawLinearGradient(c, gradient, CGPointMake(0, 0), CGPointMake(0, 200), 0);
            CGContextSetRGBFillColor(c, 1, 0.87, 0.68, 0.35);
            // Both circles are partly outside the picture and are cut at its edge: this one spans
            // x 250 to 450 and y -60 to 140 on a ground 375 wide.
            CGContextFillEllipseInRect(c, CGRectMake(250, -60, 200, 200));
            CGContextFillEllipseInRect(c, CGRectMake(-40, 120, 120, 120));
        });
    if (name == "mine_default_avatar")
        return jqf::drawnImage(CGSizeMake(51, 51), [](const CGContextRef& c) {
            rgb(c, 230, 226, 218);
            CGContextFillEllipseInRect(c, CGRectMake(0, 0, 51, 51));
            rgb(c, 255, 255, 255);
            CGContextFillEllipseInRect(c, CGRectMake(17, 9, 17, 17));
            // The ellipse ends at y 59, below the picture's 51 points, so only its upper part
            // shows, as shoulders under the head.
            CGContextFillEllipseInRect(c, CGRectMake(8, 29, 35, 30));
        });
    if (name == "mine_setting_ic")
        return jqf::drawnImage(CGSizeMake(27, 27), [](const CGContextRef& c) {
            rgb(c, 51, 51, 51, true);
            CGContextSetLineWidth(c, 1.6);
            CGContextSetLineCap(c, kCGLineCapRound);
            for (int i = 0; i < 8; ++i) {
                // Eight spokes, 45 degrees apart around (13.5, 13.5). Each starts on the outline
                // circle of radius 7.5 drawn below and ends at radius 10.5; the first goes from
                // (21, 13.5) to (24, 13.5).
                const double a = i * M_PI / 4;
                line(c, {CGPointMake(13.5 + 7.5 * std::cos(a), 13.5 + 7.5 * std::sin(a)),
                         CGPointMake(13.5 + 10.5 * std::cos(a), 13.5 + 10.5 * std::sin(a))});
            }
            CGContextStrokeEllipseInRect(c, CGRectMake(6, 6, 15, 15));
            CGContextStrokeEllipseInRect(c, CGRectMake(10.5, 10.5, 6, 6));
        });
    if (name == "mine_red_arrow_ic") return chevron(CGSizeMake(8, 8), 207, 45, 38, 1.2);
    if (name == "mine_right_arrow_yellow_ic") return chevron(CGSizeMake(16, 16), 193, 158, 90, 1.4);
    if (name == "mine_user_coin_item_right_arrow") return chevron(CGSizeMake(3.5, 7), 153, 153, 153, 1);
    if (name == "mine_wait_pay_ic")
        return icon([](const CGContextRef& c) {
            CGContextStrokeRect(c, CGRectMake(3, 6, 18, 13));
            line(c, {CGPointMake(3, 10), CGPointMake(21, 10)});
            line(c, {CGPointMake(14, 15), CGPointMake(18, 15)});
        });
    if (name == "mine_wait_pick_up_ic")
        return icon([](const CGContextRef& c) {
            line(c, {CGPointMake(12, 3), CGPointMake(21, 7.5), CGPointMake(21, 17), CGPointMake(12, 21.5),
                     CGPointMake(3, 17), CGPointMake(3, 7.5), CGPointMake(12, 3)});
            // These edges share the point (12, 12) with the vertical one below, which turns the
            // hexagon into a box seen from a corner.
            line(c, {CGPointMake(3, 7.5), CGPointMake(12, 12), CGPointMake(21, 7.5)});
            line(c, {CGPointMake(12, 12), CGPointMake(12, 21.5)});
        });
    if (name == "mine_wait_arrive_ic")
        return icon([](const CGContextRef& c) {
            CGContextStrokeRect(c, CGRectMake(2, 6, 12, 10));
            line(c, {CGPointMake(14, 9), CGPointMake(19, 9), CGPointMake(22, 13), CGPointMake(22, 16), CGPointMake(14, 16)});
            // The wheels have their top at y 16, the lower edge of both the body (6 + 10) and the
            // cab.
            CGContextStrokeEllipseInRect(c, CGRectMake(4, 16, 4, 4));
            CGContextStrokeEllipseInRect(c, CGRectMake(16, 16, 4, 4));
        });
    if (name == "mine_wait_comment_ic")
        return icon([](const CGContextRef& c) {
            // The points (11, 17), (6, 21) and (6, 17) form the speech bubble's tail; the rest is
            // its frame.
            line(c, {CGPointMake(3, 4), CGPointMake(21, 4), CGPointMake(21, 17), CGPointMake(11, 17), CGPointMake(6, 21),
                     CGPointMake(6, 17), CGPointMake(3, 17), CGPointMake(3, 4)});
            line(c, {CGPointMake(7, 9), CGPointMake(17, 9)});
            line(c, {CGPointMake(7, 13), CGPointMake(13, 13)});
        });
    // Two names share this drawing, but the cache is keyed by name, so each gets its own image.
    if (name == "mine_all_order_ic" || name == "mine_reservation_list_ic")
        return icon([](const CGContextRef& c) {
            CGContextStrokeRect(c, CGRectMake(4, 3, 16, 18));
            line(c, {CGPointMake(8, 8), CGPointMake(16, 8)});
            line(c, {CGPointMake(8, 12), CGPointMake(16, 12)});
            line(c, {CGPointMake(8, 16), CGPointMake(13, 16)});
        });
    if (name == "mine_online_service_ic")
        return icon([](const CGContextRef& c) {
            // From pi to 0 with clockwise false the angle grows through 3 pi / 2, which is the top
            // when y points down. The arc thus passes (12, 5) and ends at (4, 13) and (20, 13), on
            // the upper edges of the two earpieces.
            CGContextAddArc(c, 12, 13, 8, M_PI, 0, false);
            CGContextStrokePath(c);
            CGContextStrokeRect(c, CGRectMake(3, 13, 3, 6));
            CGContextStrokeRect(c, CGRectMake(18, 13, 3, 6));
            line(c, {CGPointMake(19.5, 19), CGPointMake(19.5, 21), CGPointMake(13, 21)});
        });
    if (name == "mine_user_coin_ic")
        return jqf::drawnImage(CGSizeMake(36, 36), [](const CGContextRef& c) {
            rgb(c, 240, 196, 92);
            CGContextFillEllipseInRect(c, CGRectMake(2, 2, 32, 32));
            rgb(c, 201, 150, 52, true);
            CGContextSetLineWidth(c, 2);
            CGContextStrokeEllipseInRect(c, CGRectMake(8, 8, 20, 20));
            // Three arms meet at (18, 18), which one unbroken run cannot draw without going back
            // over itself, so the stem is a second stroke.
            line(c, {CGPointMake(14, 14), CGPointMake(18, 18), CGPointMake(22, 14)});
            line(c, {CGPointMake(18, 18), CGPointMake(18, 24)});
        });
    if (name == "mine_user_energy_ic")
        return jqf::drawnImage(CGSizeMake(36, 36), [](const CGContextRef& c) {
            rgb(c, 255, 236, 214);
            CGContextFillEllipseInRect(c, CGRectMake(2, 2, 32, 32));
            rgb(c, 240, 120, 60);
            // The bolt is filled, so its path is built by hand instead of with line(), which
            // strokes. Closing the path joins (19, 15) back to (20, 6).
            CGContextMoveToPoint(c, 20, 6);
            CGContextAddLineToPoint(c, 11, 20);
            CGContextAddLineToPoint(c, 17, 20);
            CGContextAddLineToPoint(c, 15, 30);
            CGContextAddLineToPoint(c, 25, 15);
            CGContextAddLineToPoint(c, 19, 15);
            CGContextClosePath(c);
            CGContextFillPath(c);
        });
    return nullptr;
}

}  // namespace

std::shared_ptr<UIImage> QVMineImageNamed(const std::string& name) {
    // An empty name, as authorizedArrowImageName gives for a verified user, means no picture.
    if (name.empty()) return nullptr;
    // Asked before the cache at each call, so a picture that JQStyleSpec gains later takes the
    // place of a drawn one.
    if (auto image = JQStyleSpec::getImageWithName(name)) return image;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<UIImage>> cache;
    // Held while drawing as well, so two threads asking for one name do not both draw it. The
    // mutex is not recursive, so drawnImage must not call back into this function.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(name);
    // A null result is stored too, so an unknown name goes through the comparisons only once.
    // Callers asking for the same name share one image object.
    if (it == cache.end()) it = cache.emplace(name, drawnImage(name)).first;
    return it->second;
}
