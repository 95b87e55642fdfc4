// Tab icons: the main bundle's image of that name (the bundle carries the
// template's icons, drawn by the bundle-image tool). A name the bundle lacks
// is drawn as a simple stand-in (a rounded outline, filled when selected) of
// the icon's 28-point size.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIKit.h"

std::shared_ptr<UIImage> QVTabBarIconNamed(const std::string& name, bool selected);
// The bubble's arrow ("home_unios"): the styled image, else a drawn triangle.
std::shared_ptr<UIImage> QVTabBarArrowImage();
