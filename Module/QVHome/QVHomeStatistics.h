// Where the home tab's statistics events go: the statistics engine's
// recordNTK:params: (an event name and a dictionary, or null for none),
// installed with setRecordNTK by the "Statistics" launch module. Without a
// recorder the events ("show_homepage_…", "click_homepage_…") are dropped;
// tests install their own to see them.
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
