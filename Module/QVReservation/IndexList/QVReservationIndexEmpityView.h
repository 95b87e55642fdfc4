// The countdown to the next session, shown in the entrance's empty row:
// the picture, "本场申购已结束", a line of text and hours, minutes and
// seconds until 09:00 of the brand's day on the corrected server clock.
//
// The first tick at 30 minutes or less after each start posts
// "KReservationUpdateNotifation" 15 seconds later, and the count reaching 0
// posts it again, so the list screens reload as the session opens.
//
// The countdown runs only while the panel is in a window: a screen that goes
// away (popped, or its row scrolled off and kept for reuse) stops the timer,
// so a panel nobody sees never posts reloads.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "QVCommon/OVJQRACTimer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

inline const std::string kReservationUpdateNotification = "KReservationUpdateNotifation";

class QVReservationIndexEmpityView : public UIView {
    OBJC_CLASS(QVReservationIndexEmpityView, UIView)
public:
    QVReservationIndexEmpityView();
    ~QVReservationIndexEmpityView() override;

    void configUrl(const std::optional<std::string>& url, const std::optional<std::string>& content);
    // Restarts the countdown from the corrected current time.
    void countDown();
    void stopTimer();
    // Stops and forgets the countdown (the row shows its plain state).
    void stop() {
        wanted_ = false;
        stopTimer();
    }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<UILabel>& hourLabel() const { return hourLabel_; }
    const std::shared_ptr<UILabel>& minuteLabel() const { return minuteLabel_; }
    const std::shared_ptr<UILabel>& secondLabel() const { return secondLabel_; }
    const std::optional<std::string>& pictureURL() const { return pictureURL_; }
    bool isCounting() const { return timer_ != nullptr && !finished_; }

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    void startTimer();
    bool tick();

    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> titleLabel_, contentLabel_, hourLabel_, minuteLabel_, secondLabel_;
    std::shared_ptr<UILabel> hourUnit_, minuteUnit_, secondUnit_;
    std::optional<std::string> pictureURL_;
    std::shared_ptr<OVJQRACTimer> timer_;
    double target_ = 0;
    bool warned_ = false;
    bool finished_ = false;
    bool counted_ = false;
    bool wanted_ = false;  // a countdown was asked for; it runs while in a window
};
