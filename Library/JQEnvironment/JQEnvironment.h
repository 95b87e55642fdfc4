// Facts about the running app and system that modules need when they talk
// to servers or vendor kits. Lazily filled values are computed on first
// read and kept for the process; a value that computes to nil is computed
// again on the next read.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class JQEnvironment {
public:
    static std::shared_ptr<JQEnvironment> instance();

    // The system version read as a single-precision number ("14.2" ->
    // 14.199999809265137); 0 means not read yet.
    double sysVersion();
    void setSysVersion(double version);

    // The main bundle's "CFBundleShortVersionString", "" when missing.
    std::optional<std::string> appVersion();
    void setAppVersion(std::optional<std::string> version);
    // CFBundleVersion, CFBundleIdentifier, CFBundleName, CFBundleExecutable.
    std::optional<std::string> appBuildVersion();
    void setAppBuildVersion(std::optional<std::string> version);
    std::optional<std::string> appBundleId();
    void setAppBundleId(std::optional<std::string> bundleId);
    std::optional<std::string> appName();
    void setAppName(std::optional<std::string> name);
    std::optional<std::string> executableName();
    void setExecutableName(std::optional<std::string> name);
    // The developer-team identifier (bundleSeedID).
    std::optional<std::string> teamId();
    void setTeamId(std::optional<std::string> teamId);
    // The advertising identifier's text, or the all-zero UUID text when the
    // advertising kit is absent or answers none. The kit is found by class
    // name ("ASIdentifierManager"): class method "sharedManager" of type
    // id(), then "advertisingIdentifier" of type std::optional<std::string>().
    std::optional<std::string> idfa();
    void setIdfa(std::optional<std::string> idfa);

    // Kept in the standard user defaults: "everLaunched" (a bool) and
    // "kUSerDefaultKeyLastStartupVersion" (any value; null when absent).
    bool everLaunched() const;
    void setEverLaunched(bool launched);
    nlohmann::json lastStartupVersion() const;
    void setLastStartupVersion(const nlohmann::json& version);

    // Plain values nothing fills.
    std::optional<std::string> bundleId() const;
    void setBundleId(std::optional<std::string> bundleId);
    std::optional<std::string> deviceName() const { return std::nullopt; }
    bool appFirstTimeLaunch() const;
    void setAppFirstTimeLaunch(bool first);

    // The team identifier that prefixes the app's keychain access groups,
    // learnt by adding (and deleting again) a probe keychain item; nil when
    // the keychain refuses. Not to be run concurrently with itself.
    std::optional<std::string> bundleSeedID();

private:
    std::optional<std::string> lazy(std::optional<std::string>& slot, std::optional<std::string> (*compute)(JQEnvironment&));

    mutable std::mutex mutex_;
    double sysVersion_ = 0;
    std::optional<std::string> appVersion_, appBuildVersion_, appBundleId_, appName_, executableName_, teamId_, idfa_;
    std::optional<std::string> bundleId_;
    bool appFirstTimeLaunch_ = false;
};
