// The cart, recommendation and invoice endpoints of the local brand server.
// Every member (the "QV-Token" header; a call without one is 4011) has a
// cart of lines, each a goods item of the server's own item table in a
// store, counted, checked or not, possibly no longer valid.
//
//   POST /xhr/front/trade/cart/getCarts      {}                 the whole cart
//   POST /xhr/front/trade/cart/updateCheck   {"ids": [ints], "checked": bool}
//   POST /xhr/front/trade/cart/updateCount   {"id": int, "count": int, "operation": 0|1|2}
//   POST /xhr/front/trade/cart/delete        {"ids": [ints]}
//   POST /xhr/front/trade/cart/add           {"skuId": text, "count": int}
//   POST /xhr/front/trade/cart/getMiniCartNum {}                number of goods
//        Each change answers the whole cart. A body of the wrong shape is
//        4010 "参数错误"; a count under 1 is 4010; a count over the line's
//        limit is cut to it and the cart carries the toast "该商品最多购买N件";
//        changing an invalid line is 4030 "商品已失效"; an unknown line id
//        is 4030 "商品不存在".
//   POST /xhr/front/mall/item/popular        {"lastItemCode"?, "allItemCodeList"?}
//        pages of kRecommendPageSize popular goods after the cursor, with
//        the code list of all of them and hasMore.
//   POST /xhr/front/trade/invoice/saveTempInvoice  the invoice dictionary
//   POST /xhr/front/trade/invoice/supply            the same with "orderId" (a number)
//        4010 with the form's messages for a missing title, tax number,
//        mobile and so on; supply without a whole positive "orderId" is 4010
//        "订单号不正确". Stored per member and readable back.
//   POST /xhr/local/cart/seed {"token", "lines": [{"skuId", "count", "checked", "invalid"}]}
//        fills a member's cart (for scripts and the tour); answers the line ids.
//
// Cart money is kept in hundredths of a yuan, so totals are exact.
// State lives under "cart"; reset() forgets it (install the routes again).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandCart {

inline constexpr int kRecommendPageSize = 4;

void install(KVLocalServer& server);

struct LineSeed {
    std::string skuId;     // an item of the table (itemTable()); unknown ones are refused
    int64_t count = 1;
    bool checked = false;
    bool invalid = false;  // shown in the group of lines that can no longer be bought
};
// Adds a line to the member's cart and answers its id (0 when the item is unknown).
int64_t seedLine(KVLocalServer& server, const std::string& token, const LineSeed& seed);
// The member's cart as getCarts answers it.
nlohmann::json cart(KVLocalServer& server, const std::string& token);
// The server's goods: [{skuId, itemName, shopId, shopName, priceFen, unit, limit}].
nlohmann::json itemTable();

// Steering. The next call of the path (for any member) answers this code
// and message instead of its work.
void failNext(KVLocalServer& server, const std::string& path, int code, const std::string& message);
// The next call of the path answers success with this value as its data
// (a malformed answer when it is not a cart).
void answerNextWithData(KVLocalServer& server, const std::string& path, const nlohmann::json& data);
// The member's next cart answer carries this toast.
void setNextToast(KVLocalServer& server, const std::string& token, const std::string& toast);
// Recommendations: how many goods the feed has (default 9), and whether
// their item codes are left out (a page without a cursor).
void setRecommendations(KVLocalServer& server, int count, bool withoutCodes = false);

// Invoices stored for the member: [{"kind": "temp"|"order", "info": {...}}].
nlohmann::json invoices(KVLocalServer& server, const std::string& token);

}  // namespace KVBrandCart
