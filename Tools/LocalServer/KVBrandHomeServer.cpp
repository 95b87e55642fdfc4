/*
 * Answers the home tab's feed, float icon and unread count from values kept in the server's JSON
 * state. install() stores the starting values and registers the routes, and the set functions
 * replace those values later. The steering functions leave a one-time entry under "next", keyed by
 * endpoint, which answer() takes out before it would run the route's own work. Both feed routes
 * read the same stored feed, but each has its own steering entry.
 */
#include "LocalServer/KVBrandHomeServer.h"

#include "LocalServer/KVBrandImages.h"
#include "LocalServer/KVServerSupport.h"

namespace KVBrandHome {

namespace {

constexpr const char* kHomeStateKey = "home";
// 900000 ms, the step that the day in the CDN path has to be a multiple of.
constexpr int64_t kQuarterHourMs = 15LL * 60 * 1000;

// These names are the keys of the "next" object, so each endpoint needs a different one to be
// steered on its own.
const char* endpointName(Endpoint endpoint) {
    switch (endpoint) {
    case Endpoint::FeedCDN: return "feedCDN";
    case Endpoint::Feed: return "feed";
    case Endpoint::Pop: return "pop";
    case Endpoint::Unread: return "unread";
    }
    return "";
}

// Rebuilds only the "next" part when the section is missing. The feed, float icon and unread count
// come from install() or the set functions, and read as null until then.
nlohmann::json& rootState(nlohmann::json& all) {
    nlohmann::json& state = all[kHomeStateKey];
    if (!state.is_object()) state = {{"next", nlohmann::json::object()}};
    return state;
}

// The steered answer of the endpoint's next call, taken out of the state.
nlohmann::json takeNext(KVLocalServer& server, Endpoint endpoint) {
    // Stays null when nothing is waiting, which answer() tells apart from a steered entry by
    // testing for an object.
    nlohmann::json next;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& pending = rootState(all)["next"];
        // Looking up, copying and erasing happen in one update, so two calls at the same moment
        // cannot both get the steered answer.
        if (pending.contains(endpointName(endpoint))) {
            next = pending[endpointName(endpoint)];
            pending.erase(endpointName(endpoint));
        }
    });
    return next;
}

void setNext(KVLocalServer& server, Endpoint endpoint, nlohmann::json next) {
    // There is one slot for each endpoint: a second steering call before the endpoint is used
    // replaces the first, it does not queue behind it.
    server.updateState([&](nlohmann::json& all) { rootState(all)["next"][endpointName(endpoint)] = std::move(next); });
}

// Copies the value out, so the envelope is built after the update has ended. A key that was not
// set yields null.
nlohmann::json stateValue(KVLocalServer& server, const char* key) {
    nlohmann::json value;
    server.updateState([&](nlohmann::json& all) { value = rootState(all)[key]; });
    return value;
}

// The endpoint's answer: a steered one, else the work's data.
KVServerResponse answer(KVLocalServer& server, Endpoint endpoint, const std::function<nlohmann::json()>& data) {
    // The steered entry is taken before data() runs, so a steered call does none of the route's
    // own work. Each entry carries one of "body", "code" or "data", and that key picks the kind of
    // answer.
    const nlohmann::json next = takeNext(server, endpoint);
    if (next.is_object()) {
        // The body goes out without an envelope, so a test can send text that is not even JSON.
        if (next.contains("body"))
            return KVServerResponse::text(next["body"].get<std::string>(), "application/json;charset=UTF-8");
        if (next.contains("code")) return kvserver::fail(next["code"].get<int>(), next["message"].get<std::string>());
        // The test is for the key and not its value, so steered null data is still answered as
        // null and does not fall through to the stored value.
        if (next.contains("data")) return KVServerResponse::envelope(next["data"]);
    }
    return KVServerResponse::envelope(data());
}

nlohmann::json media(const KVLocalServer& server, const std::string& picture, double ratio, const std::string& jumpUrl,
                     const std::string& title = "") {
    return {{"pictureUrl", KVBrandImages::url(server, picture)}, {"aspectRatio", ratio}, {"jumpUrl", jumpUrl},
            {"title", title}, {"type", 1}};
}

// Builds an entry of the product card: the outer fields describe the picture and its link, the
// nested "item" the goods. The price is ready-made text such as "¥69.90", while outPrice is 0 for
// each product.
nlohmann::json product(const KVLocalServer& server, int n, const std::string& name, const std::string& price,
                       const std::string& unit) {
    // The code is used in the link and again as itemCode, so both name the same goods: n = 1 gives
    // "HP1001" with the picture "product-1.png".
    const std::string code = "HP" + std::to_string(1000 + n);
    return {{"aspectRatio", 1.0},
            {"desc", name},
            {"jumpType", 1},
            {"jumpUrl", "zuderezado://itemdetail?itemCode=" + code},
            {"pictureUrl", KVBrandImages::url(server, "product-" + std::to_string(n) + ".png")},
            {"item",
             {{"categoryId", "10"},
              {"categoryName", "精选"},
              {"itemCode", code},
              {"itemName", name},
              {"outPrice", 0},
              {"pictureUrl", KVBrandImages::url(server, "product-" + std::to_string(n) + ".png")},
              {"priceStringWithYuan", price},
              {"unitId", "1"},
              {"unitName", unit}}}};
}

}  // namespace

// Builds the feed afresh on each call, because the picture and page addresses depend on where this
// server is listening. It reads the server's addresses, so it must not be called from inside an
// updateState callback.
nlohmann::json defaultFeed(const KVLocalServer& server) {
    // The ratios are about 1.61 for banners, exactly 1.5 for cards and about 1.78 for the
    // reservation pictures.
    const double banner = 750.0 / 467.0, card = 690.0 / 460.0, reservation = 690.0 / 388.0;
    nlohmann::json cards = nlohmann::json::array();
    cards.push_back({{"id", 101},
                     {"title", ""},
                     {"mediaUrls",
                      {media(server, "banner-1.jpg", banner, "zuderezado://mall"),
                       media(server, "banner-2.jpg", banner, "zuderezado://reservationentrance"),
                       media(server, "banner-3.jpg", banner, "zuderezado://search"),
                       media(server, "banner-4.jpg", banner, "zuderezado://mall")}}});
    // The rule page's address is put together from the H5 host's current base address, so the link
    // leads back to this server.
    cards.push_back({{"id", 103},
                     {"title", "预约申购"},
                     {"subTitles", {"每日 9:00-21:00 开放预约"}},
                     {"subtitleColor", "CF2D26"},
                     {"tipTitle", "预约规则"},
                     {"tipUrl", "zuderezado://webview?url=" + server.baseURL(KVServerHost::H5) + "/qv/rule"},
                     {"mediaUrls",
                      {media(server, "reservation-1.jpg", reservation, "zuderezado://reservationentrance", "预约申购"),
                       media(server, "reservation-2.jpg", reservation, "zuderezado://mall", "门店好物")}}});
    cards.push_back({{"id", 102},
                     {"title", "精选好物"},
                     {"subTitles", {"岫山好物 每周上新"}},
                     {"mediaUrls",
                      {media(server, "card-1.jpg", card, "zuderezado://mall"),
                       media(server, "card-2.jpg", card, "zuderezado://mall"),
                       media(server, "card-3.jpg", card, "zuderezado://mall")}}});
    cards.push_back({{"id", 104},
                     {"title", "岫山资讯"},
                     {"subTitles", {"品牌动态与活动"}},
                     {"mediaUrls",
                      {media(server, "card-4.jpg", card, "zuderezado://mall"),
                       media(server, "card-5.jpg", card, "zuderezado://mall"),
                       media(server, "card-6.jpg", card, "zuderezado://mall")}}});
    cards.push_back({{"id", 105},
                     {"title", "门店活动"},
                     {"mediaUrls", {media(server, "pool-banner-1.jpg", 750.0 / 300.0, "zuderezado://mall")}}});
    // The one card that carries a "type" of its own, and whose entries hold a nested "item".
    cards.push_back({{"id", 106},
                     {"title", "热销商品"},
                     {"type", 1},
                     {"mediaUrls",
                      {product(server, 1, "澜岫 五常大米 5kg", "¥69.90", "袋"),
                       product(server, 2, "澜岫 有机鸡蛋 30枚", "¥33.50", "盒"),
                       product(server, 3, "澜岫 茶油礼盒", "¥199.00", "盒")}}});
    // The feed's own message block starts at 0 unread, while the separate unread endpoint starts
    // at 3; setUnread() changes only the latter. The two keywords become a JSON array, since an
    // object would need each element to be a pair starting with a string.
    return {{"cards", cards},
            {"doodle", {{"pictureUrl", KVBrandImages::url(server, "doodle.gif")}, {"jumpUrl", "zuderezado://mall"}}},
            {"logoUrl", KVBrandImages::url(server, "tail-logo.png")},
            {"search", {{"display", true}, {"jumpUrl", ""}, {"keywords", {"大米", "礼盒"}}}},
            {"message", {{"jumpUrl", ""}, {"unReadCount", 0}}}};
}

void install(KVLocalServer& server) {
    // Addresses are made before the state is locked: naming the server's
    // ports takes the same lock.
    server.setState(kHomeStateKey, {{"next", nlohmann::json::object()},
                                    {"feed", defaultFeed(server)},
                                    {"pop",
                                     {{"pictureUrl", KVBrandImages::url(server, "float-icon.gif")},
                                      {"jumpUrl", "zuderezado://reservationentrance"}}},
                                    {"unread", {{"unReadCount", 3}, {"jumpUrl", ""}}}});

    // The star lets one route take whatever follows the prefix; the handler then checks that the
    // rest is a day.
    server.route(KVServerHost::CDN, "GET", std::string(kFeedCDNPrefix) + "*", [&server](const KVServerRequest& request) {
        const std::string day = request.path.substr(std::string(kFeedCDNPrefix).size());
        // At most 18 digits are let through, and the largest such number, 999999999999999999,
        // still fits the 64-bit integer that std::stoll returns, so the conversion cannot throw.
        const bool whole = !day.empty() && day.size() < 19 && day.find_first_not_of("0123456789") == std::string::npos;
        // For example 1700006400000 is 1888896 quarter hours and passes, while 1700006400001 is a
        // 404. A zone at +5:45 passes too, its offset being 23 quarter hours. The refusal comes
        // before answer(), so a wrong day does not use up a steered answer.
        if (!whole || std::stoll(day) % kQuarterHourMs != 0) return KVServerResponse::text("no such day", "text/plain", 404);
        return answer(server, Endpoint::FeedCDN, [&] { return stateValue(server, "feed"); });
    });
    // Steering Endpoint::Feed leaves the CDN copy working and the other way round, so a test can
    // fail one source and watch the other.
    server.route(KVServerHost::API, "GET", "/xhr/front/mall/index/get", [&server](const KVServerRequest&) {
        return answer(server, Endpoint::Feed, [&] { return stateValue(server, "feed"); });
    });
    server.route(KVServerHost::API, "GET", "/xhr/front/mall/index/pop", [&server](const KVServerRequest&) {
        return answer(server, Endpoint::Pop, [&] { return stateValue(server, "pop"); });
    });
    server.route(KVServerHost::API, "GET", "/xhr/front/mall/message/unRead/query", [&server](const KVServerRequest&) {
        return answer(server, Endpoint::Unread, [&] { return stateValue(server, "unread"); });
    });
}

// Replaces the stored feed as a whole, with no merging, and leaves waiting steered answers in
// place.
void setFeed(KVLocalServer& server, const nlohmann::json& feed) {
    server.updateState([&](nlohmann::json& all) { rootState(all)["feed"] = feed; });
}

void setPop(KVLocalServer& server, const nlohmann::json& pop) {
    server.updateState([&](nlohmann::json& all) { rootState(all)["pop"] = pop; });
}

// Both fields are written together, so leaving out jumpUrl clears an address set earlier.
void setUnread(KVLocalServer& server, int64_t count, const std::string& jumpUrl) {
    server.updateState(
        [&](nlohmann::json& all) { rootState(all)["unread"] = {{"unReadCount", count}, {"jumpUrl", jumpUrl}}; });
}

// The stored value is unaffected: the call after the failing one gets the normal answer again.
void failNext(KVLocalServer& server, Endpoint endpoint, int code, const std::string& message) {
    setNext(server, endpoint, {{"code", code}, {"message", message}});
}

void answerNextWithData(KVLocalServer& server, Endpoint endpoint, const nlohmann::json& data) {
    setNext(server, endpoint, {{"data", data}});
}

void answerNextWithBody(KVLocalServer& server, Endpoint endpoint, const std::string& body) {
    setNext(server, endpoint, {{"body", body}});
}

}  // namespace KVBrandHome
