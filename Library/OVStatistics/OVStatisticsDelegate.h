// The statistics engine's host. The engine holds it weakly. Optional members
// have a default that means "not answered".
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSPageScheme.h"

using OVSUploadCompletion = std::function<void(bool accepted)>;

class OVStatisticsDelegate {
public:
    virtual ~OVStatisticsDelegate() = default;
    // The page scheme of the screen the user sees now, or nullptr.
    virtual OVSPageSchemePtr ovsTopvcScheme() = 0;
    // One batch (the envelope dictionary); the completion must be called once,
    // from any thread: true when the batch was accepted.
    virtual void ovsUploadData(const nlohmann::json& envelope, OVSUploadCompletion complete) = 0;
    virtual void ovsUploadRealtimeData(const nlohmann::json& envelope, const std::string& eventtag,
                                       OVSUploadCompletion complete) = 0;
    // Refreshes account strings in OVSConfig before an event or an envelope.
    virtual void ovsLiveUpdateData() {}
    virtual void ovsUploadStart() {}
    // The experiment tag of an event name; nullopt: not answered.
    virtual std::optional<std::string> ovsABTInfoWithEventName(const std::string& name) { return std::nullopt; }
    // 2 Wi-Fi, 1 cellular, anything else no network type; nullopt: not answered.
    virtual std::optional<int> ovsNetworkReachabilityStatus() { return std::nullopt; }
};
