// Adopted by navigation delegates that LWNavigationController makes from a
// class: the delegate learns its navigation controller here.
#pragma once

#include <memory>

#include "UIKit/UIKit.h"

class LWNavigationDelegateInitProtocol {
public:
    virtual ~LWNavigationDelegateInitProtocol() = default;
    virtual void initWithParentViewController(const std::shared_ptr<UINavigationController>& navigationController) = 0;
    // The navigation controller's view has been loaded (gestures go on it).
    virtual void navigationViewDidLoad() {}
};
