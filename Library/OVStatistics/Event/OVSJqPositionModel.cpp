#include "OVStatistics/Event/OVSJqPositionModel.h"

#include "OVStatistics/Event/OVSPageScheme.h"
#include "OVStatistics/Util/NSString+OVS.h"
#include "OVStatistics/Util/OVSJSONText.h"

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
    std::optional<std::string> name;
    {
        std::lock_guard lock(nameMutex_);
        name = page_name;
    }
    nlohmann::json value = {{"sequence", nodeTextOrEmpty(sequence)},     {"eventname", nodeTextOrEmpty(event_name)},
                            {"pagename", nodeTextOrEmpty(name)},         {"abtest_dis", nodeTextOrEmpty(abtest_dis)},
                            {"parameter", parameters.is_object() ? parameters : nlohmann::json::object()},
                            {"mi", nodeTextOrEmpty(mi)}};
    return obj2UTF8JsonString(value);
}

std::optional<std::string> OVSJqPositionModel::resolvedPageName() {
    // Once final the name never changes again, so it is read without the lock.
    if (nameFinal_.load(std::memory_order_acquire)) return page_name;
    std::lock_guard lock(nameMutex_);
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
    // "default" or no name at all may still take the page's name later.
    if (name && *name != "default") nameFinal_.store(true, std::memory_order_release);
    return name;
}

nlohmann::json OVSJqPositionModel::dictionaryRepresentation() {
    const auto name = resolvedPageName();
    return {{"sequence", nodeTextOrEmpty(sequence)},
            {"event_name", nodeTextOrEmpty(event_name)},
            {"page_name", nodeTextOrEmpty(name)},
            {"abtest_dis", nodeTextOrEmpty(abtest_dis)},
            {"parameters", parameters.is_null() ? nlohmann::json(std::string()) : parameters},
            {"mi", nodeTextOrEmpty(mi)}};
}

void OVSJqPositionModel::appendDictionaryText(std::string& out) {
    const auto name = resolvedPageName();
    OVSJSONObjectText object(out);
    object.textOrEmpty("abtest_dis", abtest_dis);
    object.textOrEmpty("event_name", event_name);
    object.textOrEmpty("mi", mi);
    object.textOrEmpty("page_name", name);
    if (parameters.is_null()) {
        object.string("parameters", std::string_view());
    } else {
        object.value("parameters", parameters);
    }
    object.textOrEmpty("sequence", sequence);
    object.close();
}
