// The app's corrected current time. Reservation windows, countdowns and
// time-limited offers must follow the server's clock, not a device clock the
// user may have set wrong.
//
// The device clock is judged once per process against the Date header of the
// first successful response. When the two differ by more than a minute the
// server's time becomes the ruler, the configured network-time server (the
// hosts' time setting, QVNetConfig; none by default) is asked for a better
// value, and from then on the corrected time is counted forward on
// the monotonic clock, which the user cannot set. Each return to the
// foreground checks again whether the device clock agrees.
//
// All times are seconds since 1970 with fractions. Everything runs on the
// main thread; nothing here takes a lock.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Net/NTP/NTPClient.h"
#include "Runtime/Runtime.h"

// The platform's notification that the app is about to return to the
// foreground (the same name UIKit posts).
inline const std::string kQVAppWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";

// Clocks that differ by at most this many seconds agree.
inline constexpr double kQVNetTimeAllowedDifference = 60.0;

class QVNetTimeManager : public NSObject, public NTPClientDelegate {
    OBJC_CLASS(QVNetTimeManager, NSObject)
    struct Passkey {};

public:
    // The shared instance, created once.
    static std::shared_ptr<QVNetTimeManager> shareManager();

    // A new manager (init): unjudged, device clock trusted, observing the
    // will-enter-foreground notification until it ends.
    static std::shared_ptr<QVNetTimeManager> create();
    explicit QVNetTimeManager(Passkey);
    ~QVNetTimeManager() override;

    // Judges the device clock against a response's Date header value (any
    // value; only a non-empty string holding an RFC 822 date counts). Does
    // nothing once the clock has been judged.
    void judgeTime(const std::any& value);

    // Whole seconds of the monotonic clock (the fraction dropped).
    static int64_t getSystemUpTimes();

    // Foreground re-check: after the first judgement, the device clock is
    // right when it is within a minute of the corrected time.
    void AppBackItem();

    // The network-time client's report that its query has ended.
    void reportFromDelegate() override;

    // The corrected current time.
    double currentTimeInterVal() const;
    double currentDate() const;  // the platform's dates are seconds since 1970

    bool needJudgeTime() const { return needJudgeTime_; }
    void setNeedJudgeTime(bool v) { needJudgeTime_ = v; }
    bool timeIsRight() const { return timeIsRight_; }
    void setTimeIsRight(bool v) { timeIsRight_ = v; }
    const std::shared_ptr<NTPClient>& netAssociation() const { return netAssociation_; }
    void setNetAssociation(std::shared_ptr<NTPClient> client) { netAssociation_ = std::move(client); }
    double rulerTimeInterval() const { return rulerTimeInterval_; }
    void setRulerTimeInterval(double v) { rulerTimeInterval_ = v; }
    double caculateTimeInterVal() const { return caculateTimeInterVal_; }
    void setCaculateTimeInterVal(double v) { caculateTimeInterVal_ = v; }

    // The network-time server: host name (or numeric address) and UDP port.
    // Until set here, the configured time host ("host:port" of
    // QVNetConfig::hosts().time, read at each query); an empty host asks no
    // server and leaves the Date header's time as the ruler.
    std::string ntpServerHost() const;
    void setNtpServerHost(std::string host) { ntpServerHost_ = std::move(host); }
    uint16_t ntpServerPort() const;
    void setNtpServerPort(uint16_t port) { ntpServerPort_ = port; }

private:
    void startNetworkTimeQuery();

    bool needJudgeTime_ = true;
    bool timeIsRight_ = true;
    std::shared_ptr<NTPClient> netAssociation_;
    double rulerTimeInterval_ = 0;
    double caculateTimeInterVal_ = 0;
    std::optional<std::string> ntpServerHost_;
    std::optional<uint16_t> ntpServerPort_;
    id foregroundObservation_;
};
