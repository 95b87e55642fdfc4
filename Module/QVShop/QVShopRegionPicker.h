// Internal to QVShop: opens the region picker (province and city) for the
// shop screens and hands the confirmed names back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QVShopRegionPicker {
public:
    using Picked = std::function<void(const std::string& provinceName, const std::string& cityName, int64_t cityCode)>;
    // Opens the two-level picker preset to the names ("" for none).
    static void open(const std::string& provinceName, const std::string& cityName, Picked picked);
    // The picker that is open: its preset and whether one is open; confirm
    // answers it as the person would (tests and the tour).
    static bool isOpen();
    static std::string presetProvince();
    static std::string presetCity();
    static void confirm(const std::string& provinceName, const std::string& cityName, int64_t cityCode = 0);
};
