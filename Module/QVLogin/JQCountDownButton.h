// The code-request button: once started it disables itself and counts the
// seconds down in its title ("60s" ... "0s"), then restores its title and
// enables itself again. While counting it stays disabled whatever its
// caller asks. The one-second ticks come from a main-thread timer that the
// button owns and that holds it weakly: releasing the button ends them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "JQUI/Views/JQButton.h"

class OVJQRACTimer;

class JQCountDownButton : public JQButton {
    OBJC_CLASS(JQCountDownButton, JQButton)
public:
    JQCountDownButton() = default;
    // initWithCountdownTime: the seconds of one countdown, and the look.
    static std::shared_ptr<JQCountDownButton> initWithCountdownTime(unsigned long seconds);
    ~JQCountDownButton() override;

    unsigned long totalTime() const { return totalTime_; }
    void setTotalTime(unsigned long seconds) { totalTime_ = seconds; }
    long count() const { return count_; }
    const std::optional<std::string>& oldTitle() const { return oldTitle_; }
    bool isCounting() const { return count_ > 0; }

    void startCountdown();
    void stopCountdown();

    // While counting the base is always told NO.
    void setEnabled(bool enabled) override;

private:
    void applyLook();
    // One tick; answers whether the countdown is over.
    bool tick();

    unsigned long totalTime_ = 0;
    long count_ = 0;
    std::optional<std::string> oldTitle_;
    std::shared_ptr<OVJQRACTimer> timer_;
};
