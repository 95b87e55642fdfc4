#include "OVStatistics/Event/OVSJqPositionModel.h"

#include "OVStatistics/Event/OVSPageScheme.h"
#include "OVStatistics/Util/NSString+OVS.h"

namespace {

nlohmann::json nodeTextOrEmpty(const std::optional<std::string>& text) { return text ? *text : std::string(); }

// The second "_"-separated part of a name, when it has at least two.
std::optional<std::string> nodeSecondPart(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    size_t first = name->find('_');
    if (first == std::string::npos) return std::nullopt;
    size_t second = name->find('_', first + 1);
    return name->substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

}  // namespace

std::string OVSJqPositionModel::description() const {
    nlohmann::json value = {{"sequence", nodeTextOrEmpty(sequence)},     {"eventname", nodeTextOrEmpty(event_name)},
                            {"pagename", nodeTextOrEmpty(page_name)},    {"abtest_dis", nodeTextOrEmpty(abtest_dis)},
                            {"parameter", parameters.is_object() ? parameters : nlohmann::json::object()},
                            {"mi", nodeTextOrEmpty(mi)}};
    return obj2UTF8JsonString(value);
}

nlohmann::json OVSJqPositionModel::dictionaryRepresentation() {
    std::optional<std::string> name = page_name;
    if (!name && eventProperty) name = eventProperty->page_name;
    if (!name) name = nodeSecondPart(event_name);
    if (name == "default") {
        if (auto scheme = pageScheme.lock()) {
            auto schemeName = scheme->pagename();
            if (ovs_isValidString(schemeName)) name = schemeName;
        }
    }
    page_name = name;
    return {{"sequence", nodeTextOrEmpty(sequence)},
            {"event_name", nodeTextOrEmpty(event_name)},
            {"page_name", nodeTextOrEmpty(page_name)},
            {"abtest_dis", nodeTextOrEmpty(abtest_dis)},
            {"parameters", parameters.is_null() ? nlohmann::json(std::string()) : parameters},
            {"mi", nodeTextOrEmpty(mi)}};
}
