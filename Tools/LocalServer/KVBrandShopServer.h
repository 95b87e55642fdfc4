// The shop endpoints of the local brand server, answered from the same shops
// file the app ships (scripts/gen-shops.py) unless a test sets an answer.
//
//   GET  /xhr/front/mall/shop/list/slim/<province>                 (API)
//   GET  /qv-backend/xhr/front/mall/shop/list/slim/<province>/<day> (CDN)
//        {province, provinceName, isRanked, validTime, shops, items}: every
//        shop of the province with a phone, a rank and its stock of each item
//   GET  /xhr/front/mall/shop/list/slim/v3/<session>/<province>/<item>        (API)
//   GET  /qv-backend/xhr/front/mall/shop/list/slim/v3/<s>/<p>/<item>/<day>     (CDN)
//        the same for one session's item
//   GET  /qv-backend/xhr/front/mall/shop/list/reservation/count/<s>/<p>/<item>/<minute>
//        {shopItemReservations: [{shopId, reservationCount}]}
//   POST /xhr/front/api/geo/province/query   {"lat", "lng"} (numbers)
//        {provinceName} of the nearest shop; 4010 for a body without both
//   POST /xhr/front/mall/item/shopList       {province, city, district, jt, itemCode, hot}
//        {shops: [{shopId, shopTel, hasInventory, rankValue}], isRanked}: the
//        shops of the city; 4010 without a city
//
// Stock and counts are derived from the shop and item ids (stable between
// runs). A province unknown to the file answers an empty list.
//
// State lives under "shop": the answers tests set, and per member (the
// "QV-Token" header) the store last chosen on a product page.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

struct KVBrandShopOptions {
    // The shops file; "" = KV_SHOPS_FILE, else the tree's Resources/qvshops.json.
    std::string shopsFile;
};

namespace KVBrandShop {

void install(KVLocalServer& server, KVBrandShopOptions options = {});

// Steering: the data object of the next answers (null: back to the derived
// answer). `key` of the session lists and counts is "<session>/<province>/<item>".
void setSessionList(KVLocalServer& server, const std::string& key, const nlohmann::json& data);
void setReservationCounts(KVLocalServer& server, const std::string& key, const nlohmann::json& data);
void setChangeShopList(KVLocalServer& server, const nlohmann::json& data);
void setProvinceAnswer(KVLocalServer& server, const nlohmann::json& data);

// The shops file's record of a shop (null when the file has none, or before
// install): what other servers' answers about the shop must agree with.
nlohmann::json shop(KVLocalServer& server, const std::string& shopId);

// The store a member last chose (kept for the product pages); "" when none.
void setChosenShop(KVLocalServer& server, const std::string& token, const std::string& shopId);
std::string chosenShop(KVLocalServer& server, const std::string& token);

// The province of the shop nearest to a point, from the shops file.
std::optional<std::string> nearestProvince(const std::string& shopsFile, double lat, double lng);

}  // namespace KVBrandShop
