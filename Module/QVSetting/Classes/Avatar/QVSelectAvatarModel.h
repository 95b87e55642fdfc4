// One preset avatar of the server's list: its id (sent back when chosen),
// its picture and whether it is marked in the picker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class QVSelectAvatarModel {
public:
    int64_t id = 0;
    std::string avatarUrl;
    bool selected = false;
    bool isSelected() const { return selected; }

    // Read by property name the tolerant way: a field of the wrong kind is
    // unset, an id may come as its text. nullptr for anything but an object.
    static std::shared_ptr<QVSelectAvatarModel> modelWithJSON(const nlohmann::json& object);
};
