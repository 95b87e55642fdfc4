// The order endpoints of the local brand server: the member's order list
// with paging, an order's detail, cancelling with its progress steps, and
// pickup codes. Orders come from the shared order book (KVBrandOrderBook),
// where the trade back end and tests put them in the shape of the detail
// answer; whether an order is paid is the payment host's word (asked through
// KVBrandTrade's transaction number and KVBrandPay).
//
//   GET  /xhr/front/trade/order/list/get?lastOrderId=&size=
//        2000 {orderList: [list item], hasMore}. Orders newest first;
//        lastOrderId "0" starts at the first, otherwise the page starts after
//        that order (an unknown id answers an empty page); size 1 to 50
//        (default 20).
//   GET  /xhr/front/trade/order/detail/get?orderId=    2000 the detail.
//   POST /xhr/front/trade/order/ops/cancel  {orderId, orderStatus}
//        2000 {opResult: true, successDesc}; 4010 when the order is not the
//        member's, when orderStatus is not its current status, or when it is
//        neither awaiting payment (0) nor pickup (1).
//   GET  /xhr/front/trade/pickupCode/get?orderId=     2000 {pickUpCode}: a
//        twelve-digit code that changes at every 30 s boundary of the
//        server's clock; 4010 unless the order awaits pickup (status 1) or is
//        to be paid at the store (status 0, payChannel 1).
// Every route answers 4011 without a "QV-Token" header.
//   POST /xhr/local/orders/seed  {member, paid, ifNoPaid, fields}: for scripts,
//        seeds an order (paid at the payment host when asked) for the member,
//        or with ifNoPaid answers the member's first order awaiting pickup when
//        there is one; 2000 {orderId, seeded}.
//
// An order as answered now: status 0 becomes 1 ("待提货") once the payment
// host says paid, and 7 ("已关闭") once its pay deadline has passed unpaid.
// The pay deadline is the record's "payDeadline" (ms), else its createTime
// plus remainPayTime. A cancelled order moves a step every 60 s of the
// server's clock: 2 "取消申请已提交", 3 "门店已确认取消", then for a paid
// order 4 "退款处理中" and 5 "退款已原路退回", for an unpaid one 5 "订单已取消".
// Amounts are texts; where the server adds them up it does so in cents.
// The server's clock is steerable (setNow). State lives under "orders".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandOrder {

void install(KVLocalServer& server);

// The server's clock in ms since 1970 (nullopt: the real clock).
void setNow(KVLocalServer& server, std::optional<int64_t> nowMs);
int64_t now(KVLocalServer& server);

// Puts an order into the member's book and registers its payment with the
// trade back end. `fields` are laid over a complete record (one goods line
// of "1499.00", a pickup store, the reserving person, 15 minutes to pay);
// answers its id (fields["orderId"], else a new one), or "" when that id
// is already in the book.
std::string seedOrder(KVLocalServer& server, const std::string& member, const nlohmann::json& fields = nlohmann::json::object());
// Pays an order at the payment host.
void markPaid(KVLocalServer& server, const std::string& orderId);
// The order as the detail route would answer it now (null when unknown).
nlohmann::json detail(KVLocalServer& server, const std::string& orderId);
// The pickup code the server answers at that time.
std::string pickUpCode(const std::string& orderId, int64_t atMs);
// Cancels requested so far, in order ({orderId, orderStatus}).
nlohmann::json cancels(KVLocalServer& server);

}  // namespace KVBrandOrder
