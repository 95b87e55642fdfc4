#include "UIKit/UIKitInternal.h"

namespace kv::uikit {

std::vector<std::vector<CGPoint>> flattenSubpaths(const CGPath& path) {
    std::vector<std::vector<CGPoint>> subs;
    CGPoint current{}, start{};
    const auto add = [&](CGPoint p) {
        if (subs.empty()) subs.push_back({current});
        subs.back().push_back(p);
    };
    for (const auto& e : path.elements()) {
        switch (e.type) {
        case kCGPathElementMoveToPoint:
            current = start = e.points[0];
            subs.push_back({current});
            break;
        case kCGPathElementAddLineToPoint:
            add(e.points[0]);
            current = e.points[0];
            break;
        case kCGPathElementAddQuadCurveToPoint:
            for (int i = 1; i <= 32; ++i) {
                const double s = i / 32.0, u = 1 - s;
                add(CGPointMake(u * u * current.x + 2 * u * s * e.points[0].x + s * s * e.points[1].x,
                                u * u * current.y + 2 * u * s * e.points[0].y + s * s * e.points[1].y));
            }
            current = e.points[1];
            break;
        case kCGPathElementAddCurveToPoint:
            for (int i = 1; i <= 32; ++i) {
                const double s = i / 32.0, u = 1 - s;
                add(CGPointMake(
                    u * u * u * current.x + 3 * u * u * s * e.points[0].x + 3 * u * s * s * e.points[1].x + s * s * s * e.points[2].x,
                    u * u * u * current.y + 3 * u * u * s * e.points[0].y + 3 * u * s * s * e.points[1].y + s * s * s * e.points[2].y));
            }
            current = e.points[2];
            break;
        case kCGPathElementCloseSubpath:
            add(start);
            current = start;
            break;
        }
    }
    return subs;
}

}  // namespace kv::uikit
