/*
 * Converts a reverse geocode to and from JSON through one shared field list, so both directions
 * cover the same members.
 */
#include "Kits/AMapLocation/AMapLocationReGeocode.h"

// A string member added to the struct must be added here too, or it is neither written nor read.
// Each name is also the JSON key, so renaming one stops older JSON from filling it.
#define KV_REGEOCODE_FIELDS(X) \
    X(formattedAddress) X(country) X(province) X(city) X(district) X(citycode) X(adcode) X(street) X(number) \
        X(POIName) X(AOIName)

nlohmann::json AMapLocationReGeocode::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
#define KV_PUT(name) object[#name] = name;
    KV_REGEOCODE_FIELDS(KV_PUT)
#undef KV_PUT
    return object;
}

std::shared_ptr<AMapLocationReGeocode> AMapLocationReGeocode::fromJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto result = std::make_shared<AMapLocationReGeocode>();
#define KV_GET(name)                                                          \
    if (auto it = object.find(#name); it != object.end() && it->is_string()) \
        result->name = it->get<std::string>();
    KV_REGEOCODE_FIELDS(KV_GET)
#undef KV_GET
    return result;
}

std::string AMapLocationReGeocode::description() const {
    return "<AMapLocationReGeocode country: " + country + ", province: " + province + ", city: " + city +
           ", district: " + district + ">";
}
