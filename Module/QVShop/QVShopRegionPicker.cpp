#include "QVShop/QVShopRegionPicker.h"

namespace {
struct Pending {
    bool open = false;
    std::string province, city;
    QVShopRegionPicker::Picked picked;
};
Pending& pending() {
    static auto* p = new Pending;
    return *p;
}
}  // namespace

void QVShopRegionPicker::open(const std::string& provinceName, const std::string& cityName, Picked picked) {
    pending() = {true, provinceName, cityName, std::move(picked)};
}

bool QVShopRegionPicker::isOpen() { return pending().open; }
std::string QVShopRegionPicker::presetProvince() { return pending().province; }
std::string QVShopRegionPicker::presetCity() { return pending().city; }

void QVShopRegionPicker::confirm(const std::string& provinceName, const std::string& cityName, int64_t cityCode) {
    auto picked = std::move(pending().picked);
    pending() = {};
    if (picked) picked(provinceName, cityName, cityCode);
}
