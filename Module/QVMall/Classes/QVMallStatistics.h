// Where the mall's statistics events go ("show_categorymall_…",
// "click_categorymall_…", "view_…"): the statistics engine's
// recordEvent:parameters: and refreshPage, installed with setRecorder and
// setPageRefresher by the statistics launch module. Without them events are
// dropped; tests install a recorder to see them.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

using QVMallEventRecorder = std::function<void(const std::string& event, const nlohmann::json& parameters)>;

class QVMallStatistics {
public:
    // parameters: an object, or null for none.
    static void recordEvent(const std::string& event, const nlohmann::json& parameters = nullptr);
    static void refreshPage();
    static void setRecorder(QVMallEventRecorder recorder);
    static void setPageRefresher(std::function<void()> refresher);
};
