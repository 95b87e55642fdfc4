/*
 * Answers keyword searches over a fixed catalogue that is built from a small table of goods, one
 * page of cards at a time. A request first uses up an answer prepared by failNext or
 * answerNextWithData, if there is one; otherwise its keyword filters the products by name and
 * category, the last item code seen picks the page, and recommendations are added when nothing
 * matched. The "search" state holds just that one prepared answer and the number of
 * recommendations, while the products are rebuilt on each call and come out the same.
 */
#include "LocalServer/KVBrandSearchServer.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "LocalServer/KVBrandImages.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandSearch {
namespace {

using kvserver::fail;
using kvserver::hundredthsText;
using kvserver::integerField;

constexpr const char* kSearchStateKey = "search";
constexpr int64_t kDefaultPageSize = 20;
constexpr int64_t kMaxPageSize = 50;
constexpr int kDefaultRecommendations = 4;

struct Goods {
    const char* name;
    const char* category;
    int64_t priceFen;
    const char* unit;
};
// Each is sold in three sizes, so a broad keyword pages.
constexpr Goods kGoods[] = {
    {"澜岫 山泉水", "饮用水", 250, "瓶"},      {"澜岫 五常大米", "粮油", 6990, "袋"},
    {"澜岫 明前龙井茶", "茶叶", 26800, "罐"}, {"澜岫 有机鸡蛋", "生鲜", 3350, "盒"},
    {"澜岫 手工挂面", "粮油", 1990, "袋"},     {"澜岫 精酿啤酒", "酒水", 5880, "箱"},
    {"澜岫 茶油礼盒", "礼盒", 19900, "盒"},    {"澜岫 桂花乌龙茶", "茶叶", 12800, "罐"},
    {"澜岫 冷榨菜籽油", "粮油", 8990, "桶"},   {"澜岫 Organic Oats", "早餐", 4590, "袋"},
    {"澜岫 野生蜂蜜", "滋补", 15800, "瓶"},    {"澜岫 坚果礼盒", "礼盒", 16800, "盒"},
    {"澜岫 黑糖姜茶", "茶叶", 3990, "盒"},     {"澜岫 冻干咖啡", "咖啡", 9900, "盒"},
    {"澜岫 东北小米", "粮油", 2990, "袋"},
};
// The loop in products and the recommendation step in query both count on exactly three sizes.
constexpr const char* kSizes[] = {"小份装", "家庭装", "礼盒装"};

struct Product {
    std::string itemCode, itemName, categoryName, unit;
    int64_t fen;
    int picture;
};

// The order is part of the result: item codes, pictures, pages and recommendations all follow from
// a product's position. The 15 goods give 45 products, SKU100100 to SKU100144, so inserting a row
// shifts the codes of those after it.
std::vector<Product> products() {
    std::vector<Product> out;
    int n = 0;
    for (const auto& goods : kGoods)
        for (int size = 0; size < 3; ++size, ++n) {
            // The larger sizes cost two or three times the base less one yuan: a base of 250 gives
            // 250, 400 and 650.
            const int64_t fen = goods.priceFen * (size + 1) - (size ? 100 : 0);
            out.push_back({"SKU" + std::to_string(100100 + n), std::string(goods.name) + " " + kSizes[size],
                           goods.category, goods.unit, fen, n % 12 + 1});
        }
    return out;
}

// outPrice is the price text parsed back, which makes it a JSON number equal to the one shown in
// priceStringWithYuan.
nlohmann::json card(const KVLocalServer& server, const Product& p) {
    nlohmann::json item = {{"categoryId", "c-" + p.categoryName},
                           {"categoryName", p.categoryName},
                           {"itemCode", p.itemCode},
                           {"itemName", p.itemName},
                           {"jumpUrl", "zuderezado://goodsdetail?itemCode=" + p.itemCode},
                           {"outPrice", nlohmann::json::parse(hundredthsText(p.fen))},
                           {"pictureUrl", KVBrandImages::url(server, "product-" + std::to_string(p.picture) + ".png")},
                           {"priceStringWithYuan", "¥" + hundredthsText(p.fen)},
                           {"unitId", "u-" + p.unit},
                           {"unitName", p.unit}};
    return {{"listItemVO", item}, {"type", 1}};
}

// Works byte by byte. The unsigned char keeps UTF-8 bytes from reaching tolower as negative
// values, and in the C locale it changes ASCII letters only, so "ORGANIC" finds "Organic Oats" and
// Chinese text stays as it is.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Trims ASCII blanks and the ideographic space.
std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    // Gives the byte length of the blank starting at i, or ending just before i when back is set,
    // and 0 when there is none. The ideographic space takes three bytes in UTF-8, so it must be
    // removed whole or the text would be cut inside a character.
    const auto blankAt = [&](size_t i, bool back) -> size_t {
        if (back) {
            if (i >= 1 && (text[i - 1] == ' ' || text[i - 1] == '\t')) return 1;
            if (i >= 3 && text.compare(i - 3, 3, "\u3000") == 0) return 3;
        } else {
            if (i < text.size() && (text[i] == ' ' || text[i] == '\t')) return 1;
            if (text.compare(i, 3, "\u3000") == 0) return 3;
        }
        return 0;
    };
    while (begin < end)
        if (const size_t n = blankAt(begin, false)) begin += n; else break;
    // Stops at begin, so a text of blanks alone comes out empty.
    while (end > begin)
        if (const size_t n = blankAt(end, true)) end -= n; else break;
    return text.substr(begin, end - begin);
}

// Returns a reference into the tree given to updateState, so use it only inside that callback.
// Missing state is filled with the defaults; a null "next" means no answer is prepared.
nlohmann::json& rootState(nlohmann::json& all) {
    nlohmann::json& state = all[kSearchStateKey];
    if (!state.is_object()) state = {{"next", nullptr}, {"recommendations", kDefaultRecommendations}};
    return state;
}

KVServerResponse query(KVLocalServer& server, const KVServerRequest& request) {
    nlohmann::json next;
    int recommendations = kDefaultRecommendations;
    server.updateState([&](nlohmann::json& all) {
        auto& state = rootState(all);
        // Read and cleared in the same update, so a prepared answer serves one request only.
        next = state["next"];
        state["next"] = nullptr;
        recommendations = state.value("recommendations", kDefaultRecommendations);
    });
    // Comes before the body is read, so a prepared answer goes out even for a malformed request.
    if (next.is_object()) {
        if (next.contains("data")) return KVServerResponse::envelope(next["data"]);
        return fail(next.value("code", 5000), next.value("message", "error"));
    }
    const nlohmann::json body = request.json();
    if (!body.is_object()) return fail(kQVNetShowMessageCode, "参数错误");
    const auto keyWord = body.find("keyWord");
    if (keyWord == body.end() || !keyWord->is_string()) return fail(kQVNetShowMessageCode, "参数错误");
    const std::string wanted = lowered(trimmed(keyWord->get<std::string>()));
    int64_t size = integerField(body, "size").value_or(kDefaultPageSize);
    // A size out of range falls back to the default instead of the nearest limit: 51 gives 20, not
    // 50.
    if (size < 1 || size > kMaxPageSize) size = kDefaultPageSize;

    // Must outlive found, which holds pointers into it.
    const auto all = products();
    std::vector<const Product*> found;
    // An empty keyword has to be kept out, since find would match it in every name. It counts as
    // nothing found and leads to the recommendations.
    if (!wanted.empty())
        for (const auto& p : all)
            if (lowered(p.itemName).find(wanted) != std::string::npos ||
                lowered(p.categoryName).find(wanted) != std::string::npos)
                found.push_back(&p);
    size_t start = 0;
    if (auto cursor = body.find("lastItemCode"); cursor != body.end() && !cursor->is_null()) {
        if (!cursor->is_string()) return fail(kQVNetShowMessageCode, "参数错误");
        auto it = std::find_if(found.begin(), found.end(),
                               [&](const Product* p) { return p->itemCode == cursor->get<std::string>(); });
        // The page starts just after the cursor's item. A code that is not among the matches
        // starts at the end, which gives an empty page with hasMore false.
        start = it == found.end() ? found.size() : static_cast<size_t>(it - found.begin()) + 1;
    }
    // With 45 matches and a size of 20, the pages cover positions 0-19, 20-39 and 40-44, and
    // hasMore is false on the last.
    const size_t end = std::min(found.size(), start + static_cast<size_t>(size));
    nlohmann::json cards = nlohmann::json::array();
    for (size_t i = start; i < end; ++i) cards.push_back(card(server, *found[i]));
    nlohmann::json data = {{"cardVOList", cards}, {"hasMore", end < found.size()}};
    // Tests the matches, not the page: a cursor past the last match gives an empty page without
    // recommendations.
    if (found.empty()) {
        // Steps by three from index 1, which picks the middle size of each goods: 1, 4, 7 and 10
        // for the default of four. The bound ends the list at 15 cards, and a count of zero or
        // less leaves it empty.
        nlohmann::json hot = nlohmann::json::array();
        // The recommendations: a spread of the catalogue, one size of each goods.
        for (int i = 0; i < recommendations && static_cast<size_t>(i * 3 + 1) < all.size(); ++i)
            hot.push_back(card(server, all[static_cast<size_t>(i * 3 + 1)]));
        data["hotCardVOList"] = hot;
    }
    return KVServerResponse::envelope(data);
}

}  // namespace

void install(KVLocalServer& server) {
    server.route(KVServerHost::API, "POST", kQueryPath,
                 [&server](const KVServerRequest& request) { return query(server, request); });
}

// Takes the bare item out of the same card the search sends, so the two agree field by field.
nlohmann::json catalogue(const KVLocalServer& server) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& p : products()) out.push_back(card(server, p)["listItemVO"]);
    return out;
}

// There is a single slot: preparing another answer before the next search replaces this one.
void failNext(KVLocalServer& server, int code, const std::string& message) {
    server.updateState([&](nlohmann::json& all) { rootState(all)["next"] = {{"code", code}, {"message", message}}; });
}

// Shares the slot with failNext, and the data goes out in the usual success envelope without any
// check of its shape.
void answerNextWithData(KVLocalServer& server, const nlohmann::json& data) {
    server.updateState([&](nlohmann::json& all) { rootState(all)["next"] = {{"data", data}}; });
}

// Unlike a prepared answer, the count stays in force until it is set again or the state is reset.
void setRecommendations(KVLocalServer& server, int count) {
    server.updateState([&](nlohmann::json& all) { rootState(all)["recommendations"] = count; });
}

}  // namespace KVBrandSearch
