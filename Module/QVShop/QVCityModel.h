// A city named as the shop records spell it, with its region code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct QVCityModel {
    std::string name;
    int64_t code = 0;
};

using QVCityModelPtr = std::shared_ptr<QVCityModel>;
