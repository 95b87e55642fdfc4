// Where the mine tab's statistics events go ("show_mine_set",
// "click_mine_set", "show_mine_myorder", "click_mine_myorder"): the
// statistics engine's recordEvent:parameters:, installed with setRecorder by
// the statistics launch module. Without a recorder events are dropped; tests
// install one to see them.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

using QVMineEventRecorder = std::function<void(const std::string& event, const nlohmann::json& parameters)>;

class QVMineStatistics {
public:
    // parameters: an object, or null for none.
    static void recordEvent(const std::string& event, const nlohmann::json& parameters = nullptr);
    static void setRecorder(QVMineEventRecorder recorder);
};
