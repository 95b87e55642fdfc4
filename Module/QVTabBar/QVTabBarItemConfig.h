// One entry of the tab template: title and the two icon image names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

class QVTabBarItemConfig : public NSObject {
    OBJC_CLASS(QVTabBarItemConfig, NSObject)
public:
    // Missing or non-string keys stay empty.
    static std::shared_ptr<QVTabBarItemConfig> modelWithJSON(const nlohmann::json& dictionary);
    // Maps each dictionary of an array (non-objects are skipped).
    static std::vector<std::shared_ptr<QVTabBarItemConfig>> modelArrayWithJSON(const nlohmann::json& array);

    std::string title;
    std::string iconName;
    std::string selectedIconName;
};
