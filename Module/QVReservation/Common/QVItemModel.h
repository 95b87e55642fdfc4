// A reservable item as the shop and reservation APIs describe it: the
// element of a detail's item list and the reserve screen's "item".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

class QVItemModel : public NSObject {
    OBJC_CLASS(QVItemModel, NSObject)
public:
    std::optional<std::string> itemId;
    std::optional<std::string> title;
    std::optional<std::string> picUrl;
    std::optional<std::string> price;
    int64_t count = 0;
    int64_t inventory = 0;
    // Largest member-to-shop distance in kilometres for this item.
    int64_t areaLimit = 0;
    bool areaLimitTag = false;
    std::optional<std::string> unitId;
    std::optional<std::string> unitName;

    // nullptr when the value is not a JSON object.
    static std::shared_ptr<QVItemModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
};
