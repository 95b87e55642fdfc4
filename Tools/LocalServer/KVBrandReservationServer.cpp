/*
 * Plays the reservation draw of the shop on a local server: a day's session document, one
 * reservation per member, item and session, a result at 18:00 and then a limited time to pay.
 * install lays the state under one key of the server's state object, and must run first because
 * the helpers read keys that initialState creates. Reading routes take a snapshot and work out
 * each status from it and the reservation clock when they answer, so nothing is advanced in the
 * background. The add route makes its checks and its writes inside one updateState call. Whatever
 * needs the server's ports is asked for before that call.
 */
#include "LocalServer/KVBrandReservationServer.h"

#include <algorithm>
#include <ctime>

#include "LocalServer/KVBrandAccountServer.h"
#include "LocalServer/KVBrandShopServer.h"
#include "LocalServer/KVBrandTradeServer.h"
#include "LocalServer/KVBrandImages.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandReservation {

namespace {

using kvserver::httpDate;
using kvserver::memberOf;
using kvserver::param;
using kvserver::randomHex;
using kvserver::realNowMs;
using kvserver::text;

// The branch of the server's state object that belongs to reservations. Reads ask for it by this
// key, while updateState hands over the whole object, so writers must index it first.
constexpr const char* kReservationStateKey = "reservation";
constexpr int64_t kHourMs = 3600LL * 1000;
constexpr int64_t kDayMs = 24 * kHourMs;
// Used both as the hour when detailOf starts to give results and as the border between the last
// two daily windows, so changing it moves both. The texts that mention 18:00 are literals and need
// changing by hand.
constexpr int64_t kResultsHour = 18;
const std::string kCDNPrefix = "/qv-backend/xhr/front/mall/index/session/get/";

// "yyyyMMdd" of the brand's day: the day's session id.
std::string sessionIdOfDay(int64_t midnight) {
    // The brand's offset is added first and the sum is then read as UTC, so the id follows the
    // brand's calendar day whatever time zone the machine runs in.
    const std::time_t seconds = static_cast<std::time_t>((midnight + kBrandOffsetMs) / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

// The items offered until setItems replaces them. The second has an empty jumpUrl, so an item
// without a link is served too.
nlohmann::json defaultItems(const KVLocalServer& server) {
    return nlohmann::json::array({
        {{"itemCode", "2478"}, {"title", "典藏酒 500ml"}, {"picture", "p1"}, {"pictureV2", KVBrandImages::url(server, "reservation-1.jpg")},
         {"price", "1499.00"}, {"jumpUrl", "zuderezado://itemdetail?itemCode=2478"}},
        {{"itemCode", "3311"}, {"title", "生肖纪念酒 375ml"}, {"picture", "p2"}, {"pictureV2", KVBrandImages::url(server, "reservation-2.jpg")},
         {"price", "2199.50"}, {"jumpUrl", ""}},
    });
}

// The two entries have different shapes: type 1 carries iosSchemeUrl, while type 2 carries a mini
// program id and path and an empty desc.
nlohmann::json defaultThirdParty(const KVLocalServer& server) {
    return {{"announcement", "以下平台同步开放预约申购，请以各平台公告为准"},
            {"disclaimer", "第三方平台的预约服务由对应平台提供，本应用不承担相关责任。"},
            {"failureUrl", "zuderezado://reservationentrance"},
            {"reservationPlatformList",
             nlohmann::json::array({
                 {{"type", 1}, {"iconUrl", KVBrandImages::url(server, "product-5.png")}, {"name", "云岫商城"},
                  {"desc", {"官方授权", "每日 10:00 开放"}}, {"iosSchemeUrl", "yunxiumall://reserve"}},
                 {{"type", 2}, {"iconUrl", KVBrandImages::url(server, "product-9.png")}, {"name", "澜岫小程序"},
                  {"desc", nlohmann::json::array()}, {"miniProgramId", "gh_local01"},
                  {"miniProgramPath", "pages/reserve/index"}},
             })}};
}

// Helpers that take the state as const read many of these keys with operator[], which on a const
// object requires the key to exist. A key read that way must therefore be listed here, even if it
// starts as null or empty.
nlohmann::json initialState(const KVLocalServer& server) {
    return {{"nowMs", nullptr},         {"items", defaultItems(server)}, {"windows", nullptr},
            {"documentOverride", nullptr}, {"captchaRequired", false}, {"members", nlohmann::json::object()},
            {"captchaLogIds", nlohmann::json::object()}, {"usedProofs", nlohmann::json::object()},
            {"reservations", nlohmann::json::array()}, {"results", nlohmann::json::object()},
            {"defaultResult", "lost"}, {"orders", nlohmann::json::object()}, {"nextId", 880001},
            {"cdnDay", nullptr}, {"listRecords", nlohmann::json::object()},
            {"list", {{"pageSize", 10}, {"validMs", 60000}, {"showAfterTime", 0}, {"duplicates", false},
                      {"unknownFields", false}}},
            {"thirdParty", defaultThirdParty(server)}};
}

// A number in nowMs is a fixed moment: the reservation clock stands still there until it is set
// again. With null the clock is the real one and runs on.
int64_t nowOf(const nlohmann::json& s) {
    return s.contains("nowMs") && s["nowMs"].is_number() ? s["nowMs"].get<int64_t>() : realNowMs();
}

// Four windows that cover the brand's day from midnight to midnight without a gap: 0-9, 9-12,
// 12-18 and 18-24 hours. Only the one with status 1 lets the add route accept a reservation.
nlohmann::json dailyWindows(const std::string& pictures, int64_t midnight) {
    auto w = [&](int64_t fromHour, int64_t toHour, int status) {
        // endTime is the last millisecond inside the window, since the add route counts both ends
        // as inside. With a full hour here, 9:00:00.000 would fall in two windows and the earlier
        // one would win. The picture number wraps at three: statuses 1, 2, 3 and 4 give pictures
        // 1, 2, 3 and 1.
        return nlohmann::json{{"startTime", midnight + fromHour * kHourMs},
                              {"endTime", midnight + toHour * kHourMs - 1},
                              {"status", status},
                              {"timeDescPicUrl", pictures + "session-notice-" + std::to_string((status + 2) % 3 + 1) + ".jpg"}};
    };
    return nlohmann::json::array({w(0, 9, 2), w(9, 12, 1), w(12, kResultsHour, 3), w(kResultsHour, 24, 4)});
}

// Content is a list of sections, here a single one that holds all the lines. The explicit array
// call keeps it a list, where bare braces could be read as an object.
nlohmann::json policy(const std::string& pictures, const std::string& title, std::vector<std::string> lines) {
    return {{"title", title},
            {"logo", pictures + "float-icon.png"},
            {"content", nlohmann::json::array({{{"subtitle", "申购规则"}, {"desc", lines}}})}};
}

// `pictures` is the CDN's picture folder with its trailing "/" (KVBrandImages::url
// of ""), asked before any state lock: the address needs the server's ports.
nlohmann::json buildDocument(const std::string& pictures, const nlohmann::json& s) {
    // An override replaces the document whole; nothing from the items, the windows or the clock is
    // merged into it.
    if (!s["documentOverride"].is_null()) return s["documentOverride"];
    const int64_t midnight = brandMidnight(nowOf(s));
    nlohmann::json doc;
    doc["sessionId"] = sessionIdOfDay(midnight);
    // Windows that were set are given out as they are, with their own absolute times, so they do
    // not move when the clock goes to another day. The daily ones are made anew from the clock's
    // midnight.
    doc["sessionStatus"] = s["windows"].is_null() ? dailyWindows(pictures, midnight) : s["windows"];
    doc["itemList"] = s["items"];
    doc["indexShowInfo"] = {
        {"title", "今日申购"},
        {"banner", nlohmann::json::array({{{"pictureUrlV2", pictures + "banner-1.jpg"}, {"jumpUrl", ""}}})},
        {"backgroundLargerPicList", nlohmann::json::array({pictures + "banner-2.jpg"})},
        {"itemBackgroundPic", pictures + "card-1.jpg"},
        {"reservationPolicy", policy(pictures, "申购须知", {"每人每场每款限预约一次", "18:00 公布结果"})},
        {"blockchainPolicy", policy(pictures, "区块链申购", {"申购码链上留存", "公证处公证"})},
        {"blockchainPolicySpecial", policy(pictures, "特别申购", {"次日公布结果"})},
        {"waitReservePicUrl", pictures + "card-2.jpg"},
        {"waitReserveDesc", ""},
    };
    return doc;
}

// An answer dated by the reservation clock, which tests steer.
KVServerResponse datedAnswer(const nlohmann::json& envelope, int64_t nowMs) {
    KVServerResponse response = KVServerResponse::json(envelope);
    response.headers.emplace_back("Date", httpDate(nowMs));
    return response;
}

// An integer, or text that begins with one; 0 otherwise.
int64_t integerOrZero(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_string()) {
        // stoll stops at the first character that is not a digit, so "12abc" gives 12. Text with
        // no leading number, or one too large for 64 bits, throws and ends as 0, which callers
        // treat as no usable id.
        try {
            return std::stoll(v.get<std::string>());
        } catch (...) {
        }
    }
    return 0;
}

// The pointer leads into `s` and holds only while that object lives unchanged; null means the item
// is not offered.
const nlohmann::json* findItem(const nlohmann::json& s, const std::string& itemId) {
    for (const auto& item : s["items"])
        if (text(item.value("itemCode", nlohmann::json())) == itemId) return &item;
    return nullptr;
}

// Works out the draw state at nowMs; no status is stored. The order of the tests decides: 0 before
// the results hour, 1 when not won, 3 once ordered, 2 while there is time left to pay, 4 after
// that.
nlohmann::json detailOf(const nlohmann::json& s, const nlohmann::json& r, int64_t nowMs, int payMinutes) {
    // The day comes from the time of the reservation, not from nowMs, so a reservation looked at a
    // day later still has its own results hour.
    const int64_t midnight = brandMidnight(r["time"].get<int64_t>());
    const int64_t resultsAt = midnight + kResultsHour * kHourMs;
    const std::string id = std::to_string(r["reservationId"].get<int64_t>());
    nlohmann::json d;
    d["reservationId"] = r["reservationId"];
    d["sessionId"] = integerOrZero(r["sessionId"]);
    d["lotteryTime"] = resultsAt;
    d["sharePic"] = "";
    nlohmann::json item = {{"itemId", r["itemId"]}, {"count", r.value("count", 1)}};
    // Title, picture and price are looked up in the current items at answer time, not kept with
    // the reservation. After setItems drops an item, older reservations of it show only the item
    // id and count.
    if (const auto* known = findItem(s, text(r["itemId"]))) {
        item["title"] = known->value("title", "");
        item["picUrl"] = known->value("pictureV2", "");
        item["price"] = known->value("price", "");
    }
    d["itemVOList"] = nlohmann::json::array({item});
    // The shop the member reserved at, as the shop lists named it; a shop
    // the shops file does not know keeps a made-up name.
    d["shopVO"] = {{"shopId", r["shopId"]}, {"shopName", "门店" + text(r["shopId"])}, {"address", "本地路 1 号"}};
    if (r.contains("shop") && r["shop"].is_object()) d["shopVO"].update(r["shop"]);
    d["cacheValidTime"] = nowMs + 60 * 1000;
    // Before the results hour the answer is the same whatever result or order has been set, so a
    // test may set the outcome early without its showing.
    if (nowMs < resultsAt) {
        d["status"] = 0;
        d["desc"] = "";
        return d;
    }
    // A result set for this id goes before the default. Results are keyed by the id as text, and
    // any word but "won" counts as not won.
    const std::string result = s["results"].value(id, s.value("defaultResult", "lost"));
    if (result != "won") {
        d["status"] = 1;
        d["desc"] = "本次未中签";
        return d;
    }
    // Tested before the time to pay, so a reservation that was ordered stays at status 3 after the
    // deadline instead of turning to 4.
    if (s["orders"].contains(id)) {
        d["status"] = 3;
        d["orderId"] = s["orders"][id];
        d["desc"] = "已下单";
        return d;
    }
    // With payMinutes at 30 the deadline is 18:30: at 18:10 left is 1,200,000 ms and the status is
    // 2; at 18:30 exactly it is 0 and the status is 4.
    const int64_t left = resultsAt + static_cast<int64_t>(payMinutes) * 60 * 1000 - nowMs;
    if (left > 0) {
        d["status"] = 2;
        d["countDown"] = left;
        // A detail about to run out must not be served from a cache past its end.
        d["cacheValidTime"] = nowMs + std::min<int64_t>(left, 60 * 1000);
    } else {
        d["status"] = 4;
        d["desc"] = "支付时间已过，申购失效";
    }
    return d;
}

// The member's records, newest first: the ones a test set, else one per
// reservation made, with its draw state as the detail would answer it.
nlohmann::json recordsOf(const nlohmann::json& s, const std::string& member, int64_t nowMs, int payMinutes) {
    // Records that were set are returned untouched, without sorting or a draw state, so whoever
    // sets them supplies the order and every field.
    if (s["listRecords"].contains(member)) return s["listRecords"][member];
    nlohmann::json records = nlohmann::json::array();
    for (const auto& r : s["reservations"]) {
        if (r["token"] != member) continue;
        // Going through detailOf keeps the list and the detail page in agreement on the status and
        // on the time left to pay.
        const nlohmann::json d = detailOf(s, r, nowMs, payMinutes);
        const nlohmann::json& item = d["itemVOList"][0];
        const int64_t time = r["time"].get<int64_t>();
        records.push_back({{"reservationId", r["reservationId"]},
                           {"itemId", r["itemId"]},
                           {"itemName", item.value("title", "")},
                           {"itemPicUrl", item.value("picUrl", "")},
                           {"price", item.value("price", "")},
                           {"count", item.value("count", 1)},
                           {"status", d["status"]},
                           {"reservationTime", time},
                           {"reserveStartTime", brandMidnight(time) + 9 * kHourMs},
                           {"sessionId", r["sessionId"]},
                           {"sessionName", ""},
                           {"sessionType", 1},
                           {"shopId", r["shopId"]},
                           {"orderEndTimeCountDown", d.value("countDown", 0)}});
    }
    // Reservations made at the same moment, as happens under a fixed clock, keep the order in
    // which they were made.
    std::stable_sort(records.begin(), records.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return a["reservationTime"].get<int64_t>() > b["reservationTime"].get<int64_t>();
    });
    return records;
}

// One page of records after the record `after` (empty: from the start).
nlohmann::json recordsPage(const nlohmann::json& s, const nlohmann::json& records, const std::string& after,
                           int64_t nowMs, bool firstPage) {
    const nlohmann::json& list = s["list"];
    // A page size of zero or less is raised to 1; an empty page that still reports more would
    // leave a client asking forever.
    const size_t pageSize = static_cast<size_t>(std::max<int64_t>(1, list.value("pageSize", int64_t{10})));
    size_t start = 0;
    if (!after.empty()) {
        // An id that is not in the list leaves start at the end, which gives an empty last page
        // rather than the first one again. With 25 records and the tenth one's id, start becomes
        // 10.
        start = records.size();
        for (size_t i = 0; i < records.size(); ++i)
            if (text(records[i].value("reservationId", nlohmann::json())) == after) {
                start = i + 1;
                break;
            }
    }
    nlohmann::json page = nlohmann::json::array();
    for (size_t i = start; i < records.size() && page.size() < pageSize; ++i) page.push_back(records[i]);
    // Must come before the duplicate is added, because that makes the page longer. With 11 records
    // and a page size of 10, 10 < 11 is true, but counting the duplicate would give 11 < 11 and
    // hide the last record.
    const bool hasMore = start + page.size() < records.size();
    if (list.value("unknownFields", false))
        for (auto& r : page) r["extraInfo"] = {{"campaign", "local"}, {"tags", {1, 2}}};
    // Repeats the page's first record at its end, so the page may hold one more than the page
    // size. A client has to drop the repeat by its id.
    if (list.value("duplicates", false) && !page.empty()) page.push_back(page.front());
    nlohmann::json data = {{"hasMore", hasMore}, {"reservationItemVOS", page}};
    if (firstPage) {
        data["validTime"] = nowMs + list.value("validMs", int64_t{60000});
        data["showAfterTime"] = list.value("showAfterTime", int64_t{0});
    }
    return data;
}

// Moves the CDN's copy of the session document to the path of the given day, which ends in that
// day's midnight in milliseconds. The path of the day published before is taken away.
void publishCDNDay(KVLocalServer& server, int64_t nowMs) {
    const int64_t day = brandMidnight(nowMs);
    nlohmann::json previous;
    // Reads the old day and writes the new one in a single update. The routes are changed
    // afterwards, outside it.
    server.updateState([&](nlohmann::json& all) {
        previous = all[kReservationStateKey]["cdnDay"];
        all[kReservationStateKey]["cdnDay"] = day;
    });
    // The same day again needs no new route: the handler builds the document at each request, so
    // new items, windows or clock times show without publishing again.
    if (previous.is_number() && previous.get<int64_t>() == day) return;
    if (previous.is_number()) server.removeRoute(KVServerHost::CDN, "GET", kCDNPrefix + std::to_string(previous.get<int64_t>()));
    server.route(KVServerHost::CDN, "GET", kCDNPrefix + std::to_string(day), [&server](const KVServerRequest&) {
        const nlohmann::json s = server.state(kReservationStateKey);
        const int64_t nowMs = nowOf(s);
        return datedAnswer(KVLocalServer::envelope(buildDocument(KVBrandImages::url(server, ""), s)), nowMs);
    });
}

}  // namespace

int64_t brandMidnight(int64_t ms) {
    const int64_t local = ms + kBrandOffsetMs;
    // The remainder in C++ takes the sign of the dividend, so adding a day and reducing again
    // keeps it at zero or more. For local = -1 it becomes kDayMs - 1 and dayStart is -kDayMs, the
    // start of the day before rather than 0.
    const int64_t dayStart = local - ((local % kDayMs) + kDayMs) % kDayMs;
    return dayStart - kBrandOffsetMs;
}

// The handlers keep a reference to the server, which must outlive them, but a copy of the options,
// since this parameter is gone once install returns.
void install(KVLocalServer& server, KVBrandReservationOptions options) {
    server.setState(kReservationStateKey, initialState(server));
    publishCDNDay(server, realNowMs());

    server.route(KVServerHost::API, "GET", "/xhr/front/mall/index/session/get", [&server](const KVServerRequest&) {
        const nlohmann::json s = server.state(kReservationStateKey);
        return datedAnswer(KVLocalServer::envelope(buildDocument(KVBrandImages::url(server, ""), s)), nowOf(s));
    });

    // Makes a reservation. The checks run from the request's form through item, session and
    // duplicates to the captcha, so a member is asked for a captcha only when the reservation
    // would otherwise succeed.
    server.route(KVServerHost::API, "POST", "/xhr/front/mall/reservation/add", [&server, options](
                                                                                     const KVServerRequest& request) {
        const std::string member = memberOf(request);
        const nlohmann::json body = request.json();
        // Done before the update and before nowMs is known, so this answer reads the clock for
        // itself.
        if (!KVBrandTrade::passesRequestSecurity(server, request, body))
            return datedAnswer(KVLocalServer::envelope(nullptr, 4030, "请求参数错误"),
                               nowOf(server.state(kReservationStateKey)));
        nlohmann::json out;
        int64_t nowMs = 0;
        const std::string pictures = KVBrandImages::url(server, "");
        // The shop as the shop lists describe it, asked before the state lock.
        const nlohmann::json shopRecord =
            body.is_object() ? KVBrandShop::shop(server, text(body.value("shopId", nlohmann::json()))) : nlohmann::json();
        // All checks and the new record share one update. If they were split, two requests
        // arriving together could both find no earlier reservation and both be stored.
        server.updateState([&](nlohmann::json& all) {
            nlohmann::json& s = all[kReservationStateKey];
            // Set before the first check, since the answer built after the update is dated with
            // it, refusals included.
            nowMs = nowOf(s);
            // Only fills `out`; it is the return in front of each call that ends the update. A
            // refusal uses up no reservation id.
            auto fail = [&](int code, const std::string& message) {
                out = KVLocalServer::envelope(nullptr, code, message);
            };
            if (member.empty()) return fail(kQVNetForcedLogoutCode, "请重新登录");
            if (!body.is_object()) return fail(kQVNetShowMessageCode, "参数错误");
            const std::string shopId = text(body.value("shopId", nlohmann::json()));
            const nlohmann::json items = body.value("itemInfoList", nlohmann::json::array());
            if (shopId.empty()) return fail(kQVNetShowMessageCode, "请选择门店");
            if (!items.is_array() || items.size() != 1 || !items[0].is_object())
                return fail(kQVNetShowMessageCode, "请选择商品");
            const std::string itemId = text(items[0].value("itemId", nlohmann::json()));
            if (!findItem(s, itemId)) return fail(kQVNetShowMessageCode, "商品不存在");

            const nlohmann::json doc = buildDocument(pictures, s);
            const int64_t sessionId = integerOrZero(body.value("sessionId", nlohmann::json()));
            // The test for zero matters because integerOrZero turns missing or unreadable ids into
            // 0 on both sides, and two of those would otherwise count as equal.
            bool open = sessionId != 0 && sessionId == integerOrZero(doc.value("sessionId", nlohmann::json()));
            bool inWindow = false;
            for (const auto& w : doc.value("sessionStatus", nlohmann::json::array())) {
                if (!w.is_object()) continue;
                // Read as double so that whole and fractional JSON numbers both work; millisecond
                // times are far below 2^53, where doubles still hold whole numbers exactly.
                const double start = w.value("startTime", 0.0), end = w.value("endTime", 0.0);
                if (start <= nowMs && nowMs <= end) {
                    // The first window that contains the moment decides, and later ones are not
                    // looked at. If windows overlap, their order in the list matters.
                    inWindow = w.value("status", 0) == 1;
                    break;
                }
            }
            if (!open || !inWindow) return fail(4021, "本场申购未开始或已结束");
            // The session is part of the comparison, so the same item can be reserved again in
            // another session.
            for (const auto& r : s["reservations"])
                if (r["token"] == member && integerOrZero(r["sessionId"]) == sessionId && r["itemId"] == itemId)
                    return fail(4022, "您已预约过该商品");

            // Indexing creates an entry for a new member. captchaPassed stays true from then on,
            // even if the captcha is switched off and on again.
            nlohmann::json& m = s["members"][member];
            if (!m.is_object()) m = {{"captchaPassed", false}};
            if (s.value("captchaRequired", false) && !m.value("captchaPassed", false)) {
                const std::string token = text(body.value("qmToken", nlohmann::json()));
                const std::string logId = text(body.value("qmLogId", nlohmann::json()));
                nlohmann::json& logIds = s["captchaLogIds"];
                // Contains is asked first because indexing a missing key here would add it. A log
                // id counts only for the member it was given to.
                const bool logIdValid = !logId.empty() && logIds.contains(logId) && logIds[logId] == member;
                // A proof that was used before is refused ahead of the verification. The captcha
                // id set through the steering route goes before the one in the options.
                const bool proofValid = !token.empty() && !s["usedProofs"].contains(token) &&
                                        KVBrandAccount::verifyCaptchaProof(
                                            token, s.value("captchaId", options.captchaId), options.verifyKitSecret);
                if (!logIdValid || !proofValid) {
                    // The answer's message is the new log id itself, not a text to show. The
                    // client sends it back as qmLogId together with the proof in qmToken.
                    const std::string newLogId = "qm" + randomHex(12);
                    logIds[newLogId] = member;
                    return fail(kQVNetCaptchaRequiredCode, newLogId);
                }
                // Proof and log id are both spent here, so neither can serve a second request.
                s["usedProofs"][token] = true;
                logIds.erase(logId);
                m["captchaPassed"] = true;
            }

            const int64_t id = s["nextId"].get<int64_t>();
            s["nextId"] = id + 1;
            // A missing count is 1, and zero, negative or unreadable counts are raised to 1. The
            // session id is stored as a number even if the request sent it as text.
            nlohmann::json r = {{"reservationId", id}, {"token", member},  {"sessionId", sessionId},
                                {"itemId", itemId},    {"shopId", shopId}, {"time", nowMs},
                                {"count", std::max<int64_t>(1, integerOrZero(items[0].value("count", nlohmann::json(1))))}};
            // The shop is copied into the reservation, so later details show it as it was at this
            // moment. Without a record the field is left out and detailOf keeps its made-up name.
            if (shopRecord.is_object())
                r["shop"] = {{"shopName", shopRecord.value("name", "")},
                             {"tenantName", shopRecord.value("tenantName", "")},
                             {"address", shopRecord.value("address", "")}};
            s["reservations"].push_back(r);
            nlohmann::json result = {{"itemId", itemId}, {"reservationId", id}, {"sessionId", sessionId},
                                     {"shopId", shopId}};
            out = KVLocalServer::envelope({{"reservationList", nlohmann::json::array({result})},
                                           {"reservationDetail", detailOf(s, r, nowMs, options.payMinutes)},
                                           {"successDesc", "预约成功，请于18:00后查看申购结果"}});
        });
        return datedAnswer(out, nowMs);
    });

    // Tells whether the member already reserved this item in this session. A request without a
    // member finds nothing, because the add route refuses those before storing.
    server.route(KVServerHost::API, "GET", "/xhr/front/mall/reservation/record/cache",
                 [&server](const KVServerRequest& request) {
                     const nlohmann::json s = server.state(kReservationStateKey);
                     const std::string member = memberOf(request);
                     const int64_t sessionId = integerOrZero(nlohmann::json(param(request, "sessionId")));
                     const std::string itemId = param(request, "itemId");
                     for (const auto& r : s["reservations"])
                         if (r["token"] == member && integerOrZero(r["sessionId"]) == sessionId && r["itemId"] == itemId)
                             return datedAnswer(KVLocalServer::envelope({{"itemId", itemId},
                                                                    {"reservationId", r["reservationId"]},
                                                                    {"sessionId", sessionId},
                                                                    {"shopId", r["shopId"]}}),
                                           nowOf(s));
                     return datedAnswer(KVLocalServer::envelope(nullptr, kQVNetNothingFoundCode, "没有预约记录"), nowOf(s));
                 });

    // The member must match as well as the id, so another member's reservation gets the same
    // answer as one that does not exist.
    server.route(KVServerHost::API, "GET", "/xhr/front/mall/reservation/detail/query",
                 [&server, options](const KVServerRequest& request) {
                     const nlohmann::json s = server.state(kReservationStateKey);
                     const int64_t nowMs = nowOf(s);
                     const std::string member = memberOf(request);
                     const int64_t id = integerOrZero(nlohmann::json(param(request, "reservationId")));
                     for (const auto& r : s["reservations"])
                         if (r["reservationId"] == id && r["token"] == member)
                             return datedAnswer(KVLocalServer::envelope(detailOf(s, r, nowMs, options.payMinutes)), nowMs);
                     return datedAnswer(KVLocalServer::envelope(nullptr, kQVNetNothingFoundCode, "申购单不存在"), nowMs);
                 });

    // Builds the handler for both list routes. They differ in two ways: only the first page
    // carries validTime and showAfterTime, and only the other one reads the id to continue after.
    auto listRoute = [&server, options](bool firstPage) {
        return [&server, options, firstPage](const KVServerRequest& request) {
            const nlohmann::json s = server.state(kReservationStateKey);
            const int64_t nowMs = nowOf(s);
            const std::string member = memberOf(request);
            if (member.empty())
                return datedAnswer(KVLocalServer::envelope(nullptr, kQVNetForcedLogoutCode, "请重新登录"), nowMs);
            const nlohmann::json records = recordsOf(s, member, nowMs, options.payMinutes);
            // If the second route gets no reservationId, `after` is empty and the page starts at
            // the newest record.
            const std::string after = firstPage ? std::string() : param(request, "reservationId");
            return datedAnswer(KVLocalServer::envelope(recordsPage(s, records, after, nowMs, firstPage)), nowMs);
        };
    };
    server.route(KVServerHost::API, "GET", "/xhr/front/mall/reservation/list/pageOne/query", listRoute(true));
    server.route(KVServerHost::API, "GET", "/xhr/front/mall/reservation/list/more/query", listRoute(false));

    server.route(KVServerHost::API, "GET", "/xhr/front/mall/reservation/third/party/page",
                 [&server](const KVServerRequest&) {
                     const nlohmann::json s = server.state(kReservationStateKey);
                     return datedAnswer(KVLocalServer::envelope(s["thirdParty"]), nowOf(s));
                 });

    // Steering for the tour and manual runs (the server listens on loopback only):
    //   POST /xhr/local/reservation/clock   {nowMs} (null: the real clock); answers {nowMs}
    //   POST /xhr/local/reservation/result  {reservationId, result: "won"|"lost"} or {default: ...}
    //   POST /xhr/local/reservation/captcha {required, captchaId}
    //   POST /xhr/local/reservation/list    the list options (setListOptions)
    server.route(KVServerHost::API, "POST", "/xhr/local/reservation/clock", [&server](const KVServerRequest& request) {
        // A body without nowMs changes nothing, so the route also serves to read the clock. Any
        // value that is not a number counts as null and brings back the real clock.
        const nlohmann::json body = request.json();
        if (body.is_object() && body.contains("nowMs")) {
            const std::optional<int64_t> nowMs =
                body["nowMs"].is_number() ? std::optional<int64_t>(integerOrZero(body["nowMs"])) : std::nullopt;
            setNow(server, nowMs);
            // The network-time answers follow, so an app correcting its clock
            // against either source lands on the same time.
            server.timeServer().setSkew(nowMs ? static_cast<double>(*nowMs - realNowMs()) / 1000.0 : 0.0);
        }
        return KVServerResponse::json(KVLocalServer::envelope({{"nowMs", now(server)}}));
    });
    // The default and a single result may come in the same body. With only a reservationId the
    // result is "won".
    server.route(KVServerHost::API, "POST", "/xhr/local/reservation/result", [&server](const KVServerRequest& request) {
        const nlohmann::json body = request.json();
        if (!body.is_object()) return KVServerResponse::json(KVLocalServer::envelope(nullptr, 4000, "参数错误"));
        if (body.contains("default")) setDefaultResult(server, text(body["default"]));
        if (body.contains("reservationId"))
            setResult(server, integerOrZero(body["reservationId"]), text(body.value("result", nlohmann::json("won"))));
        return KVServerResponse::json(KVLocalServer::envelope(nlohmann::json::object()));
    });
    // The body is passed on unchecked, since setListOptions ignores anything that is not an
    // object.
    server.route(KVServerHost::API, "POST", "/xhr/local/reservation/list", [&server](const KVServerRequest& request) {
        setListOptions(server, request.json());
        return KVServerResponse::json(KVLocalServer::envelope(nlohmann::json::object()));
    });
    // A missing `required` switches the captcha off, so a body that only names a captchaId does so
    // too.
    server.route(KVServerHost::API, "POST", "/xhr/local/reservation/captcha", [&server](const KVServerRequest& request) {
        const nlohmann::json body = request.json();
        setCaptchaRequired(server, body.is_object() && body.value("required", false));
        // A run whose app was launched without a captcha id names the one it configured.
        if (body.is_object() && body.contains("captchaId") && body["captchaId"].is_string())
            server.updateState([&](nlohmann::json& all) { all[kReservationStateKey]["captchaId"] = body["captchaId"]; });
        return KVServerResponse::json(KVLocalServer::envelope(nlohmann::json::object()));
    });
}

// Sets the reservation clock alone; the network-time answers are moved by the clock route, not
// here.
void setNow(KVLocalServer& server, std::optional<int64_t> nowMs) {
    server.updateState([&](nlohmann::json& all) {
        all[kReservationStateKey]["nowMs"] = nowMs ? nlohmann::json(*nowMs) : nlohmann::json(nullptr);
    });
    // Called after the update has ended, because it updates the state itself. It has to follow
    // each change of the clock, or the CDN path would stay on the former day.
    publishCDNDay(server, nowMs.value_or(realNowMs()));
}

int64_t now(KVLocalServer& server) { return nowOf(server.state(kReservationStateKey)); }

// Replaces the whole list, which both the document and the item check of the add route read.
void setItems(KVLocalServer& server, const nlohmann::json& items) {
    server.updateState([&](nlohmann::json& all) { all[kReservationStateKey]["items"] = items; });
}
// Returns a copy, as the snapshot ends with this call. The result is JSON null for an unknown
// code, and also when no reservation state has been laid yet.
nlohmann::json item(KVLocalServer& server, const std::string& itemCode) {
    const nlohmann::json s = server.state(kReservationStateKey);
    if (!s.is_object() || !s.contains("items")) return nullptr;
    const auto* known = findItem(s, itemCode);
    return known ? *known : nlohmann::json();
}
// Null brings back the daily windows. Times are absolute milliseconds, and a window needs status 1
// for reservations to be accepted in it.
void setWindows(KVLocalServer& server, const nlohmann::json& windows) {
    server.updateState([&](nlohmann::json& all) { all[kReservationStateKey]["windows"] = windows; });
}
// The override also governs the add route, which takes the session id and the windows from it.
// Items are still checked against the list of setItems, not against the override's itemList. Null
// removes it.
void setDocumentOverride(KVLocalServer& server, const nlohmann::json& data) {
    server.updateState([&](nlohmann::json& all) { all[kReservationStateKey]["documentOverride"] = data; });
}
nlohmann::json document(KVLocalServer& server) {
    return buildDocument(KVBrandImages::url(server, ""), server.state(kReservationStateKey));
}
void setCaptchaRequired(KVLocalServer& server, bool required) {
    server.updateState([&](nlohmann::json& all) { all[kReservationStateKey]["captchaRequired"] = required; });
}
// Whether such a reservation exists is not checked. The result can be set at any time but shows
// from the results hour on.
void setResult(KVLocalServer& server, int64_t reservationId, const std::string& result) {
    server.updateState([&](nlohmann::json& all) { all[kReservationStateKey]["results"][std::to_string(reservationId)] = result; });
}
void setDefaultResult(KVLocalServer& server, const std::string& result) {
    server.updateState([&](nlohmann::json& all) { all[kReservationStateKey]["defaultResult"] = result; });
}
// Shows as status 3 only for a reservation that has won, and only after the results hour, since
// detailOf tests both of these first.
void setOrdered(KVLocalServer& server, int64_t reservationId, const std::string& orderId) {
    server.updateState([&](nlohmann::json& all) { all[kReservationStateKey]["orders"][std::to_string(reservationId)] = orderId; });
}
nlohmann::json reservations(KVLocalServer& server) { return server.state(kReservationStateKey)["reservations"]; }

// The token is the member as memberOf reads it from a request. Null goes back to records made from
// the reservations, while an empty array is kept and gives an empty list.
void setListRecords(KVLocalServer& server, const std::string& token, const nlohmann::json& records) {
    server.updateState([&](nlohmann::json& all) {
        if (records.is_null()) all[kReservationStateKey]["listRecords"].erase(token);
        else all[kReservationStateKey]["listRecords"][token] = records;
    });
}
// Merges key by key: options that are not named keep their values, so a test that changed one must
// set it back itself.
void setListOptions(KVLocalServer& server, const nlohmann::json& options) {
    server.updateState([&](nlohmann::json& all) {
        if (options.is_object())
            for (const auto& [key, value] : options.items()) all[kReservationStateKey]["list"][key] = value;
    });
}
// Null restores the default page; any other value replaces it whole.
void setThirdPartyPage(KVLocalServer& server, const nlohmann::json& page) {
    // Made before the state's lock is taken: the addresses ask the server for its ports.
    const nlohmann::json answer = page.is_null() ? defaultThirdParty(server) : page;
    server.updateState([&](nlohmann::json& all) { all[kReservationStateKey]["thirdParty"] = answer; });
}

}  // namespace KVBrandReservation
