// A plain navigation controller; no screen uses it.
#pragma once

#include "UIKit/UIKit.h"

class JQNavigationController : public UINavigationController {
    OBJC_CLASS(JQNavigationController, UINavigationController)
public:
    using UINavigationController::UINavigationController;
};
