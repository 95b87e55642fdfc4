// Fonts and colours the address screens share.
#pragma once

#include <string>

#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

// A font code ("14_regular") of the app's style, the system font of that
// size when the code names none.
UIFont QVAddressFont(const std::string& fontCode, CGFloat fallbackSize);
UIColor QVAddressColor(const char* hex, CGFloat alpha = 1);
