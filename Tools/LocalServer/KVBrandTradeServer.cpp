/*
 * Makes and pays orders in two ways, each in two steps. A member's won reservations, or a basket
 * of items, are first priced under a fresh transaction id; the second request names that id, is
 * checked and priced again, and claims it so that one order results. The order is then registered
 * with the payment host and put into the member's order book, and the pay routes look up its trade
 * number by order id. All of this lives under "trade" in the server state, next to the steering
 * values that the setters write and a null resets.
 */
#include "LocalServer/KVBrandTradeServer.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <set>
#include <variant>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "LocalServer/KVBrandAddressServer.h"
#include "LocalServer/KVBrandOrderBook.h"
#include "LocalServer/KVBrandOrderServer.h"
#include "LocalServer/KVBrandPayServer.h"
#include "LocalServer/KVBrandReservationServer.h"
#include "LocalServer/KVBrandShopServer.h"
#include "LocalServer/KVBrandImages.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace {

using kvserver::memberOf;
using kvserver::text;

constexpr const char* kTradeStateKey = "trade";

// Repairs the containers on each call, so callers can index them without checks even when only a
// part of the state exists. The steering values are not created here: their absence means that the
// default holds. Use the reference only inside the updateState callback.
nlohmann::json& tradeState(nlohmann::json& all) {
    nlohmann::json& trade = all[kTradeStateKey];
    if (!trade.is_object()) trade = {{"orders", nlohmann::json::object()}};
    for (const char* key : {"batches", "placed", "composes"})
        if (!trade[key].is_object()) trade[key] = nlohmann::json::object();
    if (!trade["created"].is_array()) trade["created"] = nlohmann::json::array();
    return trade;
}

// Hands out a copy, so the caller can go on without the state lock. An unknown id gives null,
// which callers test with is_object.
nlohmann::json order(KVLocalServer& server, const std::string& orderId) {
    nlohmann::json found;
    server.updateState([&](nlohmann::json& all) {
        const nlohmann::json& orders = tradeState(all)["orders"];
        auto it = orders.find(orderId);
        if (it != orders.end()) found = *it;
    });
    return found;
}

// The order a pay request names: the body's "orderId" (a string or a number), else the query's.
std::string tradeOrderIdOf(const KVServerRequest& request) {
    const nlohmann::json body = request.json();
    // A body id of another type, such as null or a fraction, is passed over and the query is read
    // instead.
    if (body.is_object() && body.contains("orderId")) {
        const auto& id = body["orderId"];
        if (id.is_string()) return id.get<std::string>();
        if (id.is_number_integer()) return std::to_string(id.get<long long>());
    }
    return kvserver::param(request, "orderId");
}

}  // namespace

namespace KVBrandTrade {

// Defined further down, behind the helpers for pricing and records that its routes need.
void installOrderMaking(KVLocalServer& server);

void install(KVLocalServer& server) {
    installOrderMaking(server);
    server.route(KVServerHost::API, "POST", "/xhr/front/trade/order/pay", [&server](const KVServerRequest& request) {
        const std::string orderId = tradeOrderIdOf(request);
        const nlohmann::json found = order(server, orderId);
        if (!found.is_object()) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "订单不存在");
        const std::string tn = found["tn"].get<std::string>();
        // Payment is asked of the payment host by trade number; the order entry here holds no paid
        // flag that could drift from it.
        if (KVBrandPay::isPaid(server, tn)) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "订单已支付");
        // Sent as JSON text inside the JSON answer, hence the dump() below.
        const nlohmann::json extInfo = {{"COUNTDOWN_SECOND", found["countdown"]}, {"MSG_429", "当前支付人数较多，请稍后再试"}};
        return KVServerResponse::envelope({{"channelTradeSn", tn},
                                           {"outTradeNo", "SO" + orderId},
                                           {"totalAmount", found["amount"]},
                                           {"extInfo", extInfo.dump()},
                                           {"payResultQueryTimeout", found["timeout"]}});
    });
    server.route(KVServerHost::API, "GET", "/xhr/front/trade/order/payResult", [&server](const KVServerRequest& request) {
        const std::string orderId = tradeOrderIdOf(request);
        const nlohmann::json found = order(server, orderId);
        if (!found.is_object()) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "订单不存在");
        return KVServerResponse::envelope({{"paySuccess", KVBrandPay::isPaid(server, found["tn"].get<std::string>())}});
    });
}

std::string addOrder(KVLocalServer& server, const std::string& orderId, const std::string& amount,
                     int payResultQueryTimeout, long long countdownSeconds) {
    // Counts up across all orders of the process, so two trade numbers made in the same second
    // still differ. With second 1700000000, count 3 and the order "S-1234" the number is
    // "1700000000KV3TS-1234". Adding an order id again replaces its entry and gives it a new
    // number.
    static std::atomic<long long> sequence{0};
    const long long now = kvserver::realNowMs() / 1000;
    const std::string tn = std::to_string(now) + "KV" + std::to_string(++sequence) + "T" + orderId.substr(0, 16);
    server.updateState([&](nlohmann::json& all) {
        tradeState(all)["orders"][orderId] = {{"tn", tn},
                                              {"amount", amount},
                                              {"timeout", std::to_string(payResultQueryTimeout)},
                                              {"countdown", countdownSeconds}};
    });
    // Comes last, and outside the callback above; the payment host knows the order by its trade
    // number, not by the order id.
    KVBrandPay::addOrder(server, tn, amount);
    return tn;
}

std::string tradeNumber(KVLocalServer& server, const std::string& orderId) {
    const nlohmann::json found = order(server, orderId);
    return found.is_object() ? found["tn"].get<std::string>() : std::string();
}

}  // namespace KVBrandTrade

// ---------------------------------------------------------------- order making

namespace {

using KVBrandTrade::centsOf;

// The reservation server's default pay window after the results (minutes).
constexpr int64_t kPayMinutes = 30;
// Milliseconds from the start of the brand's day to the results, at 18:00. With the pay window of
// 30 minutes a won record is payable from 18:00 until just before 18:30.
constexpr int64_t kResultsHourMs = 18LL * 3600 * 1000;
constexpr int kSoldOutCode = 4031;
// Refusals the order screens show with the server's message.
constexpr int kRefusedCode = 4030;

// An integer, or its decimal text (an optional minus, at most 18 characters); nullopt otherwise.
std::optional<int64_t> integerOf(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_string()) {
        const std::string t = v.get<std::string>();
        // Eighteen characters always fit into 64 bits, whose largest value has 19 digits, so stoll
        // below cannot overflow. "007" gives 7; "", "-", "+5" and "1.5" give nothing.
        if (t.empty() || t.size() > 18) return std::nullopt;
        size_t i = t[0] == '-' ? 1 : 0;
        if (i == t.size()) return std::nullopt;
        for (size_t j = i; j < t.size(); ++j)
            if (t[j] < '0' || t[j] > '9') return std::nullopt;
        return std::stoll(t);
    }
    return std::nullopt;
}

// Carries the reason in the envelope's code and message, with null as data, so the app shows it
// like any other server refusal.
KVServerResponse refuse(const std::string& message, int code = kRefusedCode) {
    return KVServerResponse::envelope(nullptr, code, message);
}

nlohmann::json defaultChannels() {
    // recordOrder describes type 1 as payment at the store and any other type as online, so a new
    // type here needs a text there too.
    return nlohmann::json::array({{{"type", 0}, {"desc", "线上支付"}, {"defaultChannel", true}, {"disabled", false}},
                                  {{"type", 1}, {"desc", "到店付款"}, {"defaultChannel", false}, {"disabled", false}}});
}

nlohmann::json defaultCheckoutItems(const KVLocalServer& server) {
    // Each row is a pair that begins with a string, which makes the JSON library build an object
    // keyed by SKU instead of an array. Prices are text that centsOf must be able to read, and
    // items with the same storeId end up in one group of the checkout.
    return {
        {"2478", {{"spuName", "典藏酒 500ml"}, {"price", "1499.00"}, {"unitName", "瓶"}, {"storeId", "S100"},
                  {"skuPicUrl", KVBrandImages::url(server, "product-1.png")}}},
        {"3311", {{"spuName", "生肖纪念酒 375ml"}, {"price", "2199.50"}, {"unitName", "瓶"}, {"storeId", "S100"},
                  {"skuPicUrl", KVBrandImages::url(server, "product-2.webp")}}},
        {"5001", {{"spuName", "品鉴小酒 100ml"}, {"price", "0.10"}, {"unitName", "瓶"}, {"storeId", "S200"},
                  {"skuPicUrl", KVBrandImages::url(server, "product-3.png")}}},
    };
}

nlohmann::json defaultCities() {
    return nlohmann::json::array({
        {{"provinceId", "310000"}, {"cityId", "310100"}, {"provinceName", "上海市"}, {"cityName", "上海市"}},
        {{"provinceId", "320000"}, {"cityId", "320100"}, {"provinceName", "江苏省"}, {"cityName", "南京市"}},
        {{"provinceId", "320000"}, {"cityId", "320500"}, {"provinceName", "江苏省"}, {"cityName", "苏州市"}},
        {{"provinceId", "110000"}, {"cityId", "110100"}, {"provinceName", "北京市"}, {"cityName", "北京市"}},
    });
}

// Makes a complete store for whatever id it gets, so an order always has one to show.
nlohmann::json storeOf(const std::string& storeId) {
    return {{"storeId", storeId},
            {"storeName", "门店" + storeId},
            {"storeAddress", "本地路 1 号 " + storeId},
            {"tenantName", "本地经销商"},
            {"phone", "021-00000000"},
            {"deliveryTag", "自提"},
            {"storeOpenTimeDesc", "09:00-21:00"},
            {"provinceId", "310000"},
            {"lat", 31.23},
            {"lng", 121.47}};
}

// A reservation's shop as the shops file names it (the one the member chose
// from the shop lists), else the made-up one.
nlohmann::json storeOf(KVLocalServer& server, const std::string& storeId) {
    // Starts from the made-up store, so the fields the shops file does not supply here, such as
    // phone and coordinates, are still present.
    nlohmann::json store = storeOf(storeId);
    const nlohmann::json shop = KVBrandShop::shop(server, storeId);
    if (!shop.is_object()) return store;
    const auto field = [&](const char* key) {
        const auto it = shop.find(key);
        return it != shop.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    store["storeName"] = field("name");
    store["storeAddress"] = field("address");
    store["tenantName"] = field("tenantName");
    // Replaced only when both ends are known; otherwise the made-up hours stay, rather than half a
    // range.
    if (!field("openStartTime").empty() && !field("openEndTime").empty())
        store["storeOpenTimeDesc"] = field("openStartTime") + "-" + field("openEndTime");
    return store;
}

nlohmann::json channelsOf(KVLocalServer& server) {
    const nlohmann::json trade = server.state(kTradeStateKey);
    // A stored null counts as not set, so setPayChannels with null brings the defaults back.
    if (trade.is_object() && trade.contains("payChannels") && !trade["payChannels"].is_null()) return trade["payChannels"];
    return defaultChannels();
}

bool channelOffered(const nlohmann::json& channels, int64_t type) {
    if (!channels.is_array()) return false;
    // The type may be a number or its text in a list set by a test. A type that cannot be read
    // gives an empty optional, which equals no number.
    for (const auto& c : channels)
        if (c.is_object() && integerOf(c.value("type", nlohmann::json())) == type) return true;
    return false;
}

std::string newOrderId(const char* prefix) {
    // One counter serves all prefixes, so ids made in the same millisecond differ: "TX" at
    // 1700000000000 with count 7 gives "TX17000000000007". It starts again with the process; the
    // time in front keeps later runs apart.
    static std::atomic<long long> sequence{0};
    return prefix + std::to_string(kvserver::realNowMs()) + std::to_string(++sequence);
}

// Puts a made order into the member's book and registers its payment.
void recordOrder(KVLocalServer& server, const std::string& member, const std::string& orderId, int64_t cents,
                 const nlohmann::json& store, const nlohmann::json& lines, int64_t payChannel, int64_t remainMs) {
    // The order back end's clock, which tests steer: the remaining pay time
    // and the closed state are read against it.
    const int64_t created = KVBrandOrder::now(server);
    const std::string amount = KVBrandTrade::centsText(cents);
    // Times come in two units: remainPayTime is in milliseconds and payTimeoutSeconds is text in
    // seconds, so 1800000 ms appears as "1800". Status 0 is an order that waits for payment.
    nlohmann::json order = {
        {"orderId", orderId},
        {"status", 0},
        {"statusDesc", "待支付"},
        {"createTime", created},
        {"payChannel", payChannel},
        {"payChannelDesc", payChannel == 1 ? "到店付款" : "线上支付"},
        {"remainPayTime", remainMs},
        {"payTimeoutSeconds", std::to_string(remainMs / 1000)},
        {"orderPriceInfo", {{"realPrice", amount}, {"realPriceDesc", "¥" + amount}}},
        {"storeInfoTO", store},
        {"orderCartItemList", lines},
    };
    // Registered with the payment host first, with this order's pay window;
    // then laid over the order back end's complete record, so the detail has
    // every card (pick-up time and code included) that a seeded order has.
    KVBrandTrade::addOrder(server, orderId, amount, 30, remainMs / 1000);
    // An empty result from the order back end keeps the order out of "created", though its payment
    // is already registered.
    if (KVBrandOrder::seedOrder(server, member, order).empty()) return;
    server.updateState([&](nlohmann::json& all) { tradeState(all)["created"].push_back(order); });
}

// A record that may be paid now, with the milliseconds until its window closes. payableRecord
// returns it only with more than 0 left.
struct WonRecord {
    nlohmann::json record;
    int64_t leftMs = 0;
};

// The member's record as payable now, or the reason it is not.
std::variant<WonRecord, std::string> payableRecord(const nlohmann::json& reservation, const nlohmann::json& trade,
                                                   const std::string& member, const std::string& id, int64_t now) {
    // value() throws on anything but an object, so a state that is not there yet is read as an
    // empty object. The missing reservation list then fails the array test below and is answered
    // as an unknown record.
    const auto field = [](const nlohmann::json& j, const char* key) {
        return j.is_object() ? j.value(key, nlohmann::json::object()) : nlohmann::json::object();
    };
    const nlohmann::json records = field(reservation, "reservations");
    if (!records.is_array()) return std::string("申购单不存在");
    for (const auto& r : records) {
        if (text(r.value("reservationId", nlohmann::json())) != id) continue;
        // A record of another member ends the search and gets the same answer as an id that does
        // not exist.
        if (r.value("token", std::string()) != member) break;
        // Two marks are checked: the claim that batch/create writes here and the order noted by
        // the reservation server. Either one blocks a second payment.
        if (field(trade, "placed").contains(id) || field(reservation, "orders").contains(id))
            return std::string("申购单已下单，请勿重复支付");
        // The result set for this very record wins, then the server-wide default, then "lost".
        const nlohmann::json results = field(reservation, "results");
        const std::string result = results.is_object() && results.contains(id) && results[id].is_string()
                                       ? results[id].get<std::string>()
                                       : reservation.value("defaultResult", std::string("lost"));
        // Counted from the day of the reservation. A won record of that day read at 18:10 has
        // 18:00 + 30 min - 18:10 = 20 minutes left, 1200000 ms. Before 18:00 it is answered as not
        // won, so the result does not show early; at 18:30 sharp nothing is left and it has
        // expired.
        const int64_t resultsAt = KVBrandReservation::brandMidnight(r.value("time", int64_t(0))) + kResultsHourMs;
        if (result != "won" || now < resultsAt) return std::string("申购单未中签");
        const int64_t left = resultsAt + kPayMinutes * 60 * 1000 - now;
        if (left <= 0) return std::string("支付时间已过，申购失效");
        return WonRecord{r, left};
    }
    return std::string("申购单不存在");
}

// A missing or malformed list gives no ids, which buildBatch refuses with its request to choose a
// record. The ids are brought to text, the form in which payableRecord and the claims compare
// them.
std::vector<std::string> recordIdList(const nlohmann::json& body) {
    std::vector<std::string> ids;
    if (!body.is_object()) return ids;
    const auto it = body.find("reservationRecordIdList");
    if (it == body.end() || !it->is_array()) return ids;
    for (const auto& v : *it) ids.push_back(text(v));
    return ids;
}

// What buildBatch works out: the answer for the app, and beside it the plain values that
// batch/create needs to record the order. The lines appear twice, grouped by store in data and
// flat in lines.
struct Batch {
    nlohmann::json data;
    nlohmann::json stores;  // storeId → store
    nlohmann::json lines;
    int64_t cents = 0;
    int64_t remainMs = 0;
};

// The batch the records would become, or the reason they cannot.
std::variant<Batch, std::string> buildBatch(KVLocalServer& server, const std::string& member,
                                            const std::vector<std::string>& ids) {
    // Used for the preview and again for the order itself, so both pass the same checks and come
    // to the same prices. It only reads and claims nothing; one record that cannot be paid refuses
    // the whole batch with its reason.
    if (ids.empty()) return std::string("请选择申购单");
    const nlohmann::json reservation = server.state("reservation");
    nlohmann::json trade;
    server.updateState([&](nlohmann::json& all) { trade = tradeState(all); });
    // The reservation server's clock, which tests can move, as results and pay windows are
    // reckoned on it.
    const int64_t now = KVBrandReservation::now(server);
    Batch batch;
    // Starts at the maximum so that the first record sets it. With 20 and 5 minutes left the batch
    // has 5: it must be paid before its first record expires.
    batch.remainMs = INT64_MAX;
    nlohmann::json groups = nlohmann::json::array();
    std::set<std::string> seen;
    for (const auto& id : ids) {
        // insert tells whether the id was new, so a repeated id is refused instead of being
        // charged twice.
        if (!seen.insert(id).second) return std::string("申购单重复");
        auto payable = payableRecord(reservation, trade, member, id, now);
        if (auto* why = std::get_if<std::string>(&payable)) return *why;
        const auto& won = std::get<WonRecord>(payable);
        const std::string itemId = text(won.record.value("itemId", nlohmann::json()));
        const std::string shopId = text(won.record.value("shopId", nlohmann::json()));
        nlohmann::json item;
        for (const auto& known : reservation.value("items", nlohmann::json::array()))
            if (text(known.value("itemCode", nlohmann::json())) == itemId) item = known;
        const auto unit = centsOf(item.value("price", std::string()));
        if (!unit) return std::string("商品不存在");
        // A missing, unreadable or lower count is taken as 1. Two bottles at "1499.00" add 149900
        // * 2 = 299800 cents.
        const int64_t count = std::max<int64_t>(1, integerOf(won.record.value("count", nlohmann::json(1))).value_or(1));
        batch.cents += *unit * count;
        batch.remainMs = std::min(batch.remainMs, won.leftMs);
        nlohmann::json line = {{"count", count},         {"showActualPrice", "¥" + KVBrandTrade::centsText(*unit)},
                               {"skuId", itemId},        {"skuPicUrl", item.value("pictureV2", "")},
                               {"specValueList", nlohmann::json::array()}, {"spuId", itemId},
                               {"spuName", item.value("title", "")}, {"status", "1"},
                               {"storeId", shopId},      {"unitName", "瓶"}};
        batch.lines.push_back(line);
        // Keeps one group per shop, in the order the shops first appear. push_back can move the
        // array's elements, so the iterator is fetched again after it.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const nlohmann::json& g) { return g["storeInfo"]["storeId"] == shopId; });
        if (group == groups.end()) {
            const nlohmann::json store = storeOf(server, shopId);
            groups.push_back({{"storeInfo", store}, {"orderCartItemList", nlohmann::json::array()}});
            group = std::prev(groups.end());
            batch.stores[shopId] = store;
        }
        (*group)["orderCartItemList"].push_back(line);
    }
    // Reserved items are collected at the store, so the freight is zero and the total equals the
    // sum of the items.
    const std::string total = "¥" + KVBrandTrade::centsText(batch.cents);
    batch.data = {{"batchPlaceOrderTOList", groups},
                  {"payChannelList", channelsOf(server)},
                  {"orderPrice", {{"showActualPrice", total}, {"itemPrice", total}, {"freightPrice", "¥0.00"}}},
                  {"orderRuleInfo", {{"title", "提货规则"}, {"content", "请于订单支付后 7 日内携带身份证件到门店提货。\n逾期未提视为放弃。"}}},
                  {"remainTime", batch.remainMs}};
    if (trade.is_object() && trade.contains("payDialogTip") && !trade["payDialogTip"].is_null())
        batch.data["payDialogTip"] = trade["payDialogTip"];
    return batch;
}

// ---- checkout

nlohmann::json itemTable(KVLocalServer& server) {
    const nlohmann::json trade = server.state(kTradeStateKey);
    // A table that was set replaces the defaults as a whole; null brings them back. Prices and
    // stores of compose and submit both come from here, not from the request.
    if (trade.is_object() && trade.contains("checkoutItems") && !trade["checkoutItems"].is_null())
        return trade["checkoutItems"];
    return defaultCheckoutItems(server);
}

// The priced basket: data is the answer to the app, while lines, store and cents go into the order
// on submit. cents is keyed by delivery method, with 0 for pick-up at the store and 1 for
// delivery.
struct Compose {
    nlohmann::json data;
    nlohmann::json lines;
    nlohmann::json store;
    std::map<int64_t, int64_t> cents;  // delivery method → amount due
};

// Freight of 10.00, waived for baskets from 500.00 on. One item at "0.10" comes to 10 + 1000 =
// 1010 cents, shown as 10.10; items worth exactly 50000 cents pay none.
constexpr int64_t kFreightCents = 1000;
constexpr int64_t kFreeFreightFromCents = 50000;

std::variant<Compose, std::string> buildCompose(KVLocalServer& server, const std::string& member, const nlohmann::json& body) {
    // Reads the basket from the request but takes only SKU and count from it. compose and submit
    // share this function, so the amount charged follows the same rules as the one shown.
    const nlohmann::json items = body.is_object() ? body.value("itemList", nlohmann::json()) : nlohmann::json();
    if (!items.is_array() || items.empty()) return std::string("请选择商品");
    const nlohmann::json table = itemTable(server);
    Compose c;
    int64_t itemCents = 0;
    nlohmann::json stores = nlohmann::json::array();
    for (const auto& entry : items) {
        if (!entry.is_object()) return std::string("商品信息有误");
        const std::string sku = text(entry.value("skuId", nlohmann::json()));
        const auto count = integerOf(entry.value("count", nlohmann::json()));
        if (!table.contains(sku)) return std::string("商品不存在");
        // The limit of 99 applies to each entry, not to the sum of entries with the same SKU.
        if (!count || *count < 1 || *count > 99) return std::string("商品数量有误");
        const auto& item = table[sku];
        const auto unit = centsOf(item.value("price", std::string()));
        if (!unit) return std::string("商品不存在");
        itemCents += *unit * *count;
        const std::string storeId = item.value("storeId", std::string("S100"));
        nlohmann::json line = {{"storeId", storeId},        {"unitName", item.value("unitName", "")},
                               {"showActualPrice", "¥" + KVBrandTrade::centsText(*unit)},
                               {"skuId", sku},              {"spuId", sku},
                               {"spuName", item.value("spuName", "")}, {"skuPicUrl", item.value("skuPicUrl", "")},
                               {"specValueList", nlohmann::json::array()}, {"count", *count}, {"status", 1}};
        c.lines.push_back(line);
        auto store = std::find_if(stores.begin(), stores.end(),
                                  [&](const nlohmann::json& s) { return s["storeId"] == storeId; });
        if (store == stores.end()) {
            stores.push_back(storeOf(storeId));
            stores.back()["orderCartItemList"] = nlohmann::json::array();
            store = std::prev(stores.end());
        }
        (*store)["orderCartItemList"].push_back(line);
    }
    // There is at least one store, since the list is not empty and each entry that passes adds to
    // one. The store of the first item becomes the store of the whole order.
    c.store = stores.front();
    // The member's address: the one named, else the default one.
    const nlohmann::json book = KVBrandAddress::addresses(server, member);
    nlohmann::json address;
    const nlohmann::json info = body.value("addressInfo", nlohmann::json());
    if (info.is_object() && info.contains("shipAddressId")) {
        // An id that is named but unreadable or not in the member's book is refused, never swapped
        // for the default address. The test of wanted is needed because two empty optionals
        // compare as equal, so an address without an id would otherwise match.
        const auto wanted = integerOf(info["shipAddressId"]);
        if (book.is_array())
            for (const auto& a : book)
                if (wanted && integerOf(a.value("shipAddressId", nlohmann::json())) == wanted) address = a;
        if (address.is_null()) return std::string("收货地址不存在");
    } else if (book.is_array()) {
        // Without a named address the one marked as default is used, else the first in the book.
        // With an empty book the address stays null and the answer simply has none.
        for (const auto& a : book)
            if (a.value("dft", false)) address = a;
        if (address.is_null() && !book.empty()) address = book.front();
    }
    const std::string items0 = KVBrandTrade::centsText(itemCents);
    const int64_t freight = itemCents >= kFreeFreightFromCents ? 0 : kFreightCents;
    c.cents[0] = itemCents;
    c.cents[1] = itemCents + freight;
    c.cents[2] = itemCents + freight;
    // The parts add up to the amount shown: items plus freight minus deduction. Delivery of goods
    // worth 600.00 shows freight 10.00, deduction -10.00 and 600.00 to pay; for pick-up both
    // freight figures are zero.
    auto price = [&](int64_t method) {
        return nlohmann::json{{"showActualPrice", "¥" + KVBrandTrade::centsText(c.cents[method])},
                              {"itemPrice", "¥" + items0},
                              {"freightPrice", "¥" + KVBrandTrade::centsText(method == 0 ? 0 : kFreightCents)},
                              {"deductFreightPrice", "-¥" + KVBrandTrade::centsText(method == 0 ? 0 : kFreightCents - freight)}};
    };
    // Stays -1 while the app has not chosen yet. The answer passes that back and shows the price
    // for delivery; submit later insists on 0 or 1.
    const auto method = integerOf(body.value("deliverMethod", nlohmann::json(-1))).value_or(-1);
    nlohmann::json pickup = body.value("selfPickUpSite", nlohmann::json());
    if (!pickup.is_object()) pickup = defaultCities()[0];
    c.data = {{"orderCartItemList", c.lines},
              {"storeList", stores},
              {"orderPrice", price(method == 0 ? 0 : 1)},
              {"remainTime", 0},
              {"deliverMethod", method},
              {"invoiceInitVO",
               {{"invoiceEnable", true}, {"editEnable", true}, {"emailEnable", false},
                {"normalInvoiceVO", {{"type", 0}, {"titleType", 0}}}, {"addTaxInvoiceVO", nlohmann::json::object()}}},
              {"payChannelList", channelsOf(server)},
              {"deliverMethodList", nlohmann::json::array({{{"type", 0}, {"desc", "门店自提"}}, {{"type", 1}, {"desc", "快递配送"}}})},
              {"orderPriceMap", {{"0", price(0)}, {"1", price(1)}}},
              {"selfPickUpSite", pickup},
              {"composeController", {{"addressList", {1, 2}}, {"cityList", {0}}, {"selectAddressFlag", 1}}}};
    if (!address.is_null())
        c.data["userAddress"] = {{"shipAddressId", address.value("shipAddressId", nlohmann::json(0))},
                                 {"fullAddress", address.value("fullAddress", "")},
                                 {"name", address.value("name", "")},
                                 {"mobile", address.value("mobile", "")}};
    return c;
}

// AES-256-CBC (PKCS#7) of a Base64 text under a key and IV text; the key and
// IV are zero-padded to their sizes as the app's cipher pads them.
std::optional<std::string> aesDecrypt(const std::string& base64, const std::string& key, const std::string& iv) {
    // A longer key would overrun the 32-byte buffer below, so it is refused; of the IV only the
    // first 16 bytes are used.
    if (key.size() > 32) return std::nullopt;
    // OpenSSL's streaming decoder skips line breaks and handles the padding.
    std::string cipher(base64.size() / 4 * 3 + 80, '\0');
    int decoded = 0, tail = 0;
    EVP_ENCODE_CTX* decoder = EVP_ENCODE_CTX_new();
    EVP_DecodeInit(decoder);
    // Both steps must succeed: the update reports bad characters with a negative value, and the
    // final call fails on an incomplete group of four.
    const bool readable =
        EVP_DecodeUpdate(decoder, reinterpret_cast<unsigned char*>(cipher.data()), &decoded,
                         reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size())) >= 0 &&
        EVP_DecodeFinal(decoder, reinterpret_cast<unsigned char*>(cipher.data()) + decoded, &tail) == 1;
    EVP_ENCODE_CTX_free(decoder);
    if (!readable) return std::nullopt;
    cipher.resize(static_cast<size_t>(decoded + tail));
    // CBC works on whole 16-byte blocks, and PKCS#7 adds at least one byte, so even an empty text
    // has one block. Other lengths cannot be a valid message.
    if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
    unsigned char keyBytes[32] = {};
    unsigned char ivBytes[16] = {};
    std::memcpy(keyBytes, key.data(), key.size());
    std::memcpy(ivBytes, iv.data(), std::min<size_t>(iv.size(), 16));
    // One block more than the input, the room OpenSSL asks for in the output of a decrypting
    // update.
    std::string plain(cipher.size() + 16, '\0');
    int written = 0, last = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The && chain stops at the first failure, also when no context could be made; freeing a null
    // context below does nothing. The final call checks the padding, where a wrong key usually
    // shows.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, keyBytes, ivBytes) == 1 &&
                    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &written,
                                      reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size())) == 1 &&
                    EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // A plain memset just before the end of the buffer's life may be optimized away; this call is
    // not.
    OPENSSL_cleanse(keyBytes, sizeof keyBytes);
    if (!ok) return std::nullopt;
    // Cuts off padding and spare room. A 20-byte text fills 32 bytes of cipher: the update writes
    // 16, the final call the other 4.
    plain.resize(static_cast<size_t>(written + last));
    return plain;
}

}  // namespace

namespace KVBrandTrade {

// The request-security check of compose, submit and reserve. Once the server holds
// request keys, a request must name a known key image in "QV-Info" and carry
// its parameters encrypted under that key in "encryptParams", equal to the
// plain ones it sends beside them. Without keys the server cannot know the
// app's and takes the plain parameters as they are.
bool passesRequestSecurity(KVLocalServer& server, const KVServerRequest& request, const nlohmann::json& body) {
    // No entry, or an empty set of keys, switches the check off. The first setRequestKey switches
    // it on for compose, submit and reserve alike.
    const nlohmann::json trade = server.state(kTradeStateKey);
    if (!trade.is_object() || !trade.contains("requestKeys") || !trade["requestKeys"].is_object() ||
        trade["requestKeys"].empty())
        return true;
    const nlohmann::json known = trade["requestKeys"].value(request.header("QV-Info"), nlohmann::json());
    if (!known.is_object() || !body.is_object()) return false;
    const auto sealed = body.find("encryptParams");
    if (sealed == body.end() || !sealed->is_string()) return false;
    const auto plain = aesDecrypt(sealed->get<std::string>(), known.value("key", ""), known.value("iv", ""));
    if (!plain) return false;
    // A wrong key that happens to leave valid padding yields text that is no JSON; parsing without
    // exceptions turns it into a refusal.
    const nlohmann::json opened = nlohmann::json::parse(*plain, nullptr, false);
    // Compared as values, not as text, so key order and spacing do not matter. A body with "a": 1
    // beside encryptParams passes only if the opened text is an object with just "a": 1; a field
    // added or left out on either side fails.
    nlohmann::json rest = body;
    rest.erase("encryptParams");
    return !opened.is_discarded() && opened == rest;
}

// Reads a price text exactly: "1499.00" gives 149900, "0.5" gives 50 and "12." gives 1200. ".5",
// "-1", "1.234" and "" give nothing. Twelve digits before the point at most keep the result below
// 10^14, well inside 64 bits.
std::optional<int64_t> centsOf(const std::string& text) {
    // Digits, then at most two decimals; no sign, no exponent, no binary floating point.
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || whole.size() > 12 || frac.size() > 2) return std::nullopt;
    for (char ch : whole + frac)
        if (ch < '0' || ch > '9') return std::nullopt;
    int64_t cents = std::stoll(whole) * 100;
    if (!frac.empty()) cents += std::stoll(frac) * (frac.size() == 1 ? 10 : 1);
    return cents;
}

// The inverse of centsOf for amounts from zero up: 5 gives "0.05" and 149900 gives "1499.00". The
// sign is taken off first, since the remainder of a negative number is negative; -1250 gives
// "-12.50".
std::string centsText(int64_t cents) {
    const bool negative = cents < 0;
    const int64_t v = negative ? -cents : cents;
    std::string fraction = std::to_string(v % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return (negative ? "-" : "") + std::to_string(v / 100) + "." + fraction;
}

void installOrderMaking(KVLocalServer& server) {
    // Previews the batch. It remembers the member and the records under the new transaction id but
    // claims nothing, so a member can open it any number of times.
    server.route(KVServerHost::API, "POST", "/xhr/front/trade/order/place/batch/get", [&server](const KVServerRequest& request) {
        const std::string member = memberOf(request);
        if (member.empty()) return refuse("请先登录", kQVNetForcedLogoutCode);
        auto built = buildBatch(server, member, recordIdList(request.json()));
        if (auto* why = std::get_if<std::string>(&built)) return refuse(*why);
        auto& batch = std::get<Batch>(built);
        const std::string transactionId = newOrderId("TX");
        batch.data["transactionId"] = transactionId;
        const auto ids = recordIdList(request.json());
        server.updateState([&](nlohmann::json& all) {
            tradeState(all)["batches"][transactionId] = {{"member", member}, {"ids", ids}};
        });
        return KVServerResponse::envelope(batch.data);
    });

    // Turns a previewed batch into an order. The price and remaining time of the preview are not
    // taken over: they are worked out again, as the pay window may have closed since.
    server.route(KVServerHost::API, "POST", "/xhr/front/trade/order/place/batch/create", [&server](const KVServerRequest& request) {
        const std::string member = memberOf(request);
        if (member.empty()) return refuse("请先登录", kQVNetForcedLogoutCode);
        const nlohmann::json body = request.json();
        const auto ids = recordIdList(body);
        const std::string transactionId = body.is_object() ? text(body.value("transactionId", nlohmann::json())) : "";
        // A missing channel means 0, online payment; an unreadable one becomes -1, which the
        // default channels do not offer.
        const int64_t payChannel = body.is_object() ? integerOf(body.value("payChannel", nlohmann::json(0))).value_or(-1) : -1;
        nlohmann::json known;
        server.updateState([&](nlohmann::json& all) { known = tradeState(all)["batches"].value(transactionId, nlohmann::json()); });
        if (!known.is_object() || known["member"] != member) return refuse("订单信息已失效，请返回重试");
        // Sorted copies make the order of the ids irrelevant: "7", "3" matches a preview of "3",
        // "7", but a record left out or added is refused.
        auto sorted = [](std::vector<std::string> v) { std::sort(v.begin(), v.end()); return v; };
        if (sorted(known["ids"].get<std::vector<std::string>>()) != sorted(ids)) return refuse("订单信息已失效，请返回重试");
        if (!channelOffered(channelsOf(server), payChannel)) return refuse("不支持的支付方式");
        auto built = buildBatch(server, member, ids);
        if (auto* why = std::get_if<std::string>(&built)) return refuse(*why);
        const auto& batch = std::get<Batch>(built);
        // Claim the records under the lock: two creates racing make one order.
        const std::string orderId = newOrderId("A");
        // All or none: a single record already placed leaves the others unclaimed. The check in
        // buildBatch is not enough, as another request may claim a record between it and this
        // point.
        bool claimed = true;
        server.updateState([&](nlohmann::json& all) {
            auto& placed = tradeState(all)["placed"];
            for (const auto& id : ids)
                if (placed.contains(id)) claimed = false;
            if (claimed)
                for (const auto& id : ids) placed[id] = orderId;
        });
        if (!claimed) return refuse("申购单已下单，请勿重复支付");
        // Tells the reservation server which order took each record. It knows records by number,
        // so an id that is not an integer is left out.
        for (const auto& id : ids)
            if (auto n = integerOf(nlohmann::json(id))) KVBrandReservation::setOrdered(server, *n, orderId);
        recordOrder(server, member, orderId, batch.cents, batch.stores.begin().value(), batch.lines, payChannel,
                    batch.remainMs);
        return KVServerResponse::envelope({{"orderId", orderId}});
    });

    server.route(KVServerHost::API, "POST", "/xhr/front/trade/order/standard/compose", [&server](const KVServerRequest& request) {
        const std::string member = memberOf(request);
        if (member.empty()) return refuse("请先登录", kQVNetForcedLogoutCode);
        const nlohmann::json body = request.json();
        if (!KVBrandTrade::passesRequestSecurity(server, request, body)) return refuse("请求参数错误");
        auto built = buildCompose(server, member, body);
        if (auto* why = std::get_if<std::string>(&built)) return refuse(*why);
        auto& compose = std::get<Compose>(built);
        const std::string transactionId = newOrderId("TC");
        compose.data["transactionId"] = transactionId;
        // submit accepts only a transaction id entered here, and only from the same member. The
        // flag starts false and is what submit claims later.
        server.updateState([&](nlohmann::json& all) {
            tradeState(all)["composes"][transactionId] = {{"member", member}, {"submitted", false}};
        });
        return KVServerResponse::envelope(compose.data);
    });

    server.route(KVServerHost::API, "POST", "/xhr/front/trade/order/standard/submit", [&server](const KVServerRequest& request) {
        const std::string member = memberOf(request);
        if (member.empty()) return refuse("请先登录", kQVNetForcedLogoutCode);
        const nlohmann::json body = request.json();
        if (!KVBrandTrade::passesRequestSecurity(server, request, body)) return refuse("请求参数错误");
        if (!body.is_object()) return refuse("订单信息有误");
        const std::string transactionId = text(body.value("transactionId", nlohmann::json()));
        nlohmann::json known;
        server.updateState([&](nlohmann::json& all) { known = tradeState(all)["composes"].value(transactionId, nlohmann::json()); });
        if (!known.is_object() || known["member"] != member) return refuse("订单信息已失效，请返回重试");
        // A quick answer for a repeated submit. The flag is tested again under the lock further
        // down, since a second submit can pass this point at the same time.
        if (known.value("submitted", false)) return refuse("订单已提交，请勿重复提交");
        const int64_t method = integerOf(body.value("deliverMethod", nlohmann::json())).value_or(-1);
        if (method != 0 && method != 1) return refuse("请选择收货方式");
        const int64_t payChannel = integerOf(body.value("payChannel", nlohmann::json(0))).value_or(-1);
        if (!channelOffered(channelsOf(server), payChannel)) return refuse("不支持的支付方式");
        // The address is taken out and put back only for delivery, so an outdated address sent
        // along with a pick-up order cannot get it refused.
        nlohmann::json composeBody = body;
        composeBody.erase("addressInfo");
        const nlohmann::json info = body.value("addressInfo", nlohmann::json());
        if (method == 1) {
            if (!info.is_object() || !info.contains("shipAddressId")) return refuse("请选择收货地址");
            composeBody["addressInfo"] = info;
        } else if (!body.value("selfPickUpSite", nlohmann::json()).is_object()) {
            return refuse("请选择提货城市");
        }
        const nlohmann::json trade = server.state(kTradeStateKey);
        // Tested before the transaction is claimed, so the same checkout can be submitted again
        // once the steering flag is off.
        if (trade.is_object() && trade.value("soldOut", false)) return refuse("门店已售罄", kSoldOutCode);
        // Prices the items sent with this request again, so the body must carry its itemList as in
        // compose. A refusal here too leaves the transaction unclaimed.
        auto built = buildCompose(server, member, composeBody);
        if (auto* why = std::get_if<std::string>(&built)) return refuse(*why);
        const auto& compose = std::get<Compose>(built);
        // Test and set happen in one updateState call, so of two submits at once exactly one finds
        // the flag false and goes on to make an order.
        bool claimed = false;
        server.updateState([&](nlohmann::json& all) {
            auto& entry = tradeState(all)["composes"][transactionId];
            if (!entry.value("submitted", false)) claimed = true;
            entry["submitted"] = true;
        });
        if (!claimed) return refuse("订单已提交，请勿重复提交");
        const std::string orderId = newOrderId("C");
        // Checkout orders have 15 minutes to be paid, 900000 ms, unlike batches, which inherit
        // what is left of the reservation's window. at() cannot miss here: the method is 0 or 1,
        // and buildCompose fills both.
        recordOrder(server, member, orderId, compose.cents.at(method), compose.store, compose.lines, payChannel,
                    15 * 60 * 1000);
        if (method == 1) {
            server.updateState([&](nlohmann::json& all) {
                auto& last = tradeState(all)["created"].back();
                last["userAddress"] = compose.data.value("userAddress", nlohmann::json());
                last["invoice"] = body.value("invoiceSubmitDTO", nlohmann::json());
            });
        }
        return KVServerResponse::envelope({{"orderId", orderId}, {"orderIdList", {orderId}}});
    });

    // Steering for a run of the app over HTTP (the tour): the member's won,
    // unpaid reservation records; a reservation of the member that has no
    // result yet is made won and the reservation clock moved just past its
    // results; without any, the clock moves into today's open window and the
    // answer names the session to reserve in.
    server.route(KVServerHost::API, "POST", "/kv-steer/trade/won-reservation", [&server](const KVServerRequest& request) {
        const std::string member = memberOf(request);
        if (member.empty()) return refuse("请先登录", kQVNetForcedLogoutCode);
        const nlohmann::json reservation = server.state("reservation");
        nlohmann::json trade;
        server.updateState([&](nlohmann::json& all) { trade = tradeState(all); });
        const int64_t now = KVBrandReservation::now(server);
        nlohmann::json ids = nlohmann::json::array();
        // Ends up as the last of the member's records that is neither payable now nor ordered. It
        // matters only when no record is payable.
        std::optional<nlohmann::json> latest;
        for (const auto& r : reservation.value("reservations", nlohmann::json::array())) {
            if (r.value("token", std::string()) != member) continue;
            const std::string id = text(r.value("reservationId", nlohmann::json()));
            if (std::holds_alternative<WonRecord>(payableRecord(reservation, trade, member, id, now))) ids.push_back(id);
            else if (!trade["placed"].contains(id) && !reservation.value("orders", nlohmann::json::object()).contains(id)) latest = r;
        }
        if (!ids.empty()) return KVServerResponse::envelope({{"ids", ids}});
        if (latest) {
            const int64_t id = latest->value("reservationId", int64_t(0));
            KVBrandReservation::setResult(server, id, "won");
            // One minute after the results of that record's day, 18:01, which leaves 29 minutes to
            // pay. The result must be won as well, or payableRecord would still refuse the record.
            KVBrandReservation::setNow(server, KVBrandReservation::brandMidnight(latest->value("time", int64_t(0))) + kResultsHourMs + 60 * 1000);
            return KVServerResponse::envelope({{"ids", {std::to_string(id)}}});
        }
        const int64_t midnight = KVBrandReservation::brandMidnight(now);
        KVBrandReservation::setNow(server, midnight + 10LL * 3600 * 1000);
        // gmtime_r splits the time as UTC, so the brand's offset is added first to get the brand's
        // calendar day. The session id is that day as one number: year, month and day in eight
        // digits.
        const std::time_t seconds = static_cast<std::time_t>((midnight + KVBrandReservation::kBrandOffsetMs) / 1000);
        std::tm tm{};
        gmtime_r(&seconds, &tm);
        char day[16];
        std::strftime(day, sizeof day, "%Y%m%d", &tm);
        return KVServerResponse::envelope({{"ids", nlohmann::json::array()}, {"sessionId", std::stoll(day)}});
    });

    server.route(KVServerHost::API, "GET", "/xhr/front/mall/shop/selfPickUp/getAllCity", [&server](const KVServerRequest&) {
        const nlohmann::json trade = server.state(kTradeStateKey);
        nlohmann::json cities = defaultCities();
        // Null or no entry keeps the built-in cities. An empty list that was set is passed on as
        // it is, so a test can show a screen without cities.
        if (trade.is_object() && trade.contains("pickupCities") && !trade["pickupCities"].is_null())
            cities = trade["pickupCities"];
        return KVServerResponse::envelope({{"cityList", cities}});
    });
}

// The list decides not only what the app shows but also which payChannel batch/create and submit
// accept.
void setPayChannels(KVLocalServer& server, const nlohmann::json& channels) {
    server.updateState([&](nlohmann::json& all) { tradeState(all)["payChannels"] = channels; });
}
// Several keys can be held at once, each under its own "QV-Info" value; setting the same one again
// replaces its key and IV.
void setRequestKey(KVLocalServer& server, const std::string& info, const std::string& key, const std::string& iv) {
    server.updateState([&](nlohmann::json& all) { tradeState(all)["requestKeys"][info] = {{"key", key}, {"iv", iv}}; });
}
void clearRequestKeys(KVLocalServer& server) {
    // Removes the whole entry, so passesRequestSecurity takes plain parameters again.
    server.updateState([&](nlohmann::json& all) { tradeState(all).erase("requestKeys"); });
}
// Shown only in the batch preview; null leaves the field out of the answer.
void setPayDialogTip(KVLocalServer& server, const nlohmann::json& segments) {
    server.updateState([&](nlohmann::json& all) { tradeState(all)["payDialogTip"] = segments; });
}
// Replaces the whole table, so default SKUs that are not repeated become unknown to compose and
// submit.
void setCheckoutItems(KVLocalServer& server, const nlohmann::json& items) {
    server.updateState([&](nlohmann::json& all) { tradeState(all)["checkoutItems"] = items; });
}
nlohmann::json checkoutItems(KVLocalServer& server) { return itemTable(server); }
void setPickupCities(KVLocalServer& server, const nlohmann::json& cities) {
    server.updateState([&](nlohmann::json& all) { tradeState(all)["pickupCities"] = cities; });
}
// Looked at by submit alone: compose still prices the basket, and batches of reservations are not
// affected.
void setSoldOut(KVLocalServer& server, bool soldOut) {
    server.updateState([&](nlohmann::json& all) { tradeState(all)["soldOut"] = soldOut; });
}
// A copy, oldest first, of the orders made through batch/create and submit; those added directly
// with addOrder are not among them.
nlohmann::json createdOrders(KVLocalServer& server) {
    nlohmann::json created;
    server.updateState([&](nlohmann::json& all) { created = tradeState(all)["created"]; });
    return created;
}

}  // namespace KVBrandTrade
