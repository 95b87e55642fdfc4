/*
 * Reads a click described in JSON and converts it into an event name, an event property and a node
 * model. Each key's type is checked before use, so a mistyped value leaves the field's default in
 * place instead of raising.
 */
#include "OVStatistics/Event/OVSTacModel.h"

#include "Foundation/KVJSONReading.h"

OVSTacModel OVSTacModel::fromJSON(const nlohmann::json& value) {
    OVSTacModel model;
    if (!value.is_object()) return model;
    auto flag = [&](const char* key, bool& out) {
        if (auto it = value.find(key); it != value.end() && (it->is_boolean() || it->is_number())) {
            // A number counts as true when it is not zero, so 1 and true mean the same.
            out = it->is_boolean() ? it->get<bool>() : it->get<double>() != 0;
        }
    };
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (auto it = value.find(key); it != value.end() && it->is_string()) return it->get<std::string>();
        return std::nullopt;
    };
    flag("toPage", model.toPage);
    flag("realTime", model.realTime);
    if (auto name = text("moduleName")) model.moduleName = *name;
    model.pageName = text("pageName");
    if (auto it = value.find("parametersType"); it != value.end() && it->is_number()) {
        model.parametersType = KVJSONInteger<long>(*it).value_or(0);
    }
    if (auto it = value.find("params"); it != value.end() && it->is_object()) model.params = *it;
    return model;
}

std::optional<std::string> OVSTacModel::eventNameWithAction(const std::string& action) const {
    if (moduleName.empty()) return std::nullopt;
    // Action "click" with no page name and module "buy" gives "click_default_buy".
    // OVSRecordFactory::complete() can later swap a page name of "default" for the page scheme's
    // own.
    return action + "_" + pageName.value_or("default") + "_" + moduleName;
}

OVSEventPropertyPtr OVSTacModel::converToEventProperty() const {
    auto property = std::make_shared<OVSEventProperty>();
    // An unset page name is passed on unset; "default" stands in for it only in the event name.
    property->page_name = pageName;
    property->recordtopage = toPage;
    property->parameterstype = static_cast<unsigned long>(parametersType);
    return property;
}

OVSNodeModel OVSTacModel::converToNodeModel() const {
    OVSNodeModel node;
    node.moduleName = moduleName;
    node.parameters = params;
    node.topage = toPage;
    node.realtime = realTime;
    return node;
}
