// Small helpers the popups and inputs share: palette colours and font codes
// with a safe fallback, the hairline view, the top screens, and the log line
// of the UI layer.
#pragma once

#include <memory>
#include <string>

#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIView.h"

namespace jqui {

// The colour of a palette name or colour code; clear when the code names none.
UIColor paletteColor(const std::string& code);
// The font of a font code ("16_regular"); the system font of the code's size
// when the code cannot be read.
UIFont fontWithCode(const std::string& fontCode);
// A fixed RGB colour (0xRRGGBB).
UIColor hexColor(unsigned rgb, CGFloat alpha = 1);
// One pixel in points on the main screen.
CGFloat hairline();
// A new hairline view (UIView_jq_line); the caller sizes it.
std::shared_ptr<UIImageView> lineView();
// The main screen's bounds.
CGRect screenBounds();
// The view of the top visible screen, or nullptr.
std::shared_ptr<UIView> topVisibleView();
// Ends editing on the view of the top-most controller of the key window.
void endEditingOnTopMostController();

}  // namespace jqui
