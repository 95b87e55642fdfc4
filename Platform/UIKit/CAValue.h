// The value of an animated key path, and the arithmetic animations do on it.
#pragma once

#include <variant>

#include "Graphics/CGGeometry.h"
#include "Graphics/CGPath.h"
#include "Graphics/UIColor.h"
#include "UIKit/CATransform3D.h"

// The value of an animated key path: numbers (opacity, radii, single
// components such as "transform.scale" or "position.x"), points, sizes,
// rectangles, 3-D transforms, colours and paths (a shape layer's "path").
using CAValue = std::variant<std::monostate, double, CGPoint, CGSize, CGRect, CATransform3D, CGColor, CGPath>;

// Interpolates between two values of one kind (numbers, points, sizes,
// rectangles, colours component-wise, transforms entry-wise, paths point by
// point when both have the same elements, as two ovals or two rectangles
// do); a pair of different kinds, or of paths made differently, answers
// `to` from t >= 0.5 on.
CAValue CAValueInterpolate(const CAValue& from, const CAValue& to, double t);
// Adds two values of one kind (by-values; transforms concatenate).
CAValue CAValueAdd(const CAValue& a, const CAValue& b);
