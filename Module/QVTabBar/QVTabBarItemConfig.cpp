/*
 * Reads the tab template's JSON into config objects without throwing on badly shaped entries. The
 * array reader passes each element through the single-object reader and keeps what comes back
 * non-null.
 */
#include "QVTabBar/QVTabBarItemConfig.h"

OBJC_REGISTER(QVTabBarItemConfig);

namespace {
std::string stringValue(const nlohmann::json& dictionary, const char* key) {
    auto it = dictionary.find(key);
    // The type is checked first because get<std::string> throws on a value that is not a string.
    return it != dictionary.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

std::shared_ptr<QVTabBarItemConfig> QVTabBarItemConfig::modelWithJSON(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) return nullptr;
    auto config = std::make_shared<QVTabBarItemConfig>();
    config->title = stringValue(dictionary, "title");
    config->iconName = stringValue(dictionary, "iconName");
    config->selectedIconName = stringValue(dictionary, "selectedIconName");
    return config;
}

std::vector<std::shared_ptr<QVTabBarItemConfig>> QVTabBarItemConfig::modelArrayWithJSON(const nlohmann::json& array) {
    std::vector<std::shared_ptr<QVTabBarItemConfig>> configs;
    if (!array.is_array()) return configs;
    // Skipped entries leave no gap: for [object, 5, object] the second object lands at index 1, so
    // positions match the template only when each entry is an object.
    for (const auto& entry : array)
        if (auto config = modelWithJSON(entry)) configs.push_back(config);
    return configs;
}
