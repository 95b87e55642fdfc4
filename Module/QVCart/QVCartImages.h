// The pictures of the "QVCart" resource bundle: the check boxes, the empty
// cart and the quantity steppers. A picture the bundle does not hold is
// drawn here, so the controls always show their state.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImage.h"

std::shared_ptr<UIImage> QVCartImageNamed(const std::string& name);
