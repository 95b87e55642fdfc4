/*
 * Shared helpers for popups: fonts by code, separator lines, screen bounds, and access to the view
 * of the controller currently on top.
 */
#include "JQUI/Popup/JQPopupSupport.h"

#include <cstdlib>

#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/UIScreen.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "UIKit/UIViewController.h"

namespace jqui {

UIFont fontWithCode(const std::string& fontCode) {
    if (auto font = JQStyleSpec::fontWithFontCode(fontCode)) return *font;
    // For a code with no known font, the leading number is the size: "16_regular" gives 16, while
    // "bold" parses as 0 and falls back to 14.
    const double size = std::strtod(fontCode.c_str(), nullptr);
    return UIFont::systemFontOfSize(size > 0 ? size : 14);
}

std::shared_ptr<UIImageView> lineView() { return UIView_jq_line(); }

CGRect screenBounds() { return UIScreen::mainScreen()->bounds(); }

std::shared_ptr<UIView> topVisibleView() {
    auto controller = JQRouter::instance()->topVisibleViewController();
    // Callers must expect null when no controller is visible.
    return controller ? controller->view() : nullptr;
}

void endEditingOnTopMostController() {
    if (auto controller = lw_topMostController()) controller->view()->endEditing(true);
}

}  // namespace jqui
