/*
 * Puts up the two steps before payment: a popup whose agree tap hides it and then calls the
 * caller's block, and an action sheet that routes to one of two identity checks.
 */
#include "QVReservation/Common/QVReservationPayRoad.h"

#include "JQRouter/JQRouter.h"
#include "JQUI/Popup/JQActionSheetAlertView.h"
#include "JQUI/Popup/JQAlertAction.h"
#include "QVReservation/Common/QVReservationAlertView.h"
#include "UIKit/UINavigationController.h"

namespace qvreservation {

std::shared_ptr<QVBottomPopupView> showUserNotice(UIViewController& screen, std::function<void()> agreed) {
    auto sheet = QVReservationAlertView::create();
    auto popup = QVBottomPopupView::initWithView(sheet, false);
    // The navigation controller's view also holds the navigation bar, so the popup lies over it; a
    // screen without one uses its own view.
    auto host = screen.navigationController() ? screen.navigationController()->view() : screen.view();
    host->addSubview(popup);
    popup->show();
    // The sheet keeps the block and the popup is built around the sheet, so a strong pointer here
    // could keep both alive for good.
    std::weak_ptr<QVBottomPopupView> weakPopup = popup;
    sheet->subscribeConfirmTapped([weakPopup, agreed = std::move(agreed)] {
        if (auto p = weakPopup.lock()) p->hide();
        if (agreed) agreed();
    });
    return popup;
}

void showIdentityChoice() {
    auto sheet = JQActionSheetAlertView::actionSheetAlertWithTitleConfirmBtnTitleConfirmBtnTappedBlock(
        "支付前请做实名认证", "关闭", [] {});
    sheet->addActions({
        JQAlertAction::actionWithTitleHandler(
            "人脸识别认证", [](JQAlertAction&) { JQRouter::instance()->pushViewControllerByUrl("zuderezado://faceauth"); }),
        JQAlertAction::actionWithTitleHandler(
            "身份证拍照认证",
            [](JQAlertAction&) { JQRouter::instance()->pushViewControllerByUrl("zuderezado://idcardauth"); }),
    });
    sheet->show();
}

}  // namespace qvreservation
