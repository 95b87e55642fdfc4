#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

// A time zone: a fixed offset ("UTC", "GMT", "GMT+0800", "GMT+8",
// "GMT-05:30", "+0800") or a tz database zone read from /usr/share/zoneinfo
// ("Asia/Shanghai"). Values are cheap to copy.
class NSTimeZone {
public:
    // nullopt when the name is neither a fixed offset nor a known zone.
    static std::optional<NSTimeZone> timeZoneWithName(const std::string& name);
    static NSTimeZone timeZoneForSecondsFromGMT(int seconds);
    // The machine's zone (TZ, else /etc/localtime, else UTC).
    static NSTimeZone localTimeZone();
    static NSTimeZone systemTimeZone() { return localTimeZone(); }

    const std::string& name() const;
    // Offset from GMT in seconds at the given instant.
    int secondsFromGMTForDate(double date) const;
    // Offset that applies to a local wall time given as seconds since 1970
    // counted in local time (the earlier one in a repeated hour).
    int secondsFromGMTForLocalTime(double localSeconds) const;

    struct Data;
    explicit NSTimeZone(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

private:
    std::shared_ptr<const Data> data_;
};
