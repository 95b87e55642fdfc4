// Style codes on buttons: the code styles the title font and the
// normal-state title colour, and stays on the button.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIButton.h"

// Styles the button by the code, then stores the code ("" clears it).
void setStyleCode(const std::shared_ptr<UIButton>& button, const std::string& styleCode);
// The button's style code, "" when none.
std::string styleCode(const UIButton& button);
