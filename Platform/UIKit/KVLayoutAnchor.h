// Attributes of views that constraints relate to (KVLayout::bottom(view)).
#pragma once

#include <memory>

#include "UIKit/KVConstraint.h"
#include "UIKit/UIView.h"

// One attribute of a view (or of its safe area).
struct KVLayoutAnchor {
    UIView* view = nullptr;
    std::weak_ptr<UIView> weakView;
    KVLayoutAttribute attribute = KVLayoutAttribute::Left;
    bool safeArea = false;
};
