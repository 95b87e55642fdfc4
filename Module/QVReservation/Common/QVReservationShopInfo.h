// The pickup shop as the reservation answers carry it (`shopVO`): what the
// detail's shop card shows and the result page link needs.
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
    bool supportOpenMap = false;
    // The object as it came, so a cached detail keeps every field.
    nlohmann::json raw = nlohmann::json::object();

    static std::shared_ptr<QVReservationShopInfo> fromJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
};
