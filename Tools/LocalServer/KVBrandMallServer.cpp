/*
 * Serves pages of a fixed product catalogue, sorted into pools, on the API host and on the CDN
 * host. Both routes split the path into pool, page size and last item code and share one function
 * for the answer; the CDN path adds a day that must match the published one. Pools, day and
 * pending one-time answers live together in the server's state, where the steering functions write
 * them and the request handlers read them. A steered answer replaces the next page of its host and
 * is then gone.
 */
#include "LocalServer/KVBrandMallServer.h"

#include <ctime>
#include <optional>
#include <vector>

#include "LocalServer/KVBrandImages.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandMall {
namespace {

using kvserver::fail;

constexpr const char* kMallStateKey = "mall";
const std::string kAPIPrefix = "/xhr/front/mall/item/list/cloudShop/";
const std::string kCDNPrefix = "/qv-backend/xhr/front/mall/item/list/cloudShop/";
constexpr int64_t kMaxPageSize = 100;

struct Product {
    const char* code;
    const char* name;
    double price;
    const char* unit;
};
// The position in this table decides the picture: row 4 shows product-4.png. Inserting or moving a
// row shifts the pictures and the rotation of the pools.
constexpr Product kProducts[] = {
    {"MI-1001", "澜岫 白茶饼 357g", 1288, "饼"},     {"MI-1002", "澜岫 青瓷茶具六件套", 699, "套"},
    {"MI-1003", "澜岫 山泉礼盒 12瓶", 96, "箱"},     {"MI-1004", "澜岫 桂花蜜 500g", 128, "瓶"},
    {"MI-1005", "澜岫 手作竹编收纳篮", 218.5, ""},   {"MI-1006", "澜岫 陈年花雕 5年", 358, "坛"},
    {"MI-1007", "澜岫 黑糖姜茶 12袋", 39.9, "盒"},   {"MI-1008", "澜岫 宋锦笔记本", 88, "本"},
    {"MI-1009", "澜岫 高山绿茶 250g", 268, "罐"},    {"MI-1010", "澜岫 紫砂壶 西施", 1580, "把"},
    {"MI-1011", "澜岫 节气明信片 24张", 45, "套"},   {"MI-1012", "澜岫 月饼礼盒 8枚", 238, "盒"},
};
constexpr size_t kProductCount = sizeof kProducts / sizeof kProducts[0];

// Builds the default state whenever none is there, so callers may index "pools", "day" and "next"
// directly. The returned reference points into the state and belongs inside the updateState
// callback.
nlohmann::json& rootState(nlohmann::json& all) {
    nlohmann::json& state = all[kMallStateKey];
    if (!state.is_object())
        state = {{"pools", defaultPools()}, {"day", nullptr}, {"next", nlohmann::json::object()}};
    return state;
}

// The key under which steering for a host is kept.
std::string hostKey(KVServerHost host) { return host == KVServerHost::CDN ? "cdn" : "api"; }

nlohmann::json takeNext(KVLocalServer& server, KVServerHost host) {
    nlohmann::json next;
    server.updateState([&](nlohmann::json& all) {
        auto& pending = rootState(all)["next"];
        if (pending.contains(hostKey(host))) {
            next = pending[hostKey(host)];
            // Reading and erasing happen in one update, so a steered answer is given once. The
            // other host's entry stays untouched, and null means that nothing was pending.
            pending.erase(hostKey(host));
        }
    });
    return next;
}

// The products of a pool, in display order: the catalogue rotated by the
// pool's key, so that every pool shows its own first picture.
std::vector<const Product*> productsOf(const std::string& pool) {
    size_t start = 0;
    // Taking the character as unsigned keeps the index from going negative. Pool "3" has character
    // code 51, and 51 modulo 12 is 3, so its list starts at MI-1004 and wraps round to end at
    // MI-1003.
    for (unsigned char c : pool) start = (start * 31 + c) % kProductCount;
    if (pool == "0") start = 0;
    std::vector<const Product*> out;
    for (size_t i = 0; i < kProductCount; ++i) out.push_back(&kProducts[(start + i) % kProductCount]);
    return out;
}

// Counts from 1 by pointer distance, so the pointer must point into kProducts and not to a copy.
size_t pictureNumber(const Product* product) { return static_cast<size_t>(product - kProducts) + 1; }

nlohmann::json productEntry(KVLocalServer& server, const Product* p) {
    const std::string code = p->code;
    return {{"type", 1},
            {"listItem",
             {{"itemCode", code},
              {"itemName", p->name},
              {"pictureUrl", KVBrandImages::url(server, "product-" + std::to_string(pictureNumber(p)) + ".png")},
              {"jumpUrl", server.baseURL(KVServerHost::H5) + "/mall/item/" + code + ".html"},
              {"outPrice", p->price},
              {"unitName", p->unit},
              {"priceStringWithYuan", "¥" + kvserver::hundredthsText(static_cast<int64_t>(p->price * 100 + 0.5))},
              {"unitId", "1"},
              {"categoryId", "c-" + code},
              {"categoryName", "精选"}}},
            {"listBanners", nlohmann::json::array()}};
}

// Splits "<a>/<b>/…" after a prefix; nullopt when the path has another count of segments.
std::optional<std::vector<std::string>> segments(const std::string& path, const std::string& prefix, size_t count) {
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    std::vector<std::string> parts;
    // Cuts at each slash and keeps empty parts, so that a doubled or trailing slash is refused
    // below: "0/20/" has three parts, the last one empty.
    size_t from = prefix.size();
    while (true) {
        const size_t slash = path.find('/', from);
        parts.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    if (parts.size() != count) return std::nullopt;
    for (const auto& part : parts)
        if (part.empty()) return std::nullopt;
    return parts;
}

std::optional<int64_t> wholeNumber(const std::string& text) {
    // Fifteen digits fit an int64_t with room to spare and are enough for a time in milliseconds,
    // which has 13 today.
    if (text.empty() || text.size() > 15) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stoll(text);
}

KVServerResponse notFound() { return KVServerResponse::text("Not Found", "text/plain;charset=UTF-8", 404); }

KVServerResponse answer(KVLocalServer& server, KVServerHost host, const std::vector<std::string>& parts) {
    // A pending answer goes out before the page size is checked, so even a request with a bad size
    // uses it up. Paths refused by the route handlers never get here and leave it pending.
    if (auto next = takeNext(server, host); !next.is_null()) {
        if (next.contains("data")) return KVServerResponse::envelope(next["data"]);
        return fail(next.value("code", 5000), next.value("message", "error"));
    }
    const auto size = wholeNumber(parts[1]);
    if (!size || *size < 1 || *size > kMaxPageSize) return fail(kQVNetShowMessageCode, "参数错误");
    return KVServerResponse::envelope(poolPage(server, parts[0], *size, parts[2]));
}

}  // namespace

nlohmann::json defaultPools() {
    return nlohmann::json::array({{{"id", "0"}, {"name", "精选"}},
                                  {{"id", "10"}, {"name", "预约"}},
                                  {{"id", "3"}, {"name", "茶礼"}},
                                  {{"id", "5"}, {"name", "文创"}}});
}

// Midnight of the given moment's day in the process's time zone. At UTC+8, 1700000000000 is
// 06:13:20 local time, so 22400 seconds come off and the result is 1699977600000.
int64_t localDayStart(int64_t timeMs) {
    std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets mktime work out daylight saving for midnight itself, which may differ from that of the
    // given time.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local)) * 1000;
}

nlohmann::json poolPage(KVLocalServer& server, const std::string& pool, int64_t size, const std::string& lastItemCode) {
    nlohmann::json pools;
    // Takes a copy of the pools so that the page is built outside the state update.
    server.updateState([&](nlohmann::json& all) { pools = rootState(all)["pools"]; });
    nlohmann::json page = {{"categoryList", pools},
                           {"topBanner", nlohmann::json::array()},
                           {"itemList", nlohmann::json::array()},
                           {"allItemCodeList", nlohmann::json::array()},
                           {"title", ""},
                           {"hasMore", false}};
    // This pool has no goods, but the page still carries the category list.
    if (pool == "10") return page;

    const auto products = productsOf(pool);
    const size_t banner = pool == "0" ? 1 : pool == "3" ? 2 : 3;
    page["topBanner"].push_back({{"picUrl", KVBrandImages::url(server, "pool-banner-" + std::to_string(banner) + ".jpg")},
                                 {"targetJump", server.baseURL(KVServerHost::H5) + "/mall/pool/" + pool + ".html"}});
    size_t from = 0;
    // "0" asks for the first page. A code that matches no product leaves the start at 0 as well,
    // so the list begins again.
    if (lastItemCode != "0")
        for (size_t i = 0; i < products.size(); ++i)
            if (lastItemCode == products[i]->code) from = i + 1;
    for (size_t i = 0; i < products.size(); ++i) page["allItemCodeList"].push_back(products[i]->code);
    // The size counts products; the banner entry comes on top, after the page's second product.
    // With size 5 after MI-1005 in pool "0", MI-1006 to MI-1010 are listed as six entries.
    for (size_t i = from; i < products.size() && static_cast<int64_t>(i - from) < size; ++i) {
        page["itemList"].push_back(productEntry(server, products[i]));
        // A banner entry among the goods, as the live pools have; the app skips it.
        if (i == from + 1)
            page["itemList"].push_back(
                {{"type", 2},
                 {"listBanners", {{{"picUrl", KVBrandImages::url(server, "banner-1.jpg")}, {"targetJump", ""}}}}});
    }
    // In that example 5 + 5 is below 12, so more follows; the next page starts at 10, holds two
    // products and ends the list. The cast needs a size that is not negative, and answer() passes
    // 1 to 100.
    page["hasMore"] = from + static_cast<size_t>(size) < products.size();
    return page;
}

void install(KVLocalServer& server) {
    server.route(KVServerHost::API, "GET", kAPIPrefix + "*", [&server](const KVServerRequest& request) {
        const auto parts = segments(request.path, kAPIPrefix, 3);
        if (!parts) return notFound();
        return answer(server, KVServerHost::API, *parts);
    });
    server.route(KVServerHost::CDN, "GET", kCDNPrefix + "*", [&server](const KVServerRequest& request) {
        const auto parts = segments(request.path, kCDNPrefix, 4);
        if (!parts) return notFound();
        nlohmann::json published;
        server.updateState([&](nlohmann::json& all) { published = rootState(all)["day"]; });
        // Without a published day the current one is worked out for each request, so the accepted
        // path changes at local midnight.
        const int64_t day = published.is_number_integer() ? published.get<int64_t>()
                                                          : localDayStart(kvserver::realNowMs());
        // A segment that is not a number gives nullopt, which equals no day and so also answers
        // 404.
        if (wholeNumber((*parts)[3]) != day) return notFound();
        return answer(server, KVServerHost::CDN, *parts);
    });
}

void setPools(KVLocalServer& server, const nlohmann::json& pools) {
    // Replaces the whole category list. Which products a pool shows does not depend on it, since
    // they follow from the id in the path.
    server.updateState([&](nlohmann::json& all) { rootState(all)["pools"] = pools; });
}

void publishDay(KVLocalServer& server, int64_t timeMs) {
    // Stored as the start of its local day, the form the CDN path is compared with, and kept until
    // another day is published. The API route ignores it.
    server.updateState([&](nlohmann::json& all) { rootState(all)["day"] = localDayStart(timeMs); });
}

void failNext(KVLocalServer& server, KVServerHost host, int code, const std::string& message) {
    server.updateState([&](nlohmann::json& all) {
        // There is one slot per host and no queue: a second call before the next request
        // overwrites the first, whichever function set it.
        rootState(all)["next"][hostKey(host)] = {{"code", code}, {"message", message}};
    });
}

void answerNextWithData(KVLocalServer& server, KVServerHost host, const nlohmann::json& data) {
    // Wrapping the data in an object keeps even null data distinct from having nothing pending.
    server.updateState([&](nlohmann::json& all) { rootState(all)["next"][hostKey(host)] = {{"data", data}}; });
}

}  // namespace KVBrandMall
