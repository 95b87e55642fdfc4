// The trade back end of the local brand server: an order's pay data, and
// whether it is paid. An order's payment lives at the payment host
// (KVBrandPayServer): paying it there makes it paid here.
//
//   POST /xhr/front/trade/order/pay        {"orderId", "payChannel"}: 2000 with
//        {channelTradeSn, outTradeNo, totalAmount, extInfo, payResultQueryTimeout};
//        4010 "订单不存在" for an unknown order, 4010 "订单已支付" for a paid one.
//   GET  /xhr/front/trade/order/payResult?orderId=   2000 {"paySuccess": bool};
//        4010 for an unknown order.
//
// Orders are made two ways; every order made goes into the member's order
// book (KVBrandOrderBook) and is registered with the payment host (addOrder).
// The member is the "QV-Token" header; without one every call answers 4011.
//   POST /xhr/front/trade/order/place/batch/get  {"reservationRecordIdList"}
//        the batch that the member's won, unpaid reservation records would
//        become: one group per pickup store, prices from the day's items,
//        the pay channels, the time left to pay and a new transactionId.
//        4030 (shown to the member) for an empty list, a record of another member (or unknown), a
//        record not won, already ordered or past its pay time.
//   POST .../place/batch/create  {"reservationRecordIdList", "transactionId",
//        "deliverMethod", "payChannel"}: 2000 {"orderId"}; 4030 for a
//        transaction that is unknown, of another member or for other records,
//        and for records that became orders already (a record becomes an order
//        once), and for a pay channel not offered.
//   POST /xhr/front/trade/order/standard/compose  {"itemList", "deliverMethod",
//        "addressInfo": {"shipAddressId"}, "selfPickUpSite", "bizId"}: the
//        order the cart's lines would become, priced from the server's own
//        item table (checkoutItems), with delivery methods, prices per method,
//        the member's address (the one named, else the default) and a new
//        transactionId. 4030 for no lines, an unknown sku, a count below 1, an
//        address the member does not have. Both are checked against the
//        request keys the server holds (setRequestKey).
//   POST .../standard/submit  {"itemList", "transactionId", "payChannel",
//        "deliverMethod", "addressInfo", "selfPickUpSite", "invoiceSubmitDTO"}:
//        2000 {"orderId", "orderIdList"}; 4030 for an unknown, another member's
//        or an already submitted transaction, a method not offered, delivery
//        without an address of the member, pickup without a city; 4031
//        "门店已售罄" while the store is sold out (setSoldOut).
//   GET  /xhr/front/mall/shop/selfPickUp/getAllCity  2000 {"cityList"}.
//   POST /kv-steer/trade/won-reservation  steering for runs over HTTP: 2000
//        {"ids"} of the member's won, unpaid records (a reservation without a
//        result becomes won, the reservation clock just past its results), or
//        {"ids": [], "sessionId"} after moving the clock into today's window.
// Amounts are exact hundredths: texts "1499.00" are read into whole cents.
// State lives under "trade" in the server's state object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandTrade {

void install(KVLocalServer& server);

// An unpaid order; its payment is registered with the payment host under a
// new transaction number, which is answered.
std::string addOrder(KVLocalServer& server, const std::string& orderId, const std::string& amount,
                     int payResultQueryTimeout = 30, long long countdownSeconds = 900);
// The payment host's transaction number of an order ("" when unknown).
std::string tradeNumber(KVLocalServer& server, const std::string& orderId);

// Exact money texts: "12.5" → 1250 cents; nullopt for anything else.
std::optional<int64_t> centsOf(const std::string& text);
std::string centsText(int64_t cents);

// Steering of the order-making routes. Pay channels offered by apply-pay and
// checkout (null: the default two, 0 online and 1 at the store).
void setPayChannels(KVLocalServer& server, const nlohmann::json& channels);
// A request key the server holds: the key image's digest the app sends as
// "QV-Info", the 32-character key and the 16-character IV. Once one is held,
// compose and submit answer 4030 "请求参数错误" unless "QV-Info" names a held
// key and "encryptParams" (the parameters' JSON text under that key,
// AES-256-CBC in Base64) matches the plain parameters sent with it; so does
// the reservation server's reserve.
void setRequestKey(KVLocalServer& server, const std::string& info, const std::string& key, const std::string& iv);
// Forgets every request key: plain parameters are taken again.
void clearRequestKeys(KVLocalServer& server);
// The check above for a protected request's JSON body (compose, submit, and
// the reservation server's reserve): true while no key is held.
bool passesRequestSecurity(KVLocalServer& server, const KVServerRequest& request, const nlohmann::json& body);
// The rich-text segments of apply-pay's online-pay tip ("payDialogTip" of
// the batch; null: none sent).
void setPayDialogTip(KVLocalServer& server, const nlohmann::json& segments);
// The checkout's item table: skuId → {"spuName", "price", "unitName",
// "storeId", "skuPicUrl"} (null restores the default table).
void setCheckoutItems(KVLocalServer& server, const nlohmann::json& items);
nlohmann::json checkoutItems(KVLocalServer& server);
// The pickup cities answered (null restores the default list).
void setPickupCities(KVLocalServer& server, const nlohmann::json& cities);
// While true, submitting a checkout answers 4031.
void setSoldOut(KVLocalServer& server, bool soldOut);
// The orders made so far through apply-pay and checkout, in order, as put
// into the order book.
nlohmann::json createdOrders(KVLocalServer& server);

}  // namespace KVBrandTrade
