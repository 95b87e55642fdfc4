// The text toast the router delegate shows (-[UIView showToastWithText:]):
// centred on the view for 2 seconds, each call its own toast.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIView.h"

void QVRouterShowToast(const std::shared_ptr<UIView>& view, const std::string& text);
