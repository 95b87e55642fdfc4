// A click described by code rather than found on the view tree: the page and
// module it belongs to, whether it leads to another page, and its parameters.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSEventProperty.h"
#include "OVStatistics/UIView+OVSPath.h"

struct OVSTacModel {
    bool toPage = false;
    bool realTime = false;
    std::string moduleName;
    std::optional<std::string> pageName;
    long parametersType = 0;
    nlohmann::json params = nlohmann::json::object();

    // Reads the known keys of a dictionary; other keys and mistyped values are ignored.
    static OVSTacModel fromJSON(const nlohmann::json& value);

    // "<action>_<page name or default>_<module name>"; none without a module name.
    std::optional<std::string> eventNameWithAction(const std::string& action) const;
    std::optional<std::string> clickEventName() const { return eventNameWithAction("click"); }
    std::optional<std::string> showEventName() const { return eventNameWithAction("show"); }
    OVSEventPropertyPtr converToEventProperty() const;
    OVSNodeModel converToNodeModel() const;
};
