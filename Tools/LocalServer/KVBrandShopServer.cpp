/*
 * Answers shop lists, reservation counts, province lookups and the shops of a city from one JSON
 * file of shop records keyed by shop id. A request first looks under "shop" in the server state
 * for an answer a test has set, and only when that is null is one derived from the records.
 * Phones, ranks, stock and counts come from hashes of ids, so the same ids give the same numbers
 * on each run. install must run first: it adds the routes and writes the file's path into the
 * state, where the shop lookup used by other servers finds it.
 */
#include "LocalServer/KVBrandShopServer.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "LocalServer/KVBrandReservationServer.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

#ifndef KV_SHOPS_FILE_DEFAULT
// The last choice of resolvePath, after the option and the environment variable. The build can
// define the macro itself, and then this line does not apply.
#define KV_SHOPS_FILE_DEFAULT ""
#endif

namespace KVBrandShop {
namespace {

using kvserver::stringField;

constexpr const char* kShopStateKey = "shop";
const std::string kListPrefix = "/xhr/front/mall/shop/list/slim/";
const std::string kCDNListPrefix = "/qv-backend/xhr/front/mall/shop/list/slim/";
const std::string kCountPrefix = "/qv-backend/xhr/front/mall/shop/list/reservation/count/";

struct ShopFile {
    nlohmann::json records = nlohmann::json::object();
};

// Reads each path once per process and hands out the same immutable object afterwards. A missing
// or malformed file is remembered too, as an empty record set, so a file that appears or changes
// later is not picked up. The lock stays held while parsing, so two first requests cannot load the
// same file twice.
std::shared_ptr<const ShopFile> loadShops(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const ShopFile>> loaded;
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    auto file = std::make_shared<ShopFile>();
    std::ifstream in(path);
    if (in) {
        // With exceptions switched off, a syntax error gives a discarded value, which is not an
        // object, so the records stay empty.
        auto parsed = nlohmann::json::parse(in, nullptr, false);
        if (parsed.is_object()) file->records = std::move(parsed);
    }
    loaded[path] = file;
    return file;
}

// The environment variable counts only when it is set and not empty, so an empty one falls through
// to the built-in default.
std::string resolvePath(const KVBrandShopOptions& options) {
    if (!options.shopsFile.empty()) return options.shopsFile;
    if (const char* v = std::getenv("KV_SHOPS_FILE"); v && *v) return v;
    return KV_SHOPS_FILE_DEFAULT;
}

// 32-bit FNV-1a: xor a byte, then multiply, wrapping modulo 2^32. Unlike std::hash it gives the
// same value on every platform, which the derived answers rely on. Changing it changes every
// made-up phone, rank and stock.
uint32_t mix(const std::string& text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// An empty part in the middle is kept, but a trailing slash adds none: "a//b/" gives "a", "" and
// "b", and "" gives no parts. The routes tell their forms apart by this count.
std::vector<std::string> segments(const std::string& rest) {
    std::vector<std::string> parts;
    std::stringstream in(rest);
    for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
    return parts;
}

// Takes numbers and numeric text alike, since a record may hold either. A missing field, another
// type or unreadable text gives 0.
double number(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return std::strtod(it->get_ref<const std::string&>().c_str(), nullptr);
    return 0;
}

// The list's entry of an item: title, picture and price are the day's item
// of the reservation server, so that the reserve screen shows what the
// records and the cashier later show and charge; only an item the day does
// not offer gets made-up ones.
nlohmann::json itemCatalog(KVLocalServer& server, const std::string& itemId) {
    // Worked example: a hash of 2001 gives the price 999 + 1 = "1000.00", the area limit 5 + 1 = 6
    // and a true tag, as 2001 divides by 3. The price, title and picture are then replaced when
    // the day offers the item.
    const uint32_t h = mix(itemId);
    nlohmann::json entry = {{"itemId", itemId},
                            {"title", "澜岫典藏 " + itemId},
                            {"picUrl", ""},
                            {"price", std::to_string(999 + h % 2000) + ".00"},
                            {"areaLimit", 5 + h % 20},
                            {"areaLimitTag", h % 3 == 0}};
    const nlohmann::json day = KVBrandReservation::item(server, itemId);
    if (day.is_object()) {
        entry["title"] = day.value("title", "");
        entry["picUrl"] = day.value("pictureV2", "");
        entry["price"] = day.value("price", "");
    }
    return entry;
}

nlohmann::json provinceList(KVLocalServer& server, const ShopFile& file, const std::string& province,
                            const std::vector<std::string>& items) {
    nlohmann::json shops = nlohmann::json::array();
    int64_t provinceCode = 0;
    for (const auto& [id, record] : file.records.items()) {
        if (!record.is_object() || stringField(record, "provinceName") != province) continue;
        // Taken from the matching records, so a province without shops keeps code 0 and gets an
        // empty list rather than an error.
        provinceCode = static_cast<int64_t>(number(record, "province"));
        const uint32_t h = mix(id);
        nlohmann::json stock = nlohmann::json::array();
        for (const auto& item : items) {
            // Hashed over shop and item together, so one item's stock differs between shops. A
            // hash of 42 gives 42 % 5 = 2, carried, with inventory 2; 45 is skipped. As 40 is a
            // multiple of 5, a carried item has 1 to 39 pieces, never 0.
            const uint32_t s = mix(id + "/" + item);
            if (s % 5 == 0) continue;  // this shop does not carry the item
            // One of each item a member reserves, as the reservation counts it.
            stock.push_back({{"itemId", item}, {"inventory", s % 40}, {"count", 1}});
        }
        // A hash of 12345 gives the phone "400-745-4345" (100 + 645, 1000 + 3345) and the rank
        // 345.
        shops.push_back({{"shopId", id},
                         {"shopTel", "400-" + std::to_string(100 + h % 900) + "-" + std::to_string(1000 + h % 9000)},
                         {"rankValue", h % 1000},
                         {"items", stock}});
    }
    nlohmann::json catalog = nlohmann::json::array();
    for (const auto& item : items) catalog.push_back(itemCatalog(server, item));
    return {{"province", provinceCode}, {"provinceName", province}, {"isRanked", false},
            {"validTime", 0},           {"shops", shops},           {"items", catalog}};
}

// Null means that nothing is set, and the routes then derive their answer. An empty key returns
// the whole slot, for the answers that are not split by key.
nlohmann::json override(KVLocalServer& server, const std::string& slot, const std::string& key) {
    const auto state = server.state(kShopStateKey);
    if (!state.is_object() || !state.contains(slot)) return nullptr;
    const auto& entries = state[slot];
    if (key.empty()) return entries;
    return entries.is_object() && entries.contains(key) ? entries[key] : nlohmann::json();
}

// Undoes an answer in two ways: null under a key erases that entry, while null without a key is
// stored as it is and read back by override as nothing set.
void put(KVLocalServer& server, const std::string& slot, const std::string& key, const nlohmann::json& value) {
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& shop = all[kShopStateKey];
        if (!shop.is_object()) shop = nlohmann::json::object();
        if (key.empty()) {
            shop[slot] = value;
        } else {
            if (!shop[slot].is_object()) shop[slot] = nlohmann::json::object();
            if (value.is_null()) {
                shop[slot].erase(key);
            } else {
                shop[slot][key] = value;
            }
        }
    });
}

KVServerResponse badRequest(const std::string& message) {
    return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, message);
}

}  // namespace

std::optional<std::string> nearestProvince(const std::string& shopsFile, double lat, double lng) {
    const auto file = loadShops(shopsFile);
    std::optional<std::string> best;
    double bestDistance = 0;
    for (const auto& [id, record] : file->records.items()) {
        if (!record.is_object()) continue;
        const double dLat = number(record, "lat") - lat;
        // A degree of longitude shrinks with the cosine of the latitude, so it is scaled to
        // compare with a degree of latitude. At 60 degrees north, 2 degrees of longitude count as
        // 1. Only the order of distances matters, so neither a square root nor a unit is needed.
        const double dLng = (number(record, "lng") - lng) * std::cos(lat * M_PI / 180.0);
        const double d = dLat * dLat + dLng * dLng;
        // The strict comparison keeps the earlier record on a tie; without records the result
        // stays empty.
        if (!best || d < bestDistance) {
            best = stringField(record, "provinceName");
            bestDistance = d;
        }
    }
    return best;
}

void install(KVLocalServer& server, KVBrandShopOptions options) {
    const std::string path = resolvePath(options);
    KVLocalServer* s = &server;
    server.updateState([&](nlohmann::json& all) { all[kShopStateKey]["shopsFile"] = path; });

    // Province lists and session lists share the prefix: the segment count
    // tells them apart.
    auto lists = [s, path](const KVServerRequest& request, bool cdn) -> KVServerResponse {
        const auto& prefix = cdn ? kCDNListPrefix : kListPrefix;
        const auto parts = segments(request.path.substr(prefix.size()));
        const auto file = loadShops(path);
        if (!parts.empty() && parts[0] == "v3") {
            // The CDN form carries one more segment at the end, the day, which is checked for
            // presence but used in neither the key nor the answer. So both hosts share one set
            // answer per session, province and item.
            if (parts.size() != (cdn ? 5u : 4u)) return KVServerResponse::json({{"error", "not found"}}, 404);
            const std::string key = parts[1] + "/" + parts[2] + "/" + parts[3];
            auto data = override(*s, "sessionLists", key);
            if (!data.is_null()) return KVServerResponse::envelope(data);
            return KVServerResponse::envelope(provinceList(*s, *file, parts[2], {parts[3]}));
        }
        if (parts.size() != (cdn ? 2u : 1u)) return KVServerResponse::json({{"error", "not found"}}, 404);
        // Without items each shop is listed with an empty stock, and the catalog is empty too.
        return KVServerResponse::envelope(provinceList(*s, *file, parts[0], {}));
    };
    server.route(KVServerHost::API, "GET", kListPrefix + "*",
                 [lists](const KVServerRequest& request) { return lists(request, false); });
    server.route(KVServerHost::CDN, "GET", kCDNListPrefix + "*",
                 [lists](const KVServerRequest& request) { return lists(request, true); });

    server.route(KVServerHost::CDN, "GET", kCountPrefix + "*", [s, path](const KVServerRequest& request) {
        const auto parts = segments(request.path.substr(kCountPrefix.size()));
        if (parts.size() != 4) return KVServerResponse::json({{"error", "not found"}}, 404);
        // The fourth segment, the minute, must be there but stays out of the key, so counts do not
        // change from minute to minute.
        const std::string key = parts[0] + "/" + parts[1] + "/" + parts[2];
        auto data = override(*s, "counts", key);
        if (!data.is_null()) return KVServerResponse::envelope(data);
        nlohmann::json counts = nlohmann::json::array();
        for (const auto& [id, record] : loadShops(path)->records.items()) {
            if (!record.is_object() || stringField(record, "provinceName") != parts[1]) continue;
            counts.push_back({{"shopId", id}, {"reservationCount", std::to_string(mix(key + id) % 500)}});
        }
        return KVServerResponse::envelope({{"shopItemReservations", counts}});
    });

    server.route(KVServerHost::API, "POST", "/xhr/front/api/geo/province/query", [s, path](const KVServerRequest& request) {
        auto data = override(*s, "province", "");
        if (!data.is_null()) return KVServerResponse::envelope(data);
        const auto body = request.json();
        // Numbers sent as text are refused here, though the shop records may hold them as text.
        if (!body.is_object() || !body.contains("lat") || !body.contains("lng") || !body["lat"].is_number() ||
            !body["lng"].is_number()) {
            return badRequest("参数错误");
        }
        const auto province = nearestProvince(path, body["lat"].get<double>(), body["lng"].get<double>());
        if (!province) return KVServerResponse::envelope(nullptr, kQVNetNothingFoundCode, "未找到省份");
        return KVServerResponse::envelope({{"provinceName", *province}});
    });

    server.route(KVServerHost::API, "POST", "/xhr/front/mall/item/shopList", [s, path](const KVServerRequest& request) {
        auto data = override(*s, "changeShopList", "");
        if (!data.is_null()) return KVServerResponse::envelope(data);
        const auto body = request.json();
        if (!body.is_object() || !body.contains("city") || !body["city"].is_number_integer()) {
            return badRequest("参数错误");
        }
        const int64_t city = body["city"].get<int64_t>();
        const std::string itemCode = body.contains("itemCode") && body["itemCode"].is_string() ? body["itemCode"].get<std::string>() : "";
        nlohmann::json shops = nlohmann::json::array();
        for (const auto& [id, record] : loadShops(path)->records.items()) {
            // The record's city may be a number or text; both go through number() and are compared
            // as integers.
            if (!record.is_object() || static_cast<int64_t>(number(record, "city")) != city) continue;
            // An absent itemCode hashes as an empty one. Hashes divisible by 3 report no
            // inventory, about a third of the shops.
            const uint32_t h = mix(id + "/" + itemCode);
            shops.push_back({{"shopId", id},
                             {"shopTel", "400-" + std::to_string(100 + h % 900) + "-" + std::to_string(1000 + h % 9000)},
                             {"hasInventory", h % 3 == 0 ? 0 : 1},
                             {"rankValue", h % 1000}});
        }
        return KVServerResponse::envelope({{"shops", shops}, {"isRanked", false}});
    });
}

void setSessionList(KVLocalServer& server, const std::string& key, const nlohmann::json& data) {
    put(server, "sessionLists", key, data);
}
void setReservationCounts(KVLocalServer& server, const std::string& key, const nlohmann::json& data) {
    put(server, "counts", key, data);
}
void setChangeShopList(KVLocalServer& server, const nlohmann::json& data) { put(server, "changeShopList", "", data); }
void setProvinceAnswer(KVLocalServer& server, const nlohmann::json& data) { put(server, "province", "", data); }

void setChosenShop(KVLocalServer& server, const std::string& token, const std::string& shopId) {
    put(server, "members", token, {{"chosenShop", shopId}});
}

std::string chosenShop(KVLocalServer& server, const std::string& token) {
    const auto member = override(server, "members", token);
    return member.is_object() ? stringField(member, "chosenShop") : std::string();
}

nlohmann::json shop(KVLocalServer& server, const std::string& shopId) {
    const auto state = server.state(kShopStateKey);
    // Before install there is no path in the state, and the answer is null, the same as for an
    // unknown shop.
    if (shopId.empty() || !state.is_object() || !state.contains("shopsFile") || !state["shopsFile"].is_string())
        return nullptr;
    const auto file = loadShops(state["shopsFile"].get<std::string>());
    const auto it = file->records.find(shopId);
    return it != file->records.end() && it->is_object() ? *it : nlohmann::json();
}

}  // namespace KVBrandShop
