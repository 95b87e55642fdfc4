/*
 * Builds the dimmed screen with the quantity panel and passes the panel's two buttons on to
 * blocks. initWithNumber leaves both blocks empty, so the creator sets them afterwards; an empty
 * block makes its handler do nothing, and taking the panel down is left to the blocks.
 */
#include "QVCart/QVCartQuantityEditorAlertController.h"

#include <algorithm>
#include <limits>

#include "JQFoundation/JQLayout.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVCartQuantityEditorAlertController);

std::shared_ptr<QVCartQuantityEditorAlertController> QVCartQuantityEditorAlertController::initWithNumber(int64_t number) {
    auto controller = std::make_shared<QVCartQuantityEditorAlertController>();
    controller->number = number;
    const auto& view = controller->view();
    // Set before the panel is placed, because its x comes from these bounds: on a 375-point screen
    // a 275-point panel would start at 50.
    view->setFrame(UIScreen::mainScreen()->bounds());
    view->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
    controller->alertView_ = QVCartQuantityEditorAlertView::initWithNumber(number);
    controller->alertView_->setDelegate(controller);
    const CGFloat width = QVCartQuantityEditorAlertView::viewWidth();
    controller->alertView_->setFrame(CGRectMake((view->bounds().size.width - width) / 2, JQNavigationBarHeight() + 128,
                                                width, QVCartQuantityEditorAlertView::viewHeight()));
    view->addSubview(controller->alertView_);
    controller->alertView_->textField()->becomeFirstResponder();
    return controller;
}

void QVCartQuantityEditorAlertController::didClickCancelBtn() {
    if (cancelBlock) cancelBlock();
}

void QVCartQuantityEditorAlertController::didClickConfirmBtn(int64_t value) {
    // A value of 3000000000 reaches the block as 2147483647.
    if (!confirmBlock) return;
    // A number past the 32-bit range is held to its end, never wrapped into
    // a count of the opposite sign.
    confirmBlock(static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max())));
}
