// One reservable item as the shop lists carry it: display data and, in a
// shop's own list, that shop's stock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

struct QVItemModel {
    std::string itemId;
    std::string title;
    std::string picUrl;
    std::string price;
    int64_t inventory = 0;
    int64_t areaLimit = 0;     // kilometres
    bool areaLimitTag = false;  // the item has a distance limit

    static std::shared_ptr<QVItemModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
};

using QVItemModelPtr = std::shared_ptr<QVItemModel>;
