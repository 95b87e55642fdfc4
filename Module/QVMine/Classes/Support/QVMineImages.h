// The mine tab's pictures ("mine_header_bg", "mine_default_avatar", the
// order, service and coin icons, the arrows and the settings icon): the
// style's image of that name (an image asset of the app), else a drawing of
// it made here, so every row shows its icons and arrows even where the
// bundle holds no artwork. nullptr for a name that is neither.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImage.h"

std::shared_ptr<UIImage> QVMineImageNamed(const std::string& name);
