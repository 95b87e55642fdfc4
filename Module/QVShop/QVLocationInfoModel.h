// Where a shop screen takes the member to be: the province (from the place of
// the fix, the province query or the cached province), the chosen city and
// the coordinates of the fix.
#pragma once

#include <optional>
#include <string>

#include "QVShop/QVCityModel.h"

struct QVLocationInfoModel {
    std::optional<std::string> provinceName;
    QVCityModelPtr city;
    double lat = 0;
    double lng = 0;
};
