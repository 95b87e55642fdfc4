// Settings the crash-reporting kit takes at its second start. A value: the
// kit keeps a copy of what it was started with.
#pragma once

#include <string>

class BuglyConfig {
public:
    BuglyConfig() = default;

    int reportLogLevel() const { return reportLogLevel_; }
    void setReportLogLevel(int level) { reportLogLevel_ = level; }
    const std::string& version() const { return version_; }
    void setVersion(std::string version) { version_ = std::move(version); }
    const std::string& deviceIdentifier() const { return deviceIdentifier_; }
    void setDeviceIdentifier(std::string id) { deviceIdentifier_ = std::move(id); }
    const std::string& channel() const { return channel_; }
    void setChannel(std::string channel) { channel_ = std::move(channel); }
    bool unexpectedTerminatingDetectionEnable() const { return unexpectedTerminatingDetectionEnable_; }
    void setUnexpectedTerminatingDetectionEnable(bool enable) { unexpectedTerminatingDetectionEnable_ = enable; }

    bool operator==(const BuglyConfig&) const = default;

private:
    int reportLogLevel_ = 0;
    std::string version_;
    std::string deviceIdentifier_;
    std::string channel_;
    bool unexpectedTerminatingDetectionEnable_ = false;
};
