// One directory entry of the file walker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct JQFileItem {
    std::string path;  // the directory, "/", the name
    std::string name;
    bool isDir = false;
    uint64_t size = 0;                 // 0 when the attributes cannot be read
    std::optional<double> modifyDate;  // nullopt when they cannot be read
};
