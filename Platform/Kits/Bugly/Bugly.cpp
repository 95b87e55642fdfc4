/*
 * Records the calls made to the kit in memory and writes error reports to a file as JSON lines.
 * Starts and user changes update the shared settings and are recorded; a report is stamped with
 * the settings as they stand at that moment, so a start or user change affects later reports, not
 * earlier ones. One mutex covers the settings, the records and the file, which keeps records and
 * lines in the same order.
 */
#include "Kits/Bugly/Bugly.h"

#include <any>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSFileManager.h"
#include "Kits/Bugly/BuglyFiles.h"

namespace {

// What a record counts against the kit's memory bound when it is no report.
constexpr size_t kCallRecordSize = 64;

// The last three members hold the latest settings apart from the records, so they remain when old
// records are dropped to stay within the bound.
struct KitState {
    std::mutex mutex;
    kv::bugly::BoundedRecords<BuglyRecord> calls;
    kv::bugly::BoundedJSONLinesFile reportsFile;
    std::optional<std::string> appId;
    std::optional<BuglyConfig> config;
    std::optional<std::string> userIdentifier;
};

// Built on first use, so a call made during another file's static initialisation finds it ready.
KitState& state() {
    static KitState s;
    return s;
}

nlohmann::json jsonFromValue(const std::any& value);

// An error stored inside userInfo comes back here through jsonFromValue, so a chain of underlying
// errors becomes nested objects.
nlohmann::json jsonFromError(const NSError& error) {
    nlohmann::json info = nlohmann::json::object();
    for (const auto& [key, value] : error.userInfo) info[key] = jsonFromValue(value);
    return {{"domain", error.domain}, {"code", error.code}, {"userInfo", std::move(info)}};
}

// User-info values as JSON; values of other types are written as their
// absence (null) rather than dropped, so the key still shows.
nlohmann::json jsonFromValue(const std::any& value) {
    // any_cast matches the exact stored type and converts nothing, so each type needs its own
    // line: a short is not caught by the int case and ends as null.
    if (const auto* v = std::any_cast<std::string>(&value)) return *v;
    // A null pointer must be caught here, since building a JSON string from it would read through
    // it.
    if (const auto* v = std::any_cast<const char*>(&value)) return *v ? nlohmann::json(*v) : nlohmann::json();
    if (const auto* v = std::any_cast<bool>(&value)) return *v;
    if (const auto* v = std::any_cast<int>(&value)) return *v;
    if (const auto* v = std::any_cast<long>(&value)) return *v;
    if (const auto* v = std::any_cast<long long>(&value)) return *v;
    if (const auto* v = std::any_cast<unsigned>(&value)) return *v;
    if (const auto* v = std::any_cast<unsigned long>(&value)) return *v;
    if (const auto* v = std::any_cast<unsigned long long>(&value)) return *v;
    if (const auto* v = std::any_cast<double>(&value)) return *v;
    if (const auto* v = std::any_cast<float>(&value)) return *v;
    if (const auto* v = std::any_cast<nlohmann::json>(&value)) return *v;
    if (const auto* v = std::any_cast<std::vector<std::string>>(&value)) return *v;
    if (const auto* v = std::any_cast<NSErrorPtr>(&value)) return *v ? jsonFromError(**v) : nlohmann::json();
    return nullptr;
}

}  // namespace

// The config of an earlier start stays in place, so later reports still carry its version, channel
// and device.
void Bugly::startWithAppId(const std::optional<std::string>& appId) {
    KitState& s = state();
    std::lock_guard lock(s.mutex);
    s.appId = appId;
    BuglyRecord record;
    record.kind = BuglyRecord::Kind::Start;
    record.time = KVClock::wallNow();
    record.appId = appId;
    // An id of 6 characters counts 64 + 6 = 70 against the bound, a nil one 64.
    s.calls.push(std::move(record), kCallRecordSize + appId.value_or("").size());
}

void Bugly::startWithAppIdConfig(const std::optional<std::string>& appId, const BuglyConfig& config) {
    KitState& s = state();
    std::lock_guard lock(s.mutex);
    // A second start refreshes the settings; nothing is started twice.
    s.appId = appId;
    s.config = config;
    BuglyRecord record;
    record.kind = BuglyRecord::Kind::StartWithConfig;
    record.time = KVClock::wallNow();
    record.appId = appId;
    record.config = config;
    s.calls.push(std::move(record), kCallRecordSize + appId.value_or("").size());
}

void Bugly::setUserIdentifier(const std::string& userIdentifier) {
    KitState& s = state();
    std::lock_guard lock(s.mutex);
    // An empty identifier is stored as such: after a logout userIdentifier() answers "", not
    // nullopt.
    s.userIdentifier = userIdentifier;
    BuglyRecord record;
    record.kind = BuglyRecord::Kind::SetUserIdentifier;
    record.time = KVClock::wallNow();
    record.userIdentifier = userIdentifier;
    s.calls.push(std::move(record), kCallRecordSize + userIdentifier.size());
}

void Bugly::reportError(const NSErrorPtr& error) {
    if (!error) return;
    KitState& s = state();
    std::lock_guard lock(s.mutex);
    BuglyRecord record;
    record.kind = BuglyRecord::Kind::ReportError;
    record.time = KVClock::wallNow();
    record.appId = s.appId;
    record.userIdentifier = s.userIdentifier.value_or(std::string());
    record.error = error;

    nlohmann::json line = jsonFromError(*error);
    line["time"] = record.time;
    // The key is written even without an app id, as null, while version, channel and deviceId are
    // left out until a config was given.
    line["appId"] = s.appId ? nlohmann::json(*s.appId) : nlohmann::json();
    line["userId"] = record.userIdentifier;
    if (s.config) {
        line["version"] = s.config->version();
        line["channel"] = s.config->channel();
        line["deviceId"] = s.config->deviceIdentifier();
    }
    const std::string text = kv::bugly::jsonLine(line);
    // The report's JSON length stands in for the size of the record, whose error is held by
    // pointer.
    s.calls.push(std::move(record), text.size());
    s.reportsFile.append(reportsFilePath(), text);
}

std::vector<BuglyRecord> Bugly::recordedCalls() {
    KitState& s = state();
    std::lock_guard lock(s.mutex);
    return s.calls.items();
}

std::vector<NSError> Bugly::recordedReports() {
    KitState& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<NSError> reports;
    for (const BuglyRecord& record : s.calls.items()) {
        // The pointer can be followed because reportError drops nil errors before recording.
        if (record.kind == BuglyRecord::Kind::ReportError) reports.push_back(*record.error);
    }
    return reports;
}

std::optional<std::string> Bugly::userIdentifier() {
    KitState& s = state();
    std::lock_guard lock(s.mutex);
    return s.userIdentifier;
}

std::string Bugly::reportsFilePath() {
    return kv::bugly::filePath("reports.jsonl");
}

// The lock is held throughout, so no report can slip in between clearing the records and deleting
// the file. Reports made afterwards have a null appId and an empty user until those are set again.
void Bugly::resetForTesting() {
    KitState& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.clear();
    s.appId.reset();
    s.config.reset();
    s.userIdentifier.reset();
    s.reportsFile.remove(reportsFilePath());
}
