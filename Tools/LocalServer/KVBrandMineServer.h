// The member centre of the local brand server: what the app's mine tab asks,
// per member (the "QV-Token" header; a call without one is 4011), and the H5
// pages its entries open.
//
//   POST /xhr/front/user/center/order     the order shortcuts: [{title, iconUrl, type, count, jumpUrl}]
//        "待付款" (type 1), "待提货" (3), "待收货" (5), "待评价" (4) and
//        "全部订单" (-1). Counts are texts: the member's orders in the order
//        book awaiting payment (1) or pickup (3) as the order list answers
//        them now, "0" for the others, "" for all orders; setOrderCounts
//        replaces them. jumpUrl is the H5 order list at that status.
//   GET  /game/userinfo/getUserCoin        {xxyNum, energy}: 128.5 and 36 until setCoins
//   POST /xhr/front/user/center/service    the service entries [{name, iconUrl, jumpUrl}]
//        (defaultServices, until setServices): the reservation records, online
//        customer service, the address book, the store page and the cart.
//   GET  /qv/order/list?status=  (H5)      the order list page at a status: its name
//        (element id "status") and the orders of the member whose session
//        cookie ("QV-Token-Wap") the page was sent, in that status
//        (element id "orders", one item each, "-1" all of them).
//   GET  /qv/coin/detail (H5), /qv/answer/index (H5)  the coin detail and
//        customer-service pages, titled "小岫运明细" and "在线咨询".
//
// Icons are the catalogue's product-N.png. Tests steer the next answer of a
// path (for any member): a refusal, any data (malformed answers too), or a
// body that is not JSON. State lives under "mine"; reset() forgets it
// (install the routes again).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandMine {

inline constexpr const char* kOrderPath = "/xhr/front/user/center/order";
inline constexpr const char* kCoinPath = "/game/userinfo/getUserCoin";
inline constexpr const char* kServicePath = "/xhr/front/user/center/service";
inline constexpr const char* kOrderListPagePath = "/qv/order/list";
inline constexpr const char* kCoinDetailPagePath = "/qv/coin/detail";
inline constexpr const char* kCustomerServicePagePath = "/qv/answer/index";

void install(KVLocalServer& server);

// The member's counts by type ("1", "3", "5", "4", "-1"), each a JSON value
// answered as it is (a text, a number, anything: tests send bad ones too).
// A type left out keeps its worked-out count.
void setOrderCounts(KVLocalServer& server, const std::string& token, const nlohmann::json& counts);
void setCoins(KVLocalServer& server, const std::string& token, const nlohmann::json& coins);
void setServices(KVLocalServer& server, const std::string& token, const nlohmann::json& services);
nlohmann::json defaultServices(const KVLocalServer& server);
// The order list page's address at a status (what jumpUrl holds).
std::string orderListURL(const KVLocalServer& server, int64_t status);

// Steering of the next call of the path (for any member).
void failNext(KVLocalServer& server, const std::string& path, int code, const std::string& message);
void answerNextWithData(KVLocalServer& server, const std::string& path, const nlohmann::json& data);
void answerNextWithBody(KVLocalServer& server, const std::string& path, const std::string& body);

}  // namespace KVBrandMine
