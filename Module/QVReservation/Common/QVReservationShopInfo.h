// The pickup shop as the reservation answers carry it (`shopVO`) and the
// shop screens hand it over: what the shop card shows, the point its map
// opens at, and what the result page link needs.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct QVReservationShopInfo {
    std::optional<std::string> shopId;
    std::optional<std::string> shopName;
    std::optional<std::string> tenantName;
    std::optional<std::string> address;
    std::optional<std::string> fullAddress;  // with province, city and district
    double lat = 0;
    double lng = 0;
    // A tap on the shop card opens a map app at the shop.
    bool supportOpenMap = false;
    // The object as it came, so a cached detail keeps every field.
    nlohmann::json raw = nlohmann::json::object();

    static std::shared_ptr<QVReservationShopInfo> fromJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
};
