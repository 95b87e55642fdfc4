// The popup that asks the member to switch notifications on: shown when the
// home screen loads while notifications are off, at most once in 15 days
// (the date of the last reminder lives in the standard user defaults under
// "kLastPushRemindAlertedDate"; an authorised answer clears it, so turning
// notifications off later makes the reminder due at once).
//
// The date is stored when the reminder is decided, before the popup is
// shown: a popup that a higher-level popup keeps off the screen still
// counts. "立即开启" opens the app's page of the system settings and closes
// the popup a second later; the close button closes it at once; the dimmed
// area does nothing.
#pragma once

#include <memory>

#include "JQUI/Views/JQButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

// Seconds between two reminders.
inline constexpr double kQVPushRemindInterval = 1296000;
// The popup level of the reminder (alerts are 2000).
inline constexpr double kQVPushRemindAlertLevel = 1500;

class QVOpenPushRemindView : public UIView {
    OBJC_CLASS(QVOpenPushRemindView, UIView)
public:
    explicit QVOpenPushRemindView(CGRect frame = CGRectZero);

    // Shows a reminder over the screen when one is due.
    static void showIfNeededWithIsPushAuthorized(bool authorized);
    // Whether a reminder is due; stores today's date when it is, clears the
    // stored date when notifications are authorised.
    static bool shouldshowOpenPushRemindViewWithIsPushAuthorized(bool authorized);
    // Opens the app's page of the system settings when it can be opened.
    static void routeToSystemPushSet();

    void show();
    void hide();
    void openPush();

    const std::shared_ptr<UIView>& card() const { return card_; }
    const std::shared_ptr<JQButton>& openButton() const { return openButton_; }
    const std::shared_ptr<JQButton>& closeButton() const { return closeButton_; }

private:
    std::shared_ptr<UIView> card_;
    std::shared_ptr<UIImageView> picture_;
    std::shared_ptr<UILabel> title_;
    std::shared_ptr<UILabel> message_;
    std::shared_ptr<JQButton> openButton_;
    std::shared_ptr<JQButton> closeButton_;
};
