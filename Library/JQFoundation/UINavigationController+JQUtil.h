// Taking one screen out of a navigation stack.
#pragma once

#include <memory>

#include "UIKit/UINavigationController.h"

// nullptr does nothing. The top controller is popped with animation; any
// other is dropped from the stack without animation (a controller that is
// not on the stack leaves it as it is).
void popViewController(UINavigationController& navigationController,
                       const std::shared_ptr<UIViewController>& viewController);
