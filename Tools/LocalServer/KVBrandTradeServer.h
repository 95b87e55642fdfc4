// The trade back end of the local brand server: an order's pay data, and
// whether it is paid. An order's payment lives at the payment host
// (KVBrandPayServer): paying it there makes it paid here.
//
//   POST /xhr/front/trade/order/pay        {"orderId", "payChannel"}: 2000 with
//        {channelTradeSn, outTradeNo, totalAmount, extInfo, payResultQueryTimeout};
//        4010 "订单不存在" for an unknown order, 4010 "订单已支付" for a paid one.
//   GET  /xhr/front/trade/order/payResult?orderId=   2000 {"paySuccess": bool};
//        4010 for an unknown order.
// State lives under "trade" in the server's state object.
#pragma once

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

}  // namespace KVBrandTrade
