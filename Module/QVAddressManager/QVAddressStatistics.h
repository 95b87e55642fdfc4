// Where the address editor's statistics events go: the statistics
// engine's recordEvent:parameters:, installed with setRecorder by the
// "Statistics" launch module. Without one, events are dropped; tests install
// one to see them.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

using QVAddressEventRecorder = std::function<void(const std::string& event, const nlohmann::json& parameters)>;

class QVAddressStatistics {
public:
    static void setRecorder(QVAddressEventRecorder recorder);
    static void recordEvent(const std::string& event, const nlohmann::json& parameters = nlohmann::json::object());
};
