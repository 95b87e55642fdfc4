// One row of the select-shop list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "QVShop/QVShopInfoModel.h"

struct QVSelectShopInfoViewModel {
    QVShopInfoModelPtr shopInfoModel;
    std::optional<std::string> reservationCount;
    std::string itemId;
    int64_t areaLimit = 0;  // kilometres
    bool areaLimitTag = false;
    bool isLocationSuccess = false;
    std::optional<int64_t> inventory;  // the shop's stock of the item, when it carries it

    // "距离%.1fkm"
    std::string distanceText() const;
    // The shop lies beyond the item's distance limit (exactly at it is allowed).
    bool beyondAreaLimit() const;
};

using QVSelectShopInfoViewModelPtr = std::shared_ptr<QVSelectShopInfoViewModel>;
