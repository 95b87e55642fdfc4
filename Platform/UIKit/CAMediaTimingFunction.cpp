/*
 * Turns a fraction of time into progress along a cubic Bézier curve. The named curves go through
 * functionWithControlPoints(), and evaluate() solves the curve's x for its parameter before
 * reading y there.
 */
#include "UIKit/CAMediaTimingFunction.h"

#include <algorithm>

OBJC_REGISTER(CAMediaTimingFunction);

// Clamping x keeps x(s) monotonic, which the search in evaluate() depends on; y stays free, so a
// curve may overshoot its end values.
CAMediaTimingFunction::CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y)
    : c1x_(std::clamp(c1x, 0.f, 1.f)), c1y_(c1y), c2x_(std::clamp(c2x, 0.f, 1.f)), c2y_(c2y) {}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const std::string& name) {
    if (name == kCAMediaTimingFunctionEaseIn) return functionWithControlPoints(0.42f, 0, 1, 1);
    if (name == kCAMediaTimingFunctionEaseOut) return functionWithControlPoints(0, 0, 0.58f, 1);
    if (name == kCAMediaTimingFunctionEaseInEaseOut) return functionWithControlPoints(0.42f, 0, 0.58f, 1);
    if (name == kCAMediaTimingFunctionDefault) return functionWithControlPoints(0.25f, 0.1f, 0.25f, 1);
    // Linear and unknown names both land here; with these points x(s) equals y(s), so progress
    // equals time.
    return functionWithControlPoints(0, 0, 1, 1);
}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(float c1x, float c1y, float c2x,
                                                                                        float c2y) {
    return std::make_shared<CAMediaTimingFunction>(c1x, c1y, c2x, c2y);
}

double CAMediaTimingFunction::evaluate(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    const auto bez = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // x(s) is monotonic for control x in [0, 1]: bisection finds s.
    double lo = 0, hi = 1, s = x;
    // Each pass halves the interval, so 60 passes narrow it to about 2^-60.
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        if (bez(c1x_, c2x_, s) < x) lo = s;
        else hi = s;
    }
    return bez(c1y_, c2y_, s);
}
