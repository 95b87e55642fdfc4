// Small helpers the popups share: font codes with a safe fallback, the
// hairline view, the screen's bounds and the top screens.
#pragma once

#include <memory>
#include <string>

#include "Graphics/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIView.h"

namespace jqui {

// The font of a font code ("16_regular"); the system font of the code's size
// when the code cannot be read.
UIFont fontWithCode(const std::string& fontCode);
// A new hairline view (UIView_jq_line); the caller sizes it.
std::shared_ptr<UIImageView> lineView();
// The main screen's bounds.
CGRect screenBounds();
// The view of the top visible screen, or nullptr.
std::shared_ptr<UIView> topVisibleView();
// Ends editing on the view of the top-most controller of the key window.
void endEditingOnTopMostController();

}  // namespace jqui
