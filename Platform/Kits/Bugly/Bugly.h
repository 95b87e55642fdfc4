// The crash-reporting kit. It takes the app's starts, the current user's
// identifier and error reports; callers never wait for it or read a result.
//
// This kit keeps the calls in order in memory (for inspection) and appends
// each error report as one JSON object per line to
// "<container>/Library/Caches/bugly/reports.jsonl". Both keep only the
// newest records, within a count and a size (Kits/Bugly/BuglyFiles.h), so a
// failure reported over and over grows neither. Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Kits/Bugly/BuglyConfig.h"

// One call the kit received.
struct BuglyRecord {
    enum class Kind { Start, StartWithConfig, SetUserIdentifier, ReportError };
    Kind kind = Kind::Start;
    double time = 0;                    // device clock at the call
    std::optional<std::string> appId;   // the starts
    std::optional<BuglyConfig> config;  // StartWithConfig
    std::string userIdentifier;         // SetUserIdentifier; for a report, the user at that moment
    NSErrorPtr error;                   // ReportError
};

class Bugly {
public:
    Bugly() = delete;

    // appId may be nil.
    static void startWithAppId(const std::optional<std::string>& appId);
    static void startWithAppIdConfig(const std::optional<std::string>& appId, const BuglyConfig& config);
    static void startWithAppId(const std::optional<std::string>& appId, const BuglyConfig& config) {
        startWithAppIdConfig(appId, config);
    }
    // The empty string clears the user (logout).
    static void setUserIdentifier(const std::string& userIdentifier);
    // Returns at once. A nil error is dropped.
    static void reportError(const NSErrorPtr& error);

    // --- inspection (the newest calls the kit keeps)
    static std::vector<BuglyRecord> recordedCalls();
    static std::vector<NSError> recordedReports();
    // The user identifier last set; nullopt when none was set.
    static std::optional<std::string> userIdentifier();
    // Where reports are written.
    static std::string reportsFilePath();
    // Forgets every call and deletes the reports file.
    static void resetForTesting();
};
