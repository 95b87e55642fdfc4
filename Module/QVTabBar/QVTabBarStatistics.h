// Where the tab bar's statistics events go: the statistics engine's
// recordNTK:params: (an event name and a dictionary), installed with
// setRecordNTK.
//
// Nothing in the app installs a recorder yet: there is no statistics engine,
// and none will be installed until one exists. Until then every event the
// tab bar records ("click_homepage_tab", "show_homepage_tab") is dropped;
// only tests install a recorder to see them.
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
