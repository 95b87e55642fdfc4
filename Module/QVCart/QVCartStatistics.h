// The cart's statistics events ("show_shoppingcart_…", "click_shoppingcart_…").
//
// Events go to the recorder installed with setRecorder (the statistics
// engine's recordEvent:parameters:). Until the statistics engine lands,
// nothing installs one and events are dropped; tests install a recorder.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

using QVCartStatisticsRecorder = std::function<void(const std::string& event, const nlohmann::json& parameters)>;

class QVCartStatistics {
public:
    // parameters: an object, or null for none.
    static void recordEvent(const std::string& event, const nlohmann::json& parameters = nullptr);
    static void setRecorder(QVCartStatisticsRecorder recorder);
};
