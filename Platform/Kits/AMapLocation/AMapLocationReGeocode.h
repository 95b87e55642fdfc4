// The reverse geocode the kit hands back with a fix, and its JSON form.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct AMapLocationReGeocode {
    std::string formattedAddress;
    std::string country;
    std::string province;
    std::string city;
    std::string district;
    std::string citycode;
    std::string adcode;
    std::string street;
    std::string number;
    std::string POIName;
    std::string AOIName;

    // Every field under its own name.
    nlohmann::json toJSON() const;
    // From an object of that form (members missing or not strings are "");
    // nullptr for anything that is not an object.
    static std::shared_ptr<AMapLocationReGeocode> fromJSON(const nlohmann::json& object);
    // The region only (country, province, city, district): the street and
    // the place are the member's whereabouts, not for logs.
    std::string description() const;
};

using AMapLocationReGeocodePtr = std::shared_ptr<AMapLocationReGeocode>;
