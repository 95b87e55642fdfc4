// One pickup store: what a server list says of it (stock, rank, phone,
// items) merged with its record in the shops file (everything descriptive),
// and its distance from the member.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVReservation/Common/QVItemModel.h"

class QVShopInfoModel {
public:
    std::string shopId;
    int32_t hasInventory = 0;
    std::string shopTel;
    int32_t rankValue = 0;
    std::vector<std::shared_ptr<QVItemModel>> items;
    std::string address, tenantName;
    int64_t city = 0;
    std::string cityName;
    int64_t district = 0;
    std::string districtName, fullAddress;
    double lat = 0;
    bool layaway = false;
    double lng = 0;
    std::string name;
    int64_t province = 0;
    std::string provinceName, townName, openStartTime, openEndTime;
    nlohmann::json tags = nlohmann::json::array();
    double distance = 0;  // metres
    bool supportOpenMap = false;

    // From a server list's shop object (fields by name); nullptr when it is
    // not an object.
    static std::shared_ptr<QVShopInfoModel> modelWithJSON(const nlohmann::json& object);

    // Copies the record's members into the record fields; anything but an
    // object changes nothing.
    void localFeedData(const nlohmann::json& record);
    // localFeedData, then the distance from the location service's last fix
    // (0 without one).
    void feedData(const nlohmann::json& record);
    // 0 to 999999.
    void generateRandomRankValue();
    std::shared_ptr<QVItemModel> itemWithId(const std::string& itemId) const;

    // The form other screens receive the shop in (record and server fields).
    nlohmann::json toJSON() const;
};

using QVShopInfoModelPtr = std::shared_ptr<QVShopInfoModel>;
