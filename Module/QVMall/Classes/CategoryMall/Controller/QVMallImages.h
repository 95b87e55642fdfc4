// The mall's pictures ("mall_shop_cart_ic", "mall_jump_arrow_ic",
// "mall_banner_placeholder_ic", "mall_commodity_placeholder_ic"): the style's
// image of that name, else a drawing of it made here, so the badge, the
// arrow and the placeholders always show.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImage.h"

std::shared_ptr<UIImage> QVMallImageNamed(const std::string& name);
