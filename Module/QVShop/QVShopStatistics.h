// Where the shop screens' (select-shop, change-shop and their address bar) statistics events go: the statistics
// engine's recordEvent:parameters:, installed with setRecorder by the
// "Statistics" launch module. Without one, events are dropped; tests install
// one to see them.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

using QVShopEventRecorder = std::function<void(const std::string& event, const nlohmann::json& parameters)>;

class QVShopStatistics {
public:
    static void setRecorder(QVShopEventRecorder recorder);
    static void recordEvent(const std::string& event, const nlohmann::json& parameters = nlohmann::json::object());
};
