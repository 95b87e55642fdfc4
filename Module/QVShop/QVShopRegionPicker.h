// Internal to QVShop: opens the region picker (province and city, over the
// region tree) for the shop screens and hands the confirmed choice back.
// The tree is loaded first (under the loading indicator of the top screen)
// when it has not been yet.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QVShopRegionPicker {
public:
    using Picked = std::function<void(const std::string& provinceName, const std::string& cityName, int64_t cityCode)>;
    // Opens the two-level picker preset to the names ("" for none). With
    // `onlyProvince`, the picker offers only that province's cities.
    static void open(const std::string& provinceName, const std::string& cityName, Picked picked,
                     bool onlyProvince = false);
    // The picker that is open: whether one is, its preset, and confirm,
    // which answers it as the person would (tests and the tour).
    static bool isOpen();
    static std::string presetProvince();
    static std::string presetCity();
    static void confirm(const std::string& provinceName, const std::string& cityName, int64_t cityCode = 0);
};
