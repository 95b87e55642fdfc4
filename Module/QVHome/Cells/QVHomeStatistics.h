// Where the home tab's statistics events go: the statistics engine's
// recordNTK:params: (an event name and a dictionary), installed with
// setRecordNTK by the "Statistics" launch module.
//
// The home events are non-realtime ones that name no target page
// ("show_homepage_banner", "click_homepage_purchase", ...). Without a
// recorder they are dropped; tests install their own to see them.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

using QVHomeRecordNTK = std::function<void(const std::string& event, const nlohmann::json& params)>;

class QVHomeStatistics {
public:
    static void setRecordNTK(QVHomeRecordNTK recorder);
    static void recordNTK(const std::string& event, const nlohmann::json& params = nullptr);
};
