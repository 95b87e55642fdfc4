// One manifest entry, and what the manager adds to it for the update.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QVWebResource/QVWebResourceConfigProtocol.h"

struct QVWebResourceConfigItemModel {
    long version = 0;
    std::string url;
    std::string md5;
    long localVersion = 0;
    QVWebResourceConfigClass configProtocolImp;

    // Fields of the wrong type, and an entry that is not an object, read as
    // their defaults (version 0: never newer than what is installed).
    static QVWebResourceConfigItemModel modelWithJSON(const nlohmann::json& value);
};
