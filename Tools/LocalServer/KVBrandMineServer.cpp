/*
 * Answers the mine tab's three API calls and the H5 pages they link to. Each API call passes
 * through memberRoute, which checks the session, then spends a pending steering for that path, and
 * only then runs the route's own work. Settings and steerings share one state object, reached
 * through mineRoot inside updateState. Order counts and the order list page both start from
 * ordersNow, which joins the order book with the order server's current status, so the two agree
 * with each other. The H5 pages are not steered, and the order list finds its member by cookie
 * instead of by header.
 */
#include "LocalServer/KVBrandMineServer.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include "LocalServer/KVBrandImages.h"
#include "LocalServer/KVBrandOrderBook.h"
#include "LocalServer/KVBrandOrderServer.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandMine {
namespace {

using kvserver::fail;

constexpr const char* kMineStateKey = "mine";

// The type is what the app receives and what the order list page takes as its status; -1 there
// matches every order. The icon is a picture name that becomes an address only when an answer is
// built.
struct Shortcut {
    int64_t type;
    const char* title;
    const char* icon;
};
// The order here is the order of the answered entries and of the tabs on the order list page.
// Types do not follow the index, so lookups compare the type.
constexpr Shortcut kShortcuts[] = {{1, "待付款", "product-1.png"},
                                   {3, "待提货", "product-2.png"},
                                   {5, "待收货", "product-3.png"},
                                   {4, "待评价", "product-5.png"},
                                   {-1, "全部订单", "product-6.png"}};

// A type outside the table gets the all-orders title, so the page always has a heading.
const char* shortcutTitle(int64_t type) {
    for (const auto& s : kShortcuts)
        if (s.type == type) return s.title;
    return "全部订单";
}

// Creates both sub-objects on first use. The reference points into the live state, so it must not
// be kept after the updateState callback that supplied it.
nlohmann::json& mineRoot(nlohmann::json& all) {
    nlohmann::json& state = all[kMineStateKey];
    if (!state.is_object()) state = {{"members", nlohmann::json::object()}, {"next", nlohmann::json::object()}};
    return state;
}

// Looking a member up also creates an empty entry for it, which is why even readers go through
// updateState.
nlohmann::json& mineMember(nlohmann::json& all, const std::string& token) {
    nlohmann::json& member = mineRoot(all)["members"][token];
    if (!member.is_object()) member = nlohmann::json::object();
    return member;
}

// A copy of the member's settings (an object, possibly empty).
nlohmann::json memberSettings(KVLocalServer& server, const std::string& token) {
    nlohmann::json copy = nlohmann::json::object();
    server.updateState([&](nlohmann::json& all) { copy = mineMember(all, token); });
    return copy;
}

// Replaces one field whole and leaves the member's other settings alone. Setting order counts
// {"1": "5"} and then {"3": "2"} leaves only the second map.
void setMemberField(KVLocalServer& server, const std::string& token, const char* key, const nlohmann::json& value) {
    server.updateState([&](nlohmann::json& all) { mineMember(all, token)[key] = value; });
}

// Reads and erases within one updateState call, so a steering is spent by a single request. Null
// means nothing was pending.
nlohmann::json takeNextMine(KVLocalServer& server, const std::string& path) {
    nlohmann::json next;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& pending = mineRoot(all)["next"];
        if (pending.contains(path)) {
            next = pending[path];
            pending.erase(path);
        }
    });
    return next;
}

// One steering is held per path: a second one set before the next call replaces the first.
void setNextMine(KVLocalServer& server, const std::string& path, nlohmann::json steering) {
    server.updateState([&](nlohmann::json& all) { mineRoot(all)["next"][path] = std::move(steering); });
}

// The member's orders as the order list answers them now, newest first.
std::vector<nlohmann::json> ordersNow(KVLocalServer& server, const std::string& token) {
    std::vector<nlohmann::json> orders;
    for (const auto& order : KVBrandOrderBook::list(server, token)) {
        // The stored status does not follow payment or the clock, so each order is asked for again
        // through detail(), which works the status out. It answers null for an id the book does
        // not know, and such an order is left out.
        nlohmann::json now = KVBrandOrder::detail(server, order.value("orderId", std::string()));
        if (now.is_object()) orders.push_back(std::move(now));
    }
    return orders;
}

// Which shortcut an order counts under: awaiting payment (1) or pickup (3); 0 for none.
int64_t shortcutOf(const nlohmann::json& order) {
    // Order statuses and shortcut types are different numbers: status 0 is type 1 and status 1 is
    // type 3. The default of -100 sends a record without a status to 0, so it is not taken for an
    // unpaid order.
    const int64_t status = order.value("status", int64_t{-100});
    if (status == 0) return 1;
    if (status == 1) return 3;
    return 0;
}

nlohmann::json orderShortcuts(KVLocalServer& server, const std::string& token) {
    const nlohmann::json settings = memberSettings(server, token);
    // A stored value that is not an object overrides nothing, because contains() is false for it.
    const nlohmann::json counts = settings.value("orderCounts", nlohmann::json::object());
    int64_t toPay = 0, toPickUp = 0;
    for (const auto& order : ordersNow(server, token)) {
        const int64_t kind = shortcutOf(order);
        // Each comparison adds 0 or 1. Orders with statuses 0, 1, 1 and 5 give toPay 1 and
        // toPickUp 2, answered as the texts "1" and "2".
        toPay += kind == 1;
        toPickUp += kind == 3;
    }
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& s : kShortcuts) {
        const std::string key = std::to_string(s.type);
        nlohmann::json count = s.type == 1 ? std::to_string(toPay) : s.type == 3 ? std::to_string(toPickUp)
                               : s.type == -1                   ? "" : "0";
        // The override is looked up by the type's decimal text, such as "-1", and copied as raw
        // JSON, so even a null reaches the app.
        if (counts.contains(key)) count = counts[key];
        entries.push_back({{"title", s.title},
                           {"iconUrl", KVBrandImages::url(server, s.icon)},
                           {"type", s.type},
                           {"count", count},
                           {"jumpUrl", orderListURL(server, s.type)}});
    }
    return entries;
}

std::string h5(const KVLocalServer& server) { return server.baseURL(KVServerHost::H5, true); }

// Both parts go into the markup as they are, so text taken from an order has to go through
// escapeHTML first, as orderListPage does.
std::string minePage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
           title + "</title></head><body style=\"margin:0;font-family:sans-serif\">" + body + "</body></html>";
}

// The member a page speaks for: the session cookie "QV-Token-Wap" holds the
// cookie text the login handed out, which the account state maps to a token.
std::string pageMember(KVLocalServer& server, const KVServerRequest& request) {
    const std::string cookies = request.header("Cookie");
    const std::string name = "QV-Token-Wap=";
    // A hit counts only at the start of a cookie's name. In "X-QV-Token-Wap=a; QV-Token-Wap=b" the
    // first hit follows '-' and is passed over, and the second follows a space, so the value is b.
    size_t at = cookies.find(name);
    while (at != std::string::npos && at > 0 && cookies[at - 1] != ' ' && cookies[at - 1] != ';')
        at = cookies.find(name, at + 1);
    if (at == std::string::npos) return "";
    const size_t start = at + name.size();
    // For the last cookie find() returns npos, and substr cuts the huge length down to the end of
    // the text.
    const std::string cookie = cookies.substr(start, cookies.find(';', start) - start);
    // An empty value must stop here: a member without a "cookie" field reads as empty below and
    // would match it.
    if (cookie.empty()) return "";
    const nlohmann::json account = server.state("account");
    if (!account.is_object() || !account.contains("members")) return "";
    for (const auto& [mobile, member] : account["members"].items())
        if (member.is_object() && member.value("cookie", std::string()) == cookie) return member.value("token", std::string());
    return "";
}

std::string orderListPage(KVLocalServer& server, const KVServerRequest& request) {
    const std::string statusText = kvserver::param(request, "status");
    // This number is a shortcut type, not an order's own status: status=3 lists the orders whose
    // status is 1. Without the parameter the page shows all orders.
    const int64_t status = statusText.empty() ? -1 : std::strtoll(statusText.c_str(), nullptr, 10);
    const std::string token = pageMember(server, request);
    std::string items;
    size_t shown = 0;
    // A page without a known session is not refused; it shows the same empty list as a member
    // without orders.
    if (!token.empty()) {
        for (const auto& order : ordersNow(server, token)) {
            // shortcutOf yields only 0, 1 or 3, so the tabs of types 4 and 5 stay empty.
            if (status != -1 && shortcutOf(order) != status) continue;
            ++shown;
            items += "<li style=\"background:#fff;margin:10px 12px;padding:12px;border-radius:6px\">订单 " +
                     kvserver::escapeHTML(order.value("orderId", std::string())) + " · " +
                     kvserver::escapeHTML(order.value("statusDesc", std::string())) + "</li>";
        }
    }
    if (!shown) items = "<li style=\"padding:40px;text-align:center;color:#999\">暂无订单</li>";
    std::string tabs;
    for (const auto& s : kShortcuts)
        tabs += std::string("<span style=\"padding:0 8px;") + (s.type == status ? "color:#CF2D26;font-weight:bold" : "color:#333") +
                "\">" + s.title + "</span>";
    return minePage("我的订单",
                    "<div style=\"position:fixed;inset:0;background:#F5F5F8;font-size:16px\">"
                    "<div style=\"background:#fff;padding:14px 4px\">" + tabs + "</div>"
                    "<h2 id=\"status\" style=\"margin:14px 16px 0;font-size:20px\">" + shortcutTitle(status) + "</h2>"
                    "<ul id=\"orders\" style=\"list-style:none;padding:0;margin:0\">" + items + "</ul></div>");
}

std::string plainMinePage(const std::string& title, const std::string& colour) {
    return minePage(title, "<div style=\"position:fixed;inset:0;background:" + colour +
                               ";color:#fff;font-size:28px;padding:40px 20px\">" + title + "</div>");
}

// A member route: 4011 without a session, the steering first, else the work.
void memberRoute(KVLocalServer& server, const std::string& method, const std::string& path,
                 std::function<nlohmann::json(const std::string& token)> work) {
    // The handler keeps a reference to the server and its own copies of path and work, so the
    // server has to outlive its routes.
    server.route(KVServerHost::API, method, path, [&server, path, work](const KVServerRequest& request) {
        const std::string token = kvserver::memberOf(request);
        // The session is checked before the steering is taken, so a call without a token does not
        // use it up.
        if (token.empty()) return fail(kQVNetForcedLogoutCode, "登录已失效，请重新登录");
        if (nlohmann::json next = takeNextMine(server, path); next.is_object()) {
            // The raw body goes out unparsed, which lets a test send text that is not JSON.
            if (next.contains("body")) return KVServerResponse::text(next["body"].get<std::string>(), "application/json");
            // Presence decides here, not the value, so steering with null data still answers null.
            if (next.contains("data")) return KVServerResponse::envelope(next["data"]);
            return fail(next.value("code", 5000), next.value("message", "error"));
        }
        return KVServerResponse::envelope(work(token));
    });
}

}  // namespace

// The status is a shortcut type; type 3 gives an address ending in "?appConfig=1_0_2&status=3".
std::string orderListURL(const KVLocalServer& server, int64_t status) {
    return h5(server) + kOrderListPagePath + "?appConfig=1_0_2&status=" + std::to_string(status);
}

// Entries appear in the app in this order. Those with the zuderezado scheme carry no host, while
// the others are built on this server's H5 address.
nlohmann::json defaultServices(const KVLocalServer& server) {
    return nlohmann::json::array(
        {{{"name", "申购单"}, {"iconUrl", KVBrandImages::url(server, "product-7.png")}, {"jumpUrl", "zuderezado://reservationlist"}},
         {{"name", "在线咨询"},
          {"iconUrl", KVBrandImages::url(server, "product-8.png")},
          {"jumpUrl", h5(server) + kCustomerServicePagePath + "?appConfig=2_1_2&robotShuntSwitch=1&entranceType=4"}},
         {{"name", "收货地址"}, {"iconUrl", KVBrandImages::url(server, "product-9.png")}, {"jumpUrl", "zuderezado://addressmanagement"}},
         {{"name", "门店文化"}, {"iconUrl", KVBrandImages::url(server, "product-10.png")}, {"jumpUrl", h5(server) + "/qv/culture/detail"}},
         {{"name", "购物车"}, {"iconUrl", KVBrandImages::url(server, "product-11.png")}, {"jumpUrl", "zuderezado://shoppingcart"}}});
}

// The handlers capture the server by reference. Only the three memberRoute paths look at
// steerings; the H5 pages below do not.
void install(KVLocalServer& server) {
    memberRoute(server, "POST", kOrderPath, [&server](const std::string& token) { return orderShortcuts(server, token); });
    memberRoute(server, "GET", kCoinPath, [&server](const std::string& token) {
        const nlohmann::json settings = memberSettings(server, token);
        // The stored value replaces the default whole: after setCoins with only "energy", the
        // answer has no "xxyNum".
        return settings.value("coins", nlohmann::json{{"xxyNum", 128.5}, {"energy", 36}});
    });
    memberRoute(server, "POST", kServicePath, [&server](const std::string& token) {
        const nlohmann::json settings = memberSettings(server, token);
        return settings.contains("services") ? settings["services"] : defaultServices(server);
    });
    server.route(KVServerHost::H5, "GET", kOrderListPagePath, [&server](const KVServerRequest& request) {
        return KVServerResponse::text(orderListPage(server, request), kvserver::kHTMLType);
    });
    server.route(KVServerHost::H5, "GET", kCoinDetailPagePath, [](const KVServerRequest&) {
        return KVServerResponse::text(plainMinePage("小岫运明细", "#C19E5A"), kvserver::kHTMLType);
    });
    server.route(KVServerHost::H5, "GET", kCustomerServicePagePath, [](const KVServerRequest&) {
        return KVServerResponse::text(plainMinePage("在线咨询", "#2a6f4e"), kvserver::kHTMLType);
    });
}

// The token need not belong to a known member, since its entry is created on demand. This holds
// for the two setters below as well.
void setOrderCounts(KVLocalServer& server, const std::string& token, const nlohmann::json& counts) {
    setMemberField(server, token, "orderCounts", counts);
}
void setCoins(KVLocalServer& server, const std::string& token, const nlohmann::json& coins) {
    setMemberField(server, token, "coins", coins);
}
void setServices(KVLocalServer& server, const std::string& token, const nlohmann::json& services) {
    setMemberField(server, token, "services", services);
}

// The path has to equal one of the three API path constants, because the steering is looked up by
// that exact text.
void failNext(KVLocalServer& server, const std::string& path, int code, const std::string& message) {
    setNextMine(server, path, {{"code", code}, {"message", message}});
}
// The data is wrapped in an object so that null or a list still counts as a steering in
// memberRoute, which tests is_object().
void answerNextWithData(KVLocalServer& server, const std::string& path, const nlohmann::json& data) {
    setNextMine(server, path, {{"data", data}});
}
void answerNextWithBody(KVLocalServer& server, const std::string& path, const std::string& body) {
    setNextMine(server, path, {{"body", body}});
}

}  // namespace KVBrandMine
