/*
 * Serves a member's orders from stored records whose status is worked out afresh for each answer.
 * present() combines the record, the payment host's word and the clock, and the list, detail,
 * cancel and pickup-code routes all decide from its result. Cancelling only writes a time and a
 * paid mark into the order book; the later steps appear as the clock moves on. setNow replaces the
 * clock for deadlines, cancel steps and pickup codes alike. seedOrder enters an order in the book
 * first and then in the trade back end, whose trade number markPaid needs.
 */
#include "LocalServer/KVBrandOrderServer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <atomic>
#include <ctime>

#include "LocalServer/KVBrandOrderBook.h"
#include "LocalServer/KVBrandPayServer.h"
#include "LocalServer/KVBrandTradeServer.h"
#include "LocalServer/KVBrandImages.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace {

using kvserver::hundredthsText;
using kvserver::memberOf;
using kvserver::param;

// Holds the fixed clock ("now") and the log of cancel calls ("cancels"); the orders themselves
// live in the order book's state.
constexpr const char* kOrdersStateKey = "orders";
// The time between two steps of a cancellation as the app sees it.
constexpr int64_t kStepMs = 60'000;
// How long one pickup code stays the same.
constexpr int64_t kCodePeriodMs = 30'000;

// Reading through double accepts whole and fractional numbers alike, and millisecond times are far
// below 2^53, where doubles stop being exact. A number written as text counts as absent.
std::optional<int64_t> msOf(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    return static_cast<int64_t>(it->get<double>());
}

// "yyyy-MM-dd HH:mm:ss" (or another strftime pattern) in the brand's zone, UTC+8.
std::string brandTime(int64_t ms, const char* pattern = "%Y-%m-%d %H:%M:%S") {
    // The eight hours are added first and the result is formatted as UTC, so the machine's own
    // zone has no influence: 0 ms gives "1970-01-01 08:00:00". The formatted text has to fit the
    // 64-byte buffer.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000 + 8 * 3600);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, pattern, &tm);
    return buffer;
}

// "1499.00" → 149900; nullopt for anything that is not a plain decimal.
std::optional<int64_t> cents(const std::string& text) {
    std::string t = text;
    // The yen sign takes more than one byte in UTF-8, so its length is taken from the literal
    // instead of being assumed to be 1.
    if (!t.empty() && (t.rfind("\u00A5", 0) == 0)) t = t.substr(std::string("\u00A5").size());
    if (t.empty()) return std::nullopt;
    int64_t whole = 0, fraction = 0;
    int fractionDigits = 0;
    bool point = false;
    for (char c : t) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (point) {
                // A third decimal refuses the text instead of rounding it: "1.234" gives nullopt.
                if (++fractionDigits > 2) return std::nullopt;
                fraction = fraction * 10 + (c - '0');
            } else {
                // Checked before each multiplication, this keeps whole near 10^12 at most, so the
                // final multiplication by 100 stays within int64_t.
                if (whole > 100'000'000'000LL) return std::nullopt;
                whole = whole * 10 + (c - '0');
            }
        } else {
            return std::nullopt;
        }
    }
    // A single decimal means tenths: "12.5" has whole 12 and fraction 5, which becomes 50, giving
    // 1250.
    if (fractionDigits == 1) fraction *= 10;
    return whole * 100 + fraction;
}

// An order without a trade number counts as unpaid, and the payment host is not asked.
bool isPaid(KVLocalServer& server, const std::string& orderId) {
    const std::string tn = KVBrandTrade::tradeNumber(server, orderId);
    return !tn.empty() && KVBrandPay::isPaid(server, tn);
}

// A text id in the JSON body wins over the query parameter, so GET and POST routes can share this
// lookup.
std::string orderIdOf(const KVServerRequest& request) {
    const nlohmann::json body = request.json();
    if (body.is_object()) {
        auto it = body.find("orderId");
        if (it != body.end() && it->is_string()) return it->get<std::string>();
    }
    return kvserver::param(request, "orderId");
}

nlohmann::json buttonTitles() { return {{"2", "去支付"}, {"3", "再次购买"}, {"4", "再次购买"}, {"5", "查看取消进度"}, {"6", "查看详情"}}; }

// The record as answered now: status, texts, steps and the time left to pay.
nlohmann::json present(KVLocalServer& server, nlohmann::json record) {
    // Read once, so every comparison in one answer uses the same instant.
    const int64_t now = KVBrandOrder::now(server);
    const std::string orderId = record.value("orderId", std::string());
    const bool paid = isPaid(server, orderId);
    // A missing or non-integer status counts as 0, awaiting payment.
    int64_t status = record.contains("status") && record["status"].is_number_integer() ? record["status"].get<int64_t>() : 0;
    const int64_t payChannel = record.contains("payChannel") && record["payChannel"].is_number_integer() ? record["payChannel"].get<int64_t>() : 0;
    int64_t remain = 0;
    std::string statusDesc;
    // A cancellation takes precedence over payment and deadline. The paid mark stored at that
    // moment picks the plan, so a payment arriving later does not add the refund steps.
    if (auto cancelled = msOf(record, "cancelTime")) {
        const bool paidAtCancel = record.value("paidAtCancel", false);
        struct Step { int64_t status; const char* text; };
        std::vector<Step> plan = paidAtCancel
            ? std::vector<Step>{{2, "取消申请已提交"}, {3, "门店已确认取消"}, {4, "退款处理中"}, {5, "退款已原路退回"}}
            : std::vector<Step>{{2, "取消申请已提交"}, {3, "门店已确认取消"}, {5, "订单已取消"}};
        nlohmann::json steps = nlohmann::json::array();
        for (size_t i = 0; i < plan.size(); ++i) {
            // Step i is due i minutes after the cancellation. For a paid order cancelled 125
            // seconds ago, the steps at 0, 60 and 120 seconds are listed and the status is 4; at
            // 180 seconds it becomes 5. An unpaid order skips 4 and reaches 5 at 120 seconds.
            const int64_t at = *cancelled + static_cast<int64_t>(i) * kStepMs;
            if (at > now) break;
            steps.push_back({{"createTime", brandTime(at)}, {"detailMsg", plan[i].text}});
            status = plan[i].status;
        }
        record["orderCancelStepList"] = steps;
        statusDesc = status == 5 ? "已取消" : "取消中";
    } else if (status == 0) {
        // A record without its own deadline gets one from its creation time plus the stored
        // remainPayTime, read as a window in milliseconds. With neither, the order stays open.
        std::optional<int64_t> deadline = msOf(record, "payDeadline");
        if (!deadline) {
            auto created = msOf(record, "createTime");
            auto window = msOf(record, "remainPayTime");
            if (created && window) deadline = *created + *window;
        }
        // Payment is tested before the deadline, so a paid order does not close when its time runs
        // out.
        if (paid) {
            status = 1;
        } else if (payChannel != 1 && deadline && *deadline <= now) {
            // Channel 1 is paid at the store and does not expire. For the others the order is
            // closed from the exact millisecond of the deadline on.
            status = 7;
            statusDesc = "已关闭";
        } else if (payChannel != 1 && deadline) {
            // With a deadline 900,000 ms after creation, an answer 60,000 ms after creation says
            // 840,000.
            remain = *deadline - now;
        }
        if (status == 0) statusDesc = payChannel == 1 ? "待到店付款" : "待付款";
    }
    if (status == 1) statusDesc = "待提货";
    // Statuses not named above keep the text stored with the record, and get a general one only if
    // it has none.
    if (statusDesc.empty()) statusDesc = record.value("statusDesc", std::string(status == 6 ? "已完成" : "已关闭"));
    record["status"] = status;
    record["statusDesc"] = statusDesc;
    // This overwrites the window read above, but only in this copy. The book's record keeps it, so
    // the next answer computes the same deadline.
    record["remainPayTime"] = remain;
    if (!record.contains("orderCancelStepList")) record["orderCancelStepList"] = nlohmann::json::array();
    // Without a pickup deadline, one is set 604,800,000 ms (seven days) after creation.
    if (status == 1 && !msOf(record, "pickUpDeadLine")) {
        record["pickUpDeadLine"] = msOf(record, "createTime").value_or(now) + 7LL * 24 * 3600 * 1000;
    }
    // Texts are filled in only where missing, so an order seeded with its own wording keeps it.
    auto& custom = record["clientTextCustom"];
    if (!custom.is_object()) custom = nlohmann::json::object();
    if (!custom.contains("btnType2DescMap")) custom["btnType2DescMap"] = buttonTitles();
    if (!custom.contains("cancelOrderDialogTip")) custom["cancelOrderDialogTip"] = "订单取消后不可恢复，确认取消该订单吗？";
    // These fields steer the calculation and are not part of the answer. They stay in the book for
    // the next one.
    record.erase("payDeadline");
    record.erase("cancelTime");
    record.erase("paidAtCancel");
    return record;
}

// The total shown for an order: the server's text, else the goods lines
// added up in cents.
std::string totalText(const nlohmann::json& order) {
    const auto price = order.find("orderPriceInfo");
    if (price != order.end() && price->is_object() && price->contains("realPriceDesc") && (*price)["realPriceDesc"].is_string())
        return (*price)["realPriceDesc"].get<std::string>();
    // Adding in whole cents avoids the rounding of floating-point sums: two items at "¥12.50" make
    // 2 × 1250 = 2500. A line whose price cannot be parsed adds nothing.
    int64_t sum = 0;
    for (const auto& item : order.value("orderCartItemList", nlohmann::json::array())) {
        const auto each = cents(item.value("showActualPrice", std::string()));
        const int64_t count = item.value("count", int64_t{1});
        if (each) sum += *each * count;
    }
    return "\u00A5" + hundredthsText(sum);
}

// Expects a record that has been through present(): status, statusDesc, the button titles and the
// cancel steps are read by operator[] on a const object, which requires the keys to exist.
nlohmann::json listItem(const nlohmann::json& order) {
    int64_t count = 0;
    for (const auto& item : order.value("orderCartItemList", nlohmann::json::array())) count += item.value("count", int64_t{0});
    const int64_t status = order["status"].get<int64_t>();
    std::string deadline;
    // Only an order awaiting pickup shows this deadline; the others send an empty text.
    if (status == 1) {
        if (auto ms = msOf(order, "pickUpDeadLine")) deadline = brandTime(*ms, "%m月%d日 %H:%M");
    }
    return {{"orderId", order.value("orderId", std::string())},
            {"payChannel", order.value("payChannel", int64_t{0})},
            {"remainPayTime", order.value("remainPayTime", int64_t{0})},
            {"pickUpDeadLine", deadline},
            {"showActualPrice", totalText(order)},
            {"skuCount", count},
            {"status", {{"status", status}, {"statusDesc", order["statusDesc"]}, {"btnType2DescMap", order["clientTextCustom"]["btnType2DescMap"]}}},
            {"orderCartItemList", order.value("orderCartItemList", nlohmann::json::array())},
            {"orderCancelStepList", order["orderCancelStepList"]},
            {"createTime", msOf(order, "createTime") ? brandTime(*msOf(order, "createTime")) : std::string()}};
}

KVServerResponse loggedOut() { return KVServerResponse::envelope(nullptr, kQVNetForcedLogoutCode, "请重新登录"); }

// The member's order, or nullopt (also for another member's).
std::optional<nlohmann::json> ownOrder(KVLocalServer& server, const std::string& who, const std::string& orderId) {
    auto found = KVBrandOrderBook::find(server, orderId);
    // An unknown id and another member's order look the same to the routes, which answer both with
    // "订单不存在".
    if (!found || found->member != who) return std::nullopt;
    return found->order;
}

}  // namespace

namespace KVBrandOrder {

// A set time stands still until it is set again; nullopt removes it and returns to the real clock.
// The cancel log next to it is kept.
void setNow(KVLocalServer& server, std::optional<int64_t> nowMs) {
    server.updateState([&](nlohmann::json& all) {
        auto& state = all[kOrdersStateKey];
        if (!state.is_object()) state = nlohmann::json::object();
        if (nowMs) state["now"] = *nowMs;
        else state.erase("now");
    });
}

int64_t now(KVLocalServer& server) {
    const nlohmann::json state = server.state(kOrdersStateKey);
    if (state.is_object() && state.contains("now")) return state["now"].get<int64_t>();
    return kvserver::realNowMs();
}

// The code depends on the order id and on the number of the 30-second period since 1970, so it
// needs no storage. Times 59,999 and 60,000 fall in periods 1 and 2 and are hashed separately.
std::string pickUpCode(const std::string& orderId, int64_t atMs) {
    const std::string message = orderId + ":" + std::to_string(atMs / kCodePeriodMs);
    static const std::string key = "kv-local-pickup-code";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &length);
    uint64_t value = 0;
    // The first eight digest bytes form one number, highest byte first: 0x01 followed by 0x02
    // gives 0x0102.
    for (int i = 0; i < 8; ++i) value = (value << 8) | digest[i];
    std::string code = std::to_string(value % 1'000'000'000'000ULL);
    // The remainder has at most 12 digits, so the padding length cannot go below zero. 42 becomes
    // ten zeros followed by 42.
    return std::string(12 - code.size(), '0') + code;
}

std::string seedOrder(KVLocalServer& server, const std::string& who, const nlohmann::json& fields) {
    // Under a fixed clock, or within one millisecond, creation times repeat; the counter keeps the
    // generated ids apart.
    static std::atomic<long long> sequence{0};
    const int64_t created = now(server);
    std::string orderId = fields.contains("orderId") && fields["orderId"].is_string()
                              ? fields["orderId"].get<std::string>()
                              : "KV" + std::to_string(created) + std::to_string(++sequence);
    // The default order is unpaid, online, and due 900,000 ms after creation, the same span as the
    // 900 seconds in payTimeoutSeconds.
    nlohmann::json record = {
        {"orderId", orderId},
        {"createTime", created},
        {"status", 0},
        {"payChannel", 0},
        {"payMethod", 1},
        {"payChannelDesc", "在线支付"},
        {"payMethodDesc", "在线支付"},
        {"payTimeoutSeconds", "900"},
        {"payDeadline", created + 15 * 60 * 1000},
        {"pickUpStatus", 0},
        {"orderPriceInfo", {{"realPrice", "1499.00"}, {"realPriceDesc", "\u00A51499.00"}}},
        {"orderCartItemList",
         {{{"skuId", "SKU1001"}, {"spuId", "SPU1001"}, {"spuName", "岫山云雾茶 礼盒装 500g"}, {"skuPicUrl", KVBrandImages::url(server, "product-10.png")},
           {"specValueList", nlohmann::json::array()}, {"showActualPrice", "\u00A51499.00"}, {"count", 1}}}},
        {"storeInfoTO",
         {{"lat", 31.2304}, {"lng", 121.4737}, {"deliveryTag", "自提"}, {"phone", "021-60000000"},
          {"storeAddress", "上海市黄浦区南京东路100号"}, {"tenantName", "岫山茶业（上海）有限公司"}, {"storeId", "3101001"},
          {"storeName", "岫山茶舍 南京东路店"}, {"storeOpenTimeDesc", "10:00-22:00"}}},
        {"reservationInfo", {{"name", "张三"}, {"idCard", "3101**********1234"}, {"phone", "138****0000"}}},
        {"clientTextCustom",
         {{"pickUpModelInfo",
           {{"pickUpBtnDesc", "查看提货码"},
            {"pickUpGuideUrl", "zuderezado://webview?url=https%3A%2F%2F127.0.0.1%2Fh5%2Fpages%2Ftitled"},
            {"pickUpCodeViewAlertContent", "请到店后出示提货码"},
            {"pickUpDeadLineDesc",
             {{{"value", "请在提货截止时间前到店提货，"}, {"type", 3}},
              {{"value", "逾期未提货订单将自动取消"}, {"type", 2}, {"bold", true}}}}}}}}};
    // Fields replace top-level entries whole, without merging deeper: an orderPriceInfo holding
    // only realPrice loses realPriceDesc, and the list then adds up the goods lines. A null
    // removes the entry, for instance payDeadline.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.value().is_null()) record.erase(it.key());
        else record[it.key()] = it.value();
    }
    // Put back because the loop may have removed the id or overwritten it with something that is
    // not text.
    record["orderId"] = orderId;
    // A removed or non-object price info registers the order at "0.00". When realPrice is given it
    // has to be text, since get throws on another type.
    const std::string amount = record["orderPriceInfo"].is_object() && record["orderPriceInfo"].contains("realPrice")
                                   ? record["orderPriceInfo"]["realPrice"].get<std::string>()
                                   : "0.00";
    // An id already in the book is not seeded again: the caller learns it from the empty answer.
    if (!KVBrandOrderBook::add(server, who, record)) return std::string();
    // Reached only once the book has taken the order, so a refused id does not touch the trade
    // back end. An existing trade number is kept.
    if (KVBrandTrade::tradeNumber(server, orderId).empty()) KVBrandTrade::addOrder(server, orderId, amount);
    return orderId;
}

// Nothing in the order book changes; the next present() learns of the payment by asking. An id
// without a trade number is ignored.
void markPaid(KVLocalServer& server, const std::string& orderId) {
    const std::string tn = KVBrandTrade::tradeNumber(server, orderId);
    if (!tn.empty()) KVBrandPay::markPaid(server, tn);
}

// Answers null for an unknown id. It does not ask whose order it is, so a caller serving a member
// has to take the id from that member's own orders.
nlohmann::json detail(KVLocalServer& server, const std::string& orderId) {
    auto found = KVBrandOrderBook::find(server, orderId);
    if (!found) return nullptr;
    return present(server, found->order);
}

// The cancel calls that came with a session, oldest first, including those that were then refused.
nlohmann::json cancels(KVLocalServer& server) {
    const nlohmann::json state = server.state(kOrdersStateKey);
    return state.is_object() && state.contains("cancels") ? state["cancels"] : nlohmann::json::array();
}

void install(KVLocalServer& server) {
    server.route(KVServerHost::API, "GET", "/xhr/front/trade/order/list/get", [&server](const KVServerRequest& request) {
        const std::string who = memberOf(request);
        if (who.empty()) return loggedOut();
        long size = 20;
        // Text that is not a number makes stol throw, and the size stays 20. The clamp then turns
        // 0 into 1 and 500 into 50.
        try {
            if (!param(request, "size").empty()) size = std::stol(param(request, "size"));
        } catch (...) {
        }
        size = std::clamp<long>(size, 1, 50);
        const std::string last = param(request, "lastOrderId");
        const std::vector<nlohmann::json> orders = KVBrandOrderBook::list(server, who);
        // Starting at the end means an absent or unknown lastOrderId gets an empty page with
        // hasMore false, not the first page again.
        size_t start = orders.size();
        if (last == "0") {
            start = 0;
        } else {
            for (size_t i = 0; i < orders.size(); ++i)
                if (orders[i].value("orderId", std::string()) == last) start = i + 1;
        }
        nlohmann::json page = nlohmann::json::array();
        size_t i = start;
        // With orders A, B and C, lastOrderId A and size 1, the loop starts at 1, takes B and
        // stops at 2; 2 < 3 makes hasMore true. Only the orders on the page are worked out.
        for (; i < orders.size() && page.size() < static_cast<size_t>(size); ++i) page.push_back(listItem(present(server, orders[i])));
        return KVServerResponse::envelope({{"orderList", page}, {"hasMore", i < orders.size()}});
    });
    server.route(KVServerHost::API, "GET", "/xhr/front/trade/order/detail/get", [&server](const KVServerRequest& request) {
        const std::string who = memberOf(request);
        if (who.empty()) return loggedOut();
        auto order = ownOrder(server, who, orderIdOf(request));
        if (!order) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "订单不存在");
        return KVServerResponse::envelope(present(server, *order));
    });
    server.route(KVServerHost::API, "POST", "/xhr/front/trade/order/ops/cancel", [&server](const KVServerRequest& request) {
        const std::string who = memberOf(request);
        if (who.empty()) return loggedOut();
        const std::string orderId = orderIdOf(request);
        const nlohmann::json body = request.json();
        // A missing or malformed status becomes -1, which fails the comparison with the current
        // status below.
        const int64_t claimed = body.is_object() && body.contains("orderStatus") && body["orderStatus"].is_number_integer()
                                    ? body["orderStatus"].get<int64_t>()
                                    : -1;
        // Logged before the checks, so cancels() also shows calls for unknown orders and outdated
        // statuses.
        server.updateState([&](nlohmann::json& all) {
            auto& state = all[kOrdersStateKey];
            if (!state.is_object()) state = nlohmann::json::object();
            state["cancels"].push_back({{"orderId", orderId}, {"orderStatus", claimed}});
        });
        auto order = ownOrder(server, who, orderId);
        if (!order) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "订单不存在");
        const nlohmann::json current = present(server, *order);
        const int64_t status = current["status"].get<int64_t>();
        // The app must name the status the order has now. If it showed 0 and the payment arrived
        // meanwhile, the order is at 1 and the call is refused, so the member sees the new state
        // first.
        if (claimed != status) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "订单状态已更新，请刷新后重试");
        // Status 2 and above covers orders already being cancelled, so a second cancel does not
        // restart the steps.
        if (status != 0 && status != 1) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "当前订单不可取消");
        // The time and the paid mark are fetched before update(), whose callback runs inside
        // updateState, while both lookups go to the server themselves.
        const int64_t at = now(server);
        const bool paid = isPaid(server, orderId);
        KVBrandOrderBook::update(server, orderId, [&](nlohmann::json& record) {
            record["cancelTime"] = at;
            record["paidAtCancel"] = paid;
        });
        return KVServerResponse::envelope({{"opResult", true}, {"successDesc", "取消申请已提交"}});
    });
    server.route(KVServerHost::API, "POST", "/xhr/local/orders/seed", [&server](const KVServerRequest& request) {
        const nlohmann::json body = request.json();
        // This route has no session: the member is named in the body.
        if (!body.is_object() || !body.contains("member") || !body["member"].is_string() || body["member"].get<std::string>().empty())
            return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "member required");
        const std::string who = body["member"].get<std::string>();
        const bool paid = body.value("paid", false);
        // With ifNoPaid, an order already awaiting pickup is returned instead of a new one, so
        // repeating the call does not pile up orders.
        if (body.value("ifNoPaid", false)) {
            for (const auto& order : KVBrandOrderBook::list(server, who))
                if (present(server, order)["status"] == 1) return KVServerResponse::envelope({{"orderId", order["orderId"]}, {"seeded", false}});
        }
        const nlohmann::json fields = body.contains("fields") && body["fields"].is_object() ? body["fields"] : nlohmann::json::object();
        const std::string orderId = seedOrder(server, who, fields);
        if (paid) markPaid(server, orderId);
        if (orderId.empty()) return KVServerResponse::envelope({{"seeded", false}}, 4010, "订单号已存在");
        return KVServerResponse::envelope({{"orderId", orderId}, {"seeded", true}});
    });
    server.route(KVServerHost::API, "GET", "/xhr/front/trade/pickupCode/get", [&server](const KVServerRequest& request) {
        const std::string who = memberOf(request);
        if (who.empty()) return loggedOut();
        const std::string orderId = orderIdOf(request);
        auto order = ownOrder(server, who, orderId);
        if (!order) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "订单不存在");
        const nlohmann::json current = present(server, *order);
        const int64_t status = current["status"].get<int64_t>();
        // An order to be paid at the store needs its code while still unpaid, so status 0 is
        // accepted for channel 1 only.
        const bool atStore = status == 0 && current.value("payChannel", int64_t{0}) == 1;
        if (status != 1 && !atStore) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "当前订单暂不可提货");
        // The code is made for the current moment, so the app has to ask again once its 30-second
        // period ends.
        return KVServerResponse::envelope({{"pickUpCode", pickUpCode(orderId, now(server))}});
    });
}

}  // namespace KVBrandOrder
