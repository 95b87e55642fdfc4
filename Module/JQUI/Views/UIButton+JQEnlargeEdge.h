// Buttons whose touch area reaches beyond their bounds. The four reaches are
// kept on the button under "topNameKey", "rightNameKey", "bottomNameKey" and
// "leftNameKey" as 32-bit floats; the area counts only when all four are set.
// Linking this library replaces the hit test of every button (its
// "hitTest:withEvent:" entry) with UIButton_jq_hitTest.
#pragma once

#include <memory>

#include "UIKit/UIButton.h"

// -[UIButton setEnlargeEdge:]: the same reach on all four sides.
void setEnlargeEdge(UIButton& button, CGFloat size);
// -[UIButton setEnlargeEdgeWithTop:right:bottom:left:]
void setEnlargeEdgeWithTop(UIButton& button, CGFloat top, CGFloat right, CGFloat bottom, CGFloat left);
// -[UIButton setCustomTouchInset:]: top, left, bottom and right become the reaches.
void setCustomTouchInset(UIButton& button, UIEdgeInsets insets);
// -[UIButton customTouchInset]: the reaches as insets; zero when any is missing.
UIEdgeInsets customTouchInset(const UIButton& button);
// -[UIButton enlargedRect]: the bounds grown by the reaches (the bounds when
// any reach is missing).
CGRect enlargedRect(const UIButton& button);
// The button's hit test with its touch area: never a hidden button; the
// platform's own test when the area equals the bounds; otherwise the button
// itself exactly when the point lies in the area.
std::shared_ptr<UIView> UIButton_jq_hitTest(UIButton& button, CGPoint point, UIEvent* event);
