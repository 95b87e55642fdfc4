// Button helpers of the foundation library: the icon on the right of the
// title, and one extra object carried by the button.
#pragma once

#include "Runtime/Runtime.h"
#include "UIKit/UIButton.h"

// Sizes the button to fit, widens it by `spacing`, then moves the
// normal-state image to the right end and the title to its left: image
// insets (0, W - I, 0, 0), title insets (0, -2 I - spacing, 0, 0) with W the
// new width and I the image's width.
void resizeToFitRightIcon(UIButton& button, CGFloat spacing);

// Any object the button carries (retained); nullptr when none.
id jqExtra(const UIButton& button);
void setJqExtra(UIButton& button, id extra);
