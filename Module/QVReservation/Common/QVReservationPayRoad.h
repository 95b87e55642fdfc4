// Internal to QVReservation (the detail and the records screens): the first
// steps from won reservations to paying them, the user notice in a bottom
// popup and the identity-check choice.
#pragma once

#include <functional>
#include <memory>

#include "QVCommon/QVBottomPopupView.h"
#include "UIKit/UIViewController.h"

namespace qvreservation {

// Shows the user notice over the screen's navigation (tapping outside does
// not close it); each agreement hides it and calls `agreed`.
std::shared_ptr<QVBottomPopupView> showUserNotice(UIViewController& screen, std::function<void()> agreed);
// "支付前请做实名认证": the face check or the ID-card photos, through the router.
void showIdentityChoice();

}  // namespace qvreservation
