// Internal to QVSearch: the pictures of the "QVSearch" resource bundle (the
// field's magnifier and clear button, the history's delete button). A
// picture the bundle does not hold is drawn here, so the controls always
// show.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImage.h"

std::shared_ptr<UIImage> QVSearchImageNamed(const std::string& name);
