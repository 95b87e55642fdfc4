// Pacing curves of animations.
#pragma once

#include <memory>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"

// functionWithName() compares names by content, so an equal string from elsewhere works too. The
// linear name has no test of its own there and gets the fallback curve.
inline const char* const kCAMediaTimingFunctionLinear = "linear";
inline const char* const kCAMediaTimingFunctionEaseIn = "easeIn";
inline const char* const kCAMediaTimingFunctionEaseOut = "easeOut";
inline const char* const kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline const char* const kCAMediaTimingFunctionDefault = "default";

// A cubic Bézier pacing curve from (0, 0) to (1, 1).
class CAMediaTimingFunction : public NSObject {
    OBJC_CLASS(CAMediaTimingFunction, NSObject)
public:
    CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y);
    static std::shared_ptr<CAMediaTimingFunction> functionWithName(const std::string& name);
    static std::shared_ptr<CAMediaTimingFunction> functionWithControlPoints(float c1x, float c1y, float c2x, float c2y);
    // Progress (0...1) at the fraction of time t (0...1).
    double evaluate(double t) const;
    // Returns the point as stored: an x passed as 1.5 reads back as 1, while y comes back
    // unclamped.
    CGPoint controlPoint1() const { return {c1x_, c1y_}; }
    CGPoint controlPoint2() const { return {c2x_, c2y_}; }

private:
    // No setter changes these, so holders can share a curve without altering each other's pacing.
    double c1x_, c1y_, c2x_, c2y_;
};
