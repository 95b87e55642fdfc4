// One constraint of the constraint layout (KVLayout.h): a relation between
// an attribute of a view and an attribute of another view or a constant.
#pragma once

#include <memory>

#include "UIKit/UIView.h"

enum class KVLayoutAttribute { Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY };
enum class KVLayoutRelation { Equal, LessThanOrEqual, GreaterThanOrEqual };

struct KVConstraint {
    KVLayoutAttribute firstAttribute = KVLayoutAttribute::Left;
    KVLayoutRelation relation = KVLayoutRelation::Equal;
    // No second item: a constant (sizes). superviewSecond: the first item's
    // superview at the time of solving.
    bool hasSecond = false;
    bool superviewSecond = false;
    UIView* second = nullptr;
    std::weak_ptr<UIView> weakSecond;  // when the view had an owner at the time
    KVLayoutAttribute secondAttribute = KVLayoutAttribute::Left;
    bool secondSafeArea = false;
    CGFloat multiplier = 1;
    CGFloat constant = 0;
    UILayoutPriority priority = UILayoutPriorityRequired;
};
