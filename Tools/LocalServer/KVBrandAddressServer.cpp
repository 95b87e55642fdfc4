/*
 * Keeps one address book per token in the server's state and offers it through query, upsert and
 * delete routes. Changes go through addressBook, which finds or creates the member's array; an
 * upsert first passes the checks in refusal and is then brought into stored form by storedAddress.
 * Ids come from a single counter shared by all books, so setAddresses has to move it past the ids
 * it brings in. The handlers refuse an empty token before they touch the state.
 */
#include "LocalServer/KVBrandAddressServer.h"

#include <algorithm>

#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandAddress {
namespace {

using kvserver::fail;
using kvserver::textField;

constexpr const char* kAddressStateKey = "address";

// Creates whatever is missing, so even a read leaves an empty book for a new token. It also
// guarantees that "nextId" exists, which callers rely on when they read the counter afterwards.
// The reference points into the state and is meant for use inside the callback.
nlohmann::json& addressBook(nlohmann::json& all, const std::string& token) {
    nlohmann::json& state = all[kAddressStateKey];
    if (!state.is_object()) state = {{"members", nlohmann::json::object()}, {"nextId", 1}};
    nlohmann::json& member = state["members"][token];
    if (!member.is_array()) member = nlohmann::json::array();
    return member;
}

// A field as a whole number: a number (cut to its integer part) or decimal text; 0 otherwise.
long long looseInteger(const nlohmann::json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end()) return 0;
    if (it->is_number()) return it->get<long long>();
    // Text is read up to the first character that is not a digit: "12abc" gives 12 and "abc" gives
    // 0.
    if (it->is_string()) return std::atoll(it->get<std::string>().c_str());
    return 0;
}

// UTF-16 code units of UTF-8 text, and whether each is one the labels take.
bool detailFits(const std::string& utf8, size_t* units) {
    // Goes on counting after a bad character, so units covers the whole text whatever the result.
    bool valid = true;
    *units = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = lead;
        size_t length = 1;
        if (lead >= 0xF0) cp = lead & 0x07, length = 4;
        else if (lead >= 0xE0) cp = lead & 0x0F, length = 3;
        else if (lead >= 0xC0) cp = lead & 0x1F, length = 2;
        // Adds six bits per following byte: E4 B8 AD starts as 4, becomes 0x138 and then 0x4E2D,
        // one unit. The bound on i + k stops a sequence cut off at the end of the text from
        // reading past it.
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        *units += cp > 0xFFFF ? 2 : 1;
        const bool ok = (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
                        (cp >= 0x4E00 && cp <= 0x9FA5) || cp == '-' || cp == ' ';
        valid = valid && ok;
    }
    return valid;
}

// The order of the checks decides which message a body with several mistakes gets. No value means
// the address is accepted. Of the region fields, just provinceId is required.
std::optional<std::string> refusal(const nlohmann::json& body) {
    const std::string mobile = textField(body, "mobile");
    const std::string detail = textField(body, "address");
    size_t units = 0;
    const bool validCharacters = detailFits(detail, &units);
    if (textField(body, "name").empty()) return "请填写收货人姓名";
    if (mobile.size() != 11 || mobile.find_first_not_of("0123456789") != std::string::npos)
        return "手机号格式有误，请重新输入";
    if (textField(body, "provinceId").empty()) return "请选择省市区县";
    if (detail.empty()) return "请输入详细地址";
    if (!validCharacters) return "地址包含非法字符！";
    // Exactly 100 units pass; 101 are refused.
    if (units > kMaxDetailLength) return "详细地址不能超过100个字";
    return std::nullopt;
}

// The id comes from the caller, not from the body, so a new address gets its assigned number.
nlohmann::json storedAddress(const nlohmann::json& body, long long id) {
    nlohmann::json address = {{"shipAddressId", id}};
    for (const char* key : {"name", "mobile", "provinceId", "provinceName", "cityId", "cityName", "districtId",
                            "districtName", "townId", "townName", "address"}) {
        const std::string value = textField(body, key);
        // A field sent as an empty string is stored empty, while an absent one is left out.
        // contains must come first, because indexing a constant object needs the key to exist.
        if (!value.empty() || (body.contains(key) && body[key].is_string())) address[key] = value;
    }
    auto dft = body.find("dft");
    // Takes true or a number other than 0 as default; text such as "1" counts as false.
    address["dft"] = dft != body.end() && ((dft->is_boolean() && dft->get<bool>()) || (dft->is_number() && dft->get<double>() != 0));
    std::string full;
    for (const char* key : {"provinceName", "cityName", "districtName", "townName", "address"}) full += textField(body, key);
    address["fullAddress"] = full;
    return address;
}

KVServerResponse list(KVLocalServer& server, const KVServerRequest& request) {
    const std::string token = request.header("QV-Token");
    if (token.empty()) return fail(kQVNetForcedLogoutCode, "登录已失效，请重新登录");
    auto param = request.params.find("provinceId");
    // Works on a copy, so the sorting and the "grey" marks below do not reach the stored book.
    nlohmann::json addresses;
    server.updateState([&](nlohmann::json& all) { addresses = addressBook(all, token); });
    // Stable, so addresses that compare equal keep their order: 1, 2 and 3 with 3 as default come
    // out as 3, 1, 2.
    std::stable_sort(addresses.begin(), addresses.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return a.value("dft", false) && !b.value("dft", false);
    });
    if (param != request.params.end())
        for (auto& address : addresses) address["grey"] = textField(address, "provinceId") != param->second;
    return KVServerResponse::envelope({{"list", addresses}});
}

KVServerResponse upsert(KVLocalServer& server, const KVServerRequest& request) {
    const std::string token = request.header("QV-Token");
    if (token.empty()) return fail(kQVNetForcedLogoutCode, "登录已失效，请重新登录");
    const nlohmann::json body = request.json();
    if (!body.is_object()) return fail(kQVNetShowMessageCode, "参数错误");
    if (auto message = refusal(body)) return fail(kQVNetShowMessageCode, *message);
    long long id = looseInteger(body, "shipAddressId");
    bool found = true;
    // id and found are captured by reference: the callback hands the new id, or the failed search,
    // back to the answer below.
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& addresses = addressBook(all, token);
        nlohmann::json& state = all[kAddressStateKey];
        if (id == 0) {
            id = state["nextId"].get<long long>();
            state["nextId"] = id + 1;
            addresses.push_back(storedAddress(body, id));
        } else {
            // Searches this member's book alone, so an id from another book is reported as
            // missing. A match is replaced whole in its place: fields absent from the new body are
            // gone afterwards.
            auto it = std::find_if(addresses.begin(), addresses.end(),
                                   [&](const nlohmann::json& a) { return looseInteger(a, "shipAddressId") == id; });
            if (it == addresses.end()) {
                found = false;
                return;
            }
            *it = storedAddress(body, id);
        }
        const bool isDefault = storedAddress(body, id)["dft"].get<bool>();
        // Saving a default address clears the flag on the others; saving one without the flag
        // changes no other, so a book may have no default.
        if (isDefault)
            for (auto& a : addresses)
                if (looseInteger(a, "shipAddressId") != id) a["dft"] = false;
    });
    if (!found) return fail(kQVNetShowMessageCode, "地址不存在");
    return KVServerResponse::envelope({{"shipAddressId", id}});
}

KVServerResponse deleteAddress(KVLocalServer& server, const KVServerRequest& request) {
    const std::string token = request.header("QV-Token");
    if (token.empty()) return fail(kQVNetForcedLogoutCode, "登录已失效，请重新登录");
    const nlohmann::json body = request.json();
    const long long id = body.is_object() ? looseInteger(body, "shipAddressId") : 0;
    bool found = false;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& addresses = addressBook(all, token);
        for (auto it = addresses.begin(); it != addresses.end(); ++it)
            if (looseInteger(*it, "shipAddressId") == id) {
                addresses.erase(it);
                found = true;
                // Leaves at once, because the erase has invalidated the iterator. The id counter
                // is not lowered, and no other address becomes the default.
                return;
            }
    });
    if (!found) return fail(kQVNetShowMessageCode, "地址不存在");
    return KVServerResponse::envelope(nlohmann::json::object());
}

}  // namespace

void install(KVLocalServer& server) {
    KVLocalServer* s = &server;
    // Sets up the state and its id counter by way of a book for the empty token, which the routes
    // do not serve.
    server.updateState([](nlohmann::json& all) { addressBook(all, ""); });
    server.route(KVServerHost::API, "GET", "/xhr/front/user/address/ship/query",
                 [s](const KVServerRequest& r) { return list(*s, r); });
    server.route(KVServerHost::API, "POST", "/xhr/front/user/address/ship/upsert",
                 [s](const KVServerRequest& r) { return upsert(*s, r); });
    server.route(KVServerHost::API, "POST", "/xhr/front/user/address/ship/delete",
                 [s](const KVServerRequest& r) { return deleteAddress(*s, r); });
}

// Returns a copy; an unknown token gives an empty array, not null.
nlohmann::json addresses(KVLocalServer& server, const std::string& token) {
    nlohmann::json out;
    server.updateState([&](nlohmann::json& all) { out = addressBook(all, token); });
    return out;
}

void setAddresses(KVLocalServer& server, const std::string& token, const nlohmann::json& list) {
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& addresses = addressBook(all, token);
        // Anything but an array empties the book. Entries should be objects whose "dft", if
        // present, is a boolean, since the sort in list reads it as one.
        addresses = list.is_array() ? list : nlohmann::json::array();
        long long next = all[kAddressStateKey]["nextId"].get<long long>();
        // The counter moves up but not down: at 4, ids 2 and 9 make it 10, while ids 1 and 2 leave
        // it at 4.
        for (const auto& a : addresses) next = std::max(next, looseInteger(a, "shipAddressId") + 1);
        all[kAddressStateKey]["nextId"] = next;
    });
}

}  // namespace KVBrandAddress
