// Where the reservation screens' statistics events go: the statistics
// engine's recordEvent:parameters:, installed with setRecorder by the
// "Statistics" launch module. Without one, events are dropped; tests install
// one to see them.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

using QVReservationEventRecorder = std::function<void(const std::string& event, const nlohmann::json& parameters)>;

class QVReservationStatistics {
public:
    static void setRecorder(QVReservationEventRecorder recorder);
    static void recordEvent(const std::string& event, const nlohmann::json& parameters);
};
