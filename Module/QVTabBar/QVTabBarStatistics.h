// Where the tab bar's statistics events go: the statistics engine's
// recordNTK:params: (an event name and a dictionary), installed with
// setRecordNTK.
//
// The "Statistics" launch module installs the engine's recordNTK:params:.
// Without a recorder every event the tab bar records ("click_homepage_tab",
// "show_homepage_tab") is dropped; tests install their own to see them.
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
