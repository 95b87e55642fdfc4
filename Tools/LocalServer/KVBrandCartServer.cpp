/*
 * Answers the cart, recommendation and invoice calls of the local server out of one JSON tree held
 * in the server's state. A request comes in through serve, which gives out a steered answer if one
 * waits for the path, then checks the token and the body, and only then runs the work for that
 * path. Changes to existing lines go through change, which edits the member's lines and builds the
 * new cart inside one updateState call. The public functions after install write and read the same
 * tree directly, so what they seed or steer shows in the next answer. Line ids, members and
 * pending steering share that tree, so it is touched only inside updateState.
 */
#include "LocalServer/KVBrandCartServer.h"

#include <algorithm>

#include "LocalServer/KVBrandImages.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandCart {
namespace {

using kvserver::fail;
using kvserver::hundredthsText;
using kvserver::integerField;

// The key in the server's state under which everything here is kept: members, the id counter,
// pending steering and the recommendation settings.
constexpr const char* kCartStateKey = "cart";
// Goes with refusals about an item or line that does not exist or is no longer valid; malformed
// requests get kQVNetShowMessageCode instead.
constexpr int kShowServerMessageCode = 4030;

// One product on sale. priceFen is in hundredths, so 250 is shown as 2.50, and limit is the
// highest count a single cart line may hold.
struct Item {
    const char* skuId;
    const char* itemName;
    const char* shopId;
    const char* shopName;
    int64_t priceFen;
    const char* unit;
    int64_t limit;
};
// The order matters: lineAnswer makes the picture name from an item's place here plus 4, so
// sku-1001 (place 0) shows product-4.png and sku-3001 (place 5) product-9.png. An item put in the
// middle shifts the pictures of those after it.
constexpr Item kItems[] = {
    {"sku-1001", "澜岫山泉 天然饮用水 550ml", "101", "外滩店", 250, "瓶", 99},
    {"sku-1002", "澜岫 手工挂面 1kg", "101", "外滩店", 1990, "袋", 20},
    {"sku-1003", "澜岫 精酿啤酒 330ml×6", "101", "外滩店", 5880, "箱", 5},
    {"sku-2001", "澜岫 五常大米 5kg", "102", "陆家嘴店", 6990, "袋", 10},
    {"sku-2002", "澜岫 有机鸡蛋 30枚", "102", "陆家嘴店", 3350, "盒", 3},
    {"sku-3001", "澜岫 茶油礼盒", "103", "五角场店", 19900, "盒", 2},
};

// The pointer leads into kItems itself, which is what lets lineAnswer subtract kItems from it to
// get the item's place.
const Item* itemOf(const std::string& skuId) {
    for (const auto& item : kItems)
        if (skuId == item.skuId) return &item;
    // Callers have to handle null, the result for any skuId that is not in the table.
    return nullptr;
}

// Hundredths as a price ("¥12.50").
std::string yuan(int64_t fen) { return "¥" + hundredthsText(fen); }

// Gives the tree with its defaults in place, creating it on first use. The reference points into
// `all`, so it must not be kept after the updateState callback ends. nextId is shared by the
// members, so a line id is unique across carts, not just within one.
nlohmann::json& rootState(nlohmann::json& all) {
    nlohmann::json& state = all[kCartStateKey];
    // Tests for an object rather than for null, so a value of another kind under the key is also
    // replaced by the defaults.
    if (!state.is_object())
        state = {{"members", nlohmann::json::object()}, {"nextId", 1}, {"next", nlohmann::json::object()},
                 {"recommendCount", 9}, {"recommendWithoutCodes", false}};
    return state;
}

// A token not seen before gets an empty cart and no invoices, so callers never meet a missing
// member. Even a mere read through this function therefore adds the member to the state.
nlohmann::json& memberState(nlohmann::json& all, const std::string& token) {
    nlohmann::json& member = rootState(all)["members"][token];
    if (!member.is_object()) member = {{"lines", nlohmann::json::array()}, {"invoices", nlohmann::json::array()}};
    return member;
}

// Nothing is returned when "ids" is missing, is not an array or holds anything but integers: [3,
// "4"] is refused as a whole. An empty array is valid and gives an empty list, with which
// updateCheck and remove change nothing.
std::optional<std::vector<int64_t>> idList(const nlohmann::json& body) {
    auto it = body.find("ids");
    if (it == body.end() || !it->is_array()) return std::nullopt;
    std::vector<int64_t> ids;
    for (const auto& v : *it) {
        if (!v.is_number_integer()) return std::nullopt;
        ids.push_back(v.get<int64_t>());
    }
    return ids;
}

// Turns a stored line into the form the cart answer carries, joining it with the item's fixed
// data. An invalid line can be neither checked nor stepped up or down, whatever its stored values
// say.
nlohmann::json lineAnswer(const std::string& pictures, const nlohmann::json& line) {
    const Item* item = itemOf(line.value("skuId", ""));
    const int64_t cnt = line.value("cnt", int64_t{1});
    const bool invalid = line.value("invalid", false);
    // The line is const, so reading "id" and "skuId" with [] needs both keys to be there; addLine
    // writes them into each line it makes. For sku-2002 (limit 3) at cnt 3, canPlus is false and
    // canMinus true; at cnt 1 it is the other way round.
    nlohmann::json out = {{"id", line["id"]},
                          {"itemName", item ? item->itemName : ""},
                          {"itemDetail", std::string("zuderezado://goodsdetail?skuId=") + line.value("skuId", "")},
                          {"pic", item ? pictures + "product-" + std::to_string(item - kItems + 4) + ".png" : std::string()},
                          {"skuId", line["skuId"]},
                          {"cnt", cnt},
                          {"priceAndUnit", item ? yuan(item->priceFen) + "/" + item->unit : ""},
                          {"canCheck", !invalid},
                          {"checked", !invalid && line.value("checked", false)},
                          {"type", 0},
                          {"invalidTip", invalid ? "失效" : ""},
                          {"canPlus", !invalid && item && cnt < item->limit},
                          {"canMinus", !invalid && cnt > 1},
                          {"slideDisable", false}};
    return out;
}

// The address of the CDN's picture folder, with its trailing "/".
std::string picturesOf(const KVLocalServer& server) { return KVBrandImages::url(server, ""); }

// `pictures` is picturesOf(server).
nlohmann::json cartAnswer(const std::string& pictures, nlohmann::json& member) {
    // Works in two passes: the first finds which shops have valid lines, the second builds one
    // group per shop and adds up the totals. Invalid lines are left out of both and gathered at
    // the end.
    nlohmann::json groups = nlohmann::json::array();
    // Keeps shops in the order their first valid line appears, so lines of shops 102, 101, 102
    // give the groups 102, 101.
    std::vector<std::string> shopOrder;
    for (const auto& line : member["lines"]) {
        if (line.value("invalid", false)) continue;
        const Item* item = itemOf(line.value("skuId", ""));
        const std::string shop = item ? item->shopId : "";
        if (std::find(shopOrder.begin(), shopOrder.end(), shop) == shopOrder.end()) shopOrder.push_back(shop);
    }
    // Only valid, checked lines count here. Two checked sku-1001 (250 each) and one unchecked
    // sku-1002 give totalCnt 2 and totalFen 500.
    int64_t totalCnt = 0, totalFen = 0;
    // Starts true and is cleared by the first group with an unchecked line. With no valid lines it
    // stays true, which is why the answer also asks for validLines > 0.
    bool allChecked = true;
    size_t validLines = 0;
    for (const auto& shop : shopOrder) {
        nlohmann::json lines = nlohmann::json::array();
        std::string shopName;
        bool groupChecked = true;
        for (const auto& line : member["lines"]) {
            const Item* item = itemOf(line.value("skuId", ""));
            if (line.value("invalid", false) || !item || shop != item->shopId) continue;
            shopName = item->shopName;
            lines.push_back(lineAnswer(pictures, line));
            ++validLines;
            const bool checked = line.value("checked", false);
            // One unchecked line is enough to clear the flag for its shop's group, and through it
            // the flag for the whole cart.
            groupChecked = groupChecked && checked;
            if (checked) {
                const int64_t cnt = line.value("cnt", int64_t{1});
                totalCnt += cnt;
                totalFen += cnt * item->priceFen;
            }
        }
        allChecked = allChecked && groupChecked;
        groups.push_back({{"shopId", shop},
                          {"shopName", shopName},
                          {"allChecked", groupChecked},
                          {"canAllCheck", true},
                          {"invalid", false},
                          {"groupTitle", shopName},
                          {"groupDesc", ""},
                          {"deliveryType", "pickup"},
                          {"cartItemList", lines}});
    }
    // Invalid lines from all shops share one last group, added only when there are any. They leave
    // the totals and the allChecked flag of the cart untouched.
    nlohmann::json invalidLines = nlohmann::json::array();
    for (const auto& line : member["lines"])
        if (line.value("invalid", false)) invalidLines.push_back(lineAnswer(pictures, line));
    if (!invalidLines.empty())
        groups.push_back({{"shopName", ""},
                          {"allChecked", false},
                          {"canAllCheck", false},
                          {"invalid", true},
                          {"groupTitle", "失效商品"},
                          {"cartItemList", invalidLines}});
    nlohmann::json cart = {{"cartGroupList", groups},
                           {"totalCnt", totalCnt},
                           {"allChecked", validLines > 0 && allChecked},
                           {"canAllCheck", validLines > 0},
                           {"totalPrice", "合计：" + yuan(totalFen)},
                           {"toastMessage", member.value("toast", "")}};
    // The toast has been copied into the answer by now; erasing it makes it appear in one answer
    // only. This is why the function needs a member it can write to.
    member.erase("toast");
    return cart;
}

// The steering set for the next call of the path, taken off; null when none.
nlohmann::json takeNext(KVLocalServer& server, const std::string& path) {
    // Looking up and erasing happen in the same updateState call, so two requests for the path
    // cannot both take the same steering.
    nlohmann::json next;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& pending = rootState(all)["next"];
        if (pending.contains(path)) {
            next = pending[path];
            pending.erase(path);
        }
    });
    return next;
}

using Work = std::function<KVServerResponse(KVLocalServer&, const KVServerRequest&, const std::string& token,
                                            const nlohmann::json& body)>;

// Registers a POST route on the API host with the checks shared by the app's calls. The handler
// keeps a reference to the server but its own copies of path and work, so the server has to
// outlive its routes.
void serve(KVLocalServer& server, const std::string& path, Work work) {
    server.route(KVServerHost::API, "POST", path, [&server, path, work](const KVServerRequest& request) {
        // Steering comes before the checks, so it also answers a request with no token or a bad
        // body, and the work is not run: a steered call changes no cart.
        if (auto next = takeNext(server, path); !next.is_null()) {
            // The presence of "data" decides, not its value, so answerNextWithData with null still
            // gives a successful answer. Without that key the entry came from failNext and holds a
            // code and a message.
            if (next.contains("data")) return KVServerResponse::envelope(next["data"]);
            return fail(next.value("code", 5000), next.value("message", "error"));
        }
        const std::string token = request.header("QV-Token");
        if (token.empty()) return fail(kQVNetForcedLogoutCode, "登录已失效，请重新登录");
        const nlohmann::json body = request.json();
        // The work functions look up fields in the body as an object, so anything else stops here.
        // This holds for getCarts too, although it reads no field.
        if (!body.is_object()) return fail(kQVNetShowMessageCode, "参数错误");
        return work(server, request, token, body);
    });
}

// Runs a change on the member's lines and answers the new cart (or the
// refusal the change returns).
KVServerResponse change(KVLocalServer& server, const std::string& token,
                        const std::function<std::optional<KVServerResponse>(nlohmann::json& member)>& edit) {
    // Set only when edit refuses; an edit that goes through returns nullopt. Nothing here undoes
    // what a refusing edit has already written, so an edit must make its checks before its first
    // write.
    std::optional<KVServerResponse> refusal;
    nlohmann::json answer;
    // Asked before the state's lock is taken: the address needs the server's ports.
    const std::string pictures = picturesOf(server);
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& member = memberState(all, token);
        // The answer is built in the same updateState call as the edit, so it shows the cart just
        // as this change left it, along with a toast the edit has set.
        refusal = edit(member);
        if (!refusal) answer = cartAnswer(pictures, member);
    });
    if (refusal) return *refusal;
    return KVServerResponse::envelope(answer);
}

// The pointer leads into the member's "lines" array and is good only until that array grows or is
// replaced. Null means the member has no line with this id, even if another member has.
nlohmann::json* findLine(nlohmann::json& member, int64_t id) {
    for (auto& line : member["lines"])
        if (line.value("id", int64_t{0}) == id) return &line;
    return nullptr;
}

// count is the new total for the line, not a step to add. operation must be 0, 1 or 2 but has no
// effect on the result.
KVServerResponse updateCount(KVLocalServer& server, const std::string& token, const nlohmann::json& body) {
    const auto id = integerField(body, "id");
    const auto count = integerField(body, "count");
    const auto operation = integerField(body, "operation");
    if (!id || !count || !operation || *operation < 0 || *operation > 2) return fail(kQVNetShowMessageCode, "参数错误");
    return change(server, token, [&](nlohmann::json& member) -> std::optional<KVServerResponse> {
        nlohmann::json* line = findLine(member, *id);
        if (!line) return fail(kShowServerMessageCode, "商品不存在");
        if (line->value("invalid", false)) return fail(kShowServerMessageCode, "商品已失效");
        // Checked after the line is looked up, so a missing or invalid line is reported first,
        // even when the count is also below 1.
        if (*count < 1) return fail(kQVNetShowMessageCode, "商品数量不能少于1件");
        const Item* item = itemOf(line->value("skuId", ""));
        int64_t wanted = *count;
        // Too large a count is cut down, not refused: asking for 10 of sku-1003 (limit 5) stores
        // 5. The toast that says so replaces one already waiting and goes out with this same
        // answer.
        if (item && wanted > item->limit) {
            wanted = item->limit;
            member["toast"] = "该商品最多购买" + std::to_string(item->limit) + "件";
        }
        (*line)["cnt"] = wanted;
        return std::nullopt;
    });
}

// Sets one checked value on the lines named. "checked" has to be a real boolean; 1 or "true" is
// refused.
KVServerResponse updateCheck(KVLocalServer& server, const std::string& token, const nlohmann::json& body) {
    const auto ids = idList(body);
    auto checked = body.find("checked");
    if (!ids || checked == body.end() || !checked->is_boolean()) return fail(kQVNetShowMessageCode, "参数错误");
    const bool state = checked->get<bool>();
    return change(server, token, [&](nlohmann::json& member) -> std::optional<KVServerResponse> {
        for (auto id : *ids)
            if (auto* line = findLine(member, id); line && !line->value("invalid", false)) (*line)["checked"] = state;
        return std::nullopt;
    });
}

// Deletes valid and invalid lines alike; ids not in the cart are ignored.
KVServerResponse remove(KVLocalServer& server, const std::string& token, const nlohmann::json& body) {
    const auto ids = idList(body);
    if (!ids) return fail(kQVNetShowMessageCode, "参数错误");
    return change(server, token, [&](nlohmann::json& member) -> std::optional<KVServerResponse> {
        auto& lines = member["lines"];
        // The lines to keep are copied to a new array, so nothing is erased while the loop runs
        // over the old one, and the remaining lines keep their order.
        nlohmann::json kept = nlohmann::json::array();
        for (auto& line : lines)
            if (std::find(ids->begin(), ids->end(), line.value("id", int64_t{0})) == ids->end()) kept.push_back(line);
        lines = kept;
        return std::nullopt;
    });
}

// Gives the id of the line that now holds the goods, or 0 when the item is unknown or the count is
// below 1. It works on the state it is handed and does not call updateState, so callers must
// already be inside it.
int64_t addLine(nlohmann::json& all, const std::string& token, const LineSeed& seed) {
    const Item* item = itemOf(seed.skuId);
    if (!item || seed.count < 1) return 0;
    nlohmann::json& member = memberState(all, token);
    // A valid seed joins a valid line of the same item, whose id and checked flag stay as they
    // were. With 2 of sku-2002 (limit 3) in the cart, adding 2 gives min(3, 4) = 3. An invalid
    // seed skips this and gets a line of its own.
    if (!seed.invalid)
        for (auto& line : member["lines"])
            if (line.value("skuId", "") == seed.skuId && !line.value("invalid", false)) {
                line["cnt"] = std::min<int64_t>(item->limit, line.value("cnt", int64_t{1}) + seed.count);
                return line["id"].get<int64_t>();
            }
    // member stays usable after this call: memberState has already made sure the tree exists, so
    // rootState finds it and replaces nothing.
    nlohmann::json& state = rootState(all);
    const int64_t id = state["nextId"].get<int64_t>();
    // The counter only goes up here, so the id of a deleted line is not given out again.
    state["nextId"] = id + 1;
    member["lines"].push_back({{"id", id},
                               {"skuId", seed.skuId},
                               {"cnt", std::min(item->limit, seed.count)},
                               {"checked", seed.checked},
                               {"invalid", seed.invalid}});
    return id;
}

// Adds to the cart and answers it in full. It calls addLine itself rather than going through
// change, because addLine works on the whole state and not on one member.
KVServerResponse add(KVLocalServer& server, const std::string& token, const nlohmann::json& body) {
    auto sku = body.find("skuId");
    // A missing count means 1, but one that is present and cannot be read as an integer is
    // refused, not taken as 1.
    const auto count = body.contains("count") ? integerField(body, "count") : std::optional<int64_t>(1);
    if (sku == body.end() || !sku->is_string() || !count || *count < 1) return fail(kQVNetShowMessageCode, "参数错误");
    // With the item and the count both checked by now, addLine cannot return 0 below, so its
    // result is not looked at.
    if (!itemOf(sku->get<std::string>())) return fail(kShowServerMessageCode, "商品不存在");
    nlohmann::json answer;
    // Asked before the state's lock is taken: the address needs the server's ports.
    const std::string pictures = picturesOf(server);
    server.updateState([&](nlohmann::json& all) {
        // A line made here starts out checked and valid; joining an existing line leaves that
        // line's checked flag alone.
        addLine(all, token, {sku->get<std::string>(), *count, true, false});
        answer = cartAnswer(pictures, memberState(all, token));
    });
    return KVServerResponse::envelope(answer);
}

// ---------------------------------------------------------------- recommendations

KVServerResponse popular(KVLocalServer& server, const nlohmann::json& body) {
    int count = 9;
    bool withoutCodes = false;
    // The settings are copied out first and the items built afterwards, since the picture
    // addresses need the server's ports and must not be asked for while the state is locked.
    server.updateState([&](nlohmann::json& all) {
        const auto& state = rootState(all);
        count = state.value("recommendCount", 9);
        withoutCodes = state.value("recommendWithoutCodes", false);
    });
    std::vector<std::string> codes;
    // Codes run from rec-1000 upwards, so the default count of 9 ends at rec-1008. A count of 0 or
    // less gives an empty list.
    for (int i = 0; i < count; ++i) codes.push_back("rec-" + std::to_string(1000 + i));
    size_t start = 0;
    // The page starts just after the code the caller saw last: "rec-1003" is at place 3, so start
    // is 4. A code not in the list moves start to the end, which gives an empty page and hasMore
    // false. Without the field the first page is served.
    if (auto cursor = body.find("lastItemCode"); cursor != body.end()) {
        if (!cursor->is_string()) return fail(kQVNetShowMessageCode, "参数错误");
        auto it = std::find(codes.begin(), codes.end(), cursor->get<std::string>());
        start = it == codes.end() ? codes.size() : static_cast<size_t>(it - codes.begin()) + 1;
    }
    nlohmann::json items = nlohmann::json::array();
    const size_t end = std::min(codes.size(), start + kRecommendPageSize);
    for (size_t i = start; i < end; ++i) {
        // Prices follow from the place in the whole list, not in the page: 990, 2000, 3010 and so
        // on. An item thus looks the same whichever page it comes on.
        const int64_t fen = 990 + static_cast<int64_t>(i) * 1010;
        // Each third item gets a longer name, and pictures repeat after 12. outPrice is parsed
        // from the price text so that it goes out as a number, not a string.
        nlohmann::json item = {{"itemName", i % 3 == 2 ? "澜岫 精选好物 第" + std::to_string(i + 1) + "号 限量礼盒装 送礼佳品"
                                                        : "澜岫 精选好物 " + std::to_string(i + 1)},
                               {"pictureUrl", KVBrandImages::url(server, "product-" + std::to_string(i % 12 + 1) + ".webp")},
                               {"priceStringWithYuan", yuan(fen)},
                               {"unitName", i % 2 ? "件" : "盒"},
                               {"unitId", "u" + std::to_string(i % 2)},
                               {"outPrice", nlohmann::json::parse(hundredthsText(fen))},
                               {"categoryId", "c1"},
                               {"categoryName", "精选"},
                               {"jumpUrl", "zuderezado://goodsdetail?itemCode=" + codes[i]}};
        // Only this field is dropped when codes are switched off; jumpUrl and allItemCodeList
        // still carry them.
        if (!withoutCodes) item["itemCode"] = codes[i];
        items.push_back(item);
    }
    nlohmann::json data = {{"itemList", items},
                           {"categoryList", nlohmann::json::array({{{"id", "c1"}, {"name", "精选"}}})},
                           {"hasMore", end < codes.size()}};
    // The full list of codes is sent only to a caller that did not send the field itself; its
    // value in the request is not read.
    if (!body.contains("allItemCodeList")) data["allItemCodeList"] = codes;
    return KVServerResponse::envelope(data);
}

// ---------------------------------------------------------------- invoices

// A field that is a string and not empty.
bool filledIn(const nlohmann::json& info, const char* key) {
    auto it = info.find(key);
    // Nothing is trimmed, so a string of spaces counts as filled in.
    return it != info.end() && it->is_string() && !it->get<std::string>().empty();
}

// Gives the message for the first field found wanting, so the order of the checks decides what the
// member reads; nullopt means the invoice can be saved.
std::optional<std::string> invoiceRefusal(const nlohmann::json& info) {
    const auto type = integerField(info, "type");
    const auto titleType = integerField(info, "titleType");
    if (!type || !titleType || *type < 0 || *type > 1 || *titleType < 0 || *titleType > 1) return "发票类型不正确";
    // Only type 0 with titleType 0 goes by realName. Type 1 needs title and taxNumber whichever
    // titleType it has, then the four company and bank fields, but no mobile.
    if (*type == 0 && *titleType == 0) {
        if (!filledIn(info, "realName")) return "请输入发票抬头";
    } else {
        if (!filledIn(info, "title")) return "请输入发票抬头";
        if (!filledIn(info, "taxNumber")) return "请输入纳税人识别号";
    }
    if (*type == 1) {
        if (!filledIn(info, "registeredAddress")) return "请输入注册地址";
        if (!filledIn(info, "registeredMobile")) return "请输入注册手机号";
        if (!filledIn(info, "depositBank")) return "请输入开户银行";
        if (!filledIn(info, "bankAccount")) return "请输入银行账户";
    } else if (!filledIn(info, "mobile")) {
        return "请输入手机号";
    }
    return std::nullopt;
}

// Serves both invoice calls; order adds the need for an orderId above 0, which is not compared
// with any known order.
KVServerResponse saveInvoice(KVLocalServer& server, const std::string& token, const nlohmann::json& body, bool order) {
    if (order) {
        const auto orderId = integerField(body, "orderId");
        if (!orderId || *orderId <= 0) return fail(kQVNetShowMessageCode, "订单号不正确");
    }
    if (auto refusal = invoiceRefusal(body)) return fail(kQVNetShowMessageCode, *refusal);
    server.updateState([&](nlohmann::json& all) {
        // Each save adds an entry and replaces none, so saving the same invoice twice keeps two.
        // The body is stored whole, with fields that were not checked.
        memberState(all, token)["invoices"].push_back({{"kind", order ? "order" : "temp"}, {"info", body}});
    });
    return KVServerResponse::envelope(nlohmann::json::object());
}

}  // namespace

// Registers the routes. The seeding route does not go through serve: it takes the token from the
// body instead of the header, and failNext and answerNextWithData have no effect on it.
void install(KVLocalServer& server) {
    // Steering for scripts and demo runs: fills a member's cart.
    server.route(KVServerHost::API, "POST", "/xhr/local/cart/seed", [&server](const KVServerRequest& request) {
        const nlohmann::json body = request.json();
        // Both lookups fall back to body.end() when the body is not an object, so the test below
        // covers that case as well.
        auto token = body.is_object() ? body.find("token") : body.end();
        auto lines = body.is_object() ? body.find("lines") : body.end();
        if (token == body.end() || !token->is_string() || token->get<std::string>().empty() || lines == body.end() ||
            !lines->is_array())
            return fail(kQVNetShowMessageCode, "参数错误");
        // Entries that are not objects are skipped and leave no id, while a line addLine refuses
        // leaves a 0. In a fresh state, lines of sku-1001, the number 5 and an unknown sku give
        // [1, 0].
        nlohmann::json ids = nlohmann::json::array();
        for (const auto& line : *lines) {
            if (!line.is_object()) continue;
            LineSeed seed{line.value("skuId", ""), integerField(line, "count").value_or(1), line.value("checked", false),
                          line.value("invalid", false)};
            ids.push_back(seedLine(server, token->get<std::string>(), seed));
        }
        return KVServerResponse::envelope({{"ids", ids}});
    });
    // Reading the cart is a change whose edit does nothing. It still goes through cartAnswer, so
    // it uses up a waiting toast.
    serve(server, "/xhr/front/trade/cart/getCarts", [](KVLocalServer& s, const KVServerRequest&, const std::string& token,
                                                        const nlohmann::json&) {
        return change(s, token, [](nlohmann::json&) { return std::optional<KVServerResponse>(); });
    });
    serve(server, "/xhr/front/trade/cart/updateCheck",
          [](KVLocalServer& s, const KVServerRequest&, const std::string& t, const nlohmann::json& b) { return updateCheck(s, t, b); });
    serve(server, "/xhr/front/trade/cart/updateCount",
          [](KVLocalServer& s, const KVServerRequest&, const std::string& t, const nlohmann::json& b) { return updateCount(s, t, b); });
    serve(server, "/xhr/front/trade/cart/delete",
          [](KVLocalServer& s, const KVServerRequest&, const std::string& t, const nlohmann::json& b) { return remove(s, t, b); });
    serve(server, "/xhr/front/trade/cart/add",
          [](KVLocalServer& s, const KVServerRequest&, const std::string& t, const nlohmann::json& b) { return add(s, t, b); });
    serve(server, "/xhr/front/trade/cart/getMiniCartNum",
          [](KVLocalServer& s, const KVServerRequest&, const std::string& token, const nlohmann::json&) {
              int64_t goods = 0;
              s.updateState([&](nlohmann::json& all) {
                  // Counts valid lines whether checked or not, unlike totalCnt in the cart answer:
                  // 2 checked and 3 unchecked pieces give 5 here and 2 there.
                  for (const auto& line : memberState(all, token)["lines"])
                      if (!line.value("invalid", false)) goods += line.value("cnt", int64_t{0});
              });
              return KVServerResponse::envelope(goods);
          });
    // popular uses no token, but serve still asks for one, so a call without it is answered as a
    // forced logout.
    serve(server, "/xhr/front/mall/item/popular",
          [](KVLocalServer& s, const KVServerRequest&, const std::string&, const nlohmann::json& b) { return popular(s, b); });
    serve(server, "/xhr/front/trade/invoice/saveTempInvoice",
          [](KVLocalServer& s, const KVServerRequest&, const std::string& t, const nlohmann::json& b) {
              return saveInvoice(s, t, b, false);
          });
    serve(server, "/xhr/front/trade/invoice/supply",
          [](KVLocalServer& s, const KVServerRequest&, const std::string& t, const nlohmann::json& b) {
              return saveInvoice(s, t, b, true);
          });
}

// Wraps addLine in its own updateState call, so it must not be called from inside another one. 0
// means that nothing was added.
int64_t seedLine(KVLocalServer& server, const std::string& token, const LineSeed& seed) {
    int64_t id = 0;
    server.updateState([&](nlohmann::json& all) { id = addLine(all, token, seed); });
    return id;
}

// Gives the same answer as getCarts without going through a route, so pending steering is neither
// applied nor used up.
nlohmann::json cart(KVLocalServer& server, const std::string& token) {
    nlohmann::json answer;
    // Asked before the state's lock is taken: the address needs the server's ports.
    const std::string pictures = picturesOf(server);
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json member = memberState(all, token);  // a copy: reading leaves a set toast in place
        answer = cartAnswer(pictures, member);
    });
    return answer;
}

// Prices stay in hundredths here, unlike the formatted text in the cart answer.
nlohmann::json itemTable() {
    nlohmann::json table = nlohmann::json::array();
    for (const auto& item : kItems)
        table.push_back({{"skuId", item.skuId}, {"itemName", item.itemName}, {"shopId", item.shopId},
                         {"shopName", item.shopName}, {"priceFen", item.priceFen}, {"unit", item.unit},
                         {"limit", item.limit}});
    return table;
}

// Each path holds one pending entry, so a second call before the request arrives replaces the
// first, and it does not matter which of the two steering functions set it. The path must match
// the one given to serve exactly.
void failNext(KVLocalServer& server, const std::string& path, int code, const std::string& message) {
    server.updateState([&](nlohmann::json& all) { rootState(all)["next"][path] = {{"code", code}, {"message", message}}; });
}

// The data becomes the content of a successful envelope as it stands, with no check that it has
// the shape the path normally answers.
void answerNextWithData(KVLocalServer& server, const std::string& path, const nlohmann::json& data) {
    server.updateState([&](nlohmann::json& all) { rootState(all)["next"][path] = {{"data", data}}; });
}

// The text waits in the member's state until the next cart answer from a route carries it, be it a
// read, a change or an add. An updateCount over the limit overwrites it first.
void setNextToast(KVLocalServer& server, const std::string& token, const std::string& toast) {
    server.updateState([&](nlohmann::json& all) { memberState(all, token)["toast"] = toast; });
}

// Applies to every member and stays until set again, unlike the steering for a single call.
void setRecommendations(KVLocalServer& server, int count, bool withoutCodes) {
    server.updateState([&](nlohmann::json& all) {
        auto& state = rootState(all);
        state["recommendCount"] = count;
        state["recommendWithoutCodes"] = withoutCodes;
    });
}

// Entries come in the order they were saved, each with its kind ("order" or "temp") and the
// request body as info. The result is a copy, and an empty array for a token not seen before.
nlohmann::json invoices(KVLocalServer& server, const std::string& token) {
    nlohmann::json out;
    server.updateState([&](nlohmann::json& all) { out = memberState(all, token)["invoices"]; });
    return out;
}

}  // namespace KVBrandCart
