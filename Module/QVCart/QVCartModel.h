// The shopping cart as the server answers it: the whole cart, its store
// groups and their lines. Every answer of the four cart calls is a whole
// cart; the screen never merges, it replaces.
//
// Models are shared objects: cells keep the line they show, and the line's
// exposure flag (isExpored) is written back on the object. toJSON() writes
// every field, the client's own included, so that modelWithJSON(toJSON())
// gives an equal, unshared copy (the edit mode's local copy).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QVCartItemModel {
public:
    int64_t id = 0;
    std::string itemName;
    std::string itemDetail;
    std::string pic;
    std::optional<std::string> skuId;
    int64_t cnt = 0;
    std::string priceAndUnit;
    bool canCheck = false;
    bool checked = false;
    int64_t type = 0;
    std::string invalidTip;
    bool canPlus = false;
    bool canMinus = false;
    bool slideDisable = false;
    // Client fields: copied from the line's group before display.
    bool invalid = false;
    std::optional<std::string> shopId;
    // Client field: the line's show event has been recorded.
    bool isExpored = false;

    static std::shared_ptr<QVCartItemModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
    bool operator==(const QVCartItemModel&) const = default;
};
using QVCartItemModelPtr = std::shared_ptr<QVCartItemModel>;

class QVCartGroupModel {
public:
    std::optional<std::string> shopId;
    std::string shopName;
    bool allChecked = false;
    bool canAllCheck = false;
    bool invalid = false;
    std::string groupTitle;
    std::string groupDesc;
    std::string deliveryType;
    std::vector<QVCartItemModelPtr> cartItemList;

    static std::shared_ptr<QVCartGroupModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
    bool operator==(const QVCartGroupModel& other) const;
};
using QVCartGroupModelPtr = std::shared_ptr<QVCartGroupModel>;

class QVCartModel {
public:
    std::vector<QVCartGroupModelPtr> cartGroupList;
    int64_t totalCnt = 0;
    bool allChecked = false;
    bool canAllCheck = false;
    std::string totalPrice;
    std::string toastMessage;

    // nullptr unless the value is a JSON object.
    static std::shared_ptr<QVCartModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
    // A deep copy through the model's JSON text: no object is shared.
    std::shared_ptr<QVCartModel> copyThroughJSON() const;
    bool operator==(const QVCartModel& other) const;

    // The line with the id, or nullptr.
    QVCartItemModelPtr lineWithId(int64_t id) const;
};
using QVCartModelPtr = std::shared_ptr<QVCartModel>;
