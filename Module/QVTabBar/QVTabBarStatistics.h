// Where the tab bar's statistics events go: the statistics engine's
// recordNTK:params: (an event name and a dictionary). Until an engine
// installs its recorder, events are dropped.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

using QVTabBarRecordNTK = std::function<void(const std::string& event, const nlohmann::json& params)>;

class QVTabBarStatistics {
public:
    static void setRecordNTK(QVTabBarRecordNTK recorder);
    static void recordNTK(const std::string& event, const nlohmann::json& params);
};
