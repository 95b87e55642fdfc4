// The scroll-to-top button of long lists.
#pragma once

#include <memory>

#include "UIKit/UIButton.h"

// +[UIButton jq_scrollToTopButton]: a plain button with the "JQUI" bundle's
// stick images as background, sized to the normal image.
std::shared_ptr<UIButton> UIButton_jq_scrollToTopButton();
