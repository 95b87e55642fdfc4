/*
 * Serves the avatar list and choice, the privacy rows and the deregistration of an account as API
 * routes, and beside them preset pictures and small HTML pages. Each API handler first asks
 * steered() for a one-shot answer left by failNext() or answerNextWithData(), and returns it
 * before looking at session or body. Otherwise the account handlers work on two parts of the
 * server's state: "settings", which settingsState() creates on demand, and "account", where
 * sessions map a token to a mobile and members are keyed by that mobile. Pictures and pages are
 * prepared in install() and read no state.
 */
#include "LocalServer/KVBrandSettingsServer.h"

#include <array>
#include <map>
#include <memory>
#include <optional>

#include "Graphics/CGContext.h"
#include "Graphics/ImageIO.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandSettings {

namespace {

using kvserver::fail;
using kvserver::kHTMLType;

constexpr const char* kSettingsStateKey = "settings";
constexpr int kAvatarCount = 8;
constexpr const char* kAvatarPathPrefix = "/avatar/preset-";

// Returns a reference into the state passed in, so it is meant for use inside an updateState
// callback. Going through it, rather than indexing the state directly, rebuilds the three fields
// whenever the part is missing, for instance after a reset.
nlohmann::json& settingsState(nlohmann::json& all) {
    nlohmann::json& settings = all[kSettingsStateKey];
    if (!settings.is_object()) {
        // A null "avatars" means the built-in presets. An empty array is a different case: a list
        // replaced by one that offers nothing.
        settings = {{"avatars", nullptr},
                    {"next", nlohmann::json::object()},
                    {"cancelled", nlohmann::json::array()}};
    }
    return settings;
}

// The mobile of the token's session in the account server's state; "" for
// none.
std::string sessionMobile(nlohmann::json& all, const std::string& token) {
    // Each level is checked before it is entered, so an absent account part, absent sessions or an
    // unknown token all come out as "", which the callers treat as logged out.
    if (token.empty()) return "";
    const nlohmann::json& account = all["account"];
    if (!account.is_object()) return "";
    auto sessions = account.find("sessions");
    if (sessions == account.end() || !sessions->is_object()) return "";
    auto it = sessions->find(token);
    return it != sessions->end() && it->is_string() ? it->get<std::string>() : "";
}

// The steered answer waiting for a path, taken off; nullopt when none.
std::optional<KVServerResponse> steered(KVLocalServer& server, const std::string& path) {
    std::optional<KVServerResponse> answer;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& next = settingsState(all)["next"];
        auto it = next.find(path);
        if (it == next.end()) return;
        // Copied before the erase, which destroys the element the iterator points to. Taking the
        // step off here makes it count for one call only.
        const nlohmann::json step = *it;
        next.erase(it);
        // The presence of "data" decides, not its value, so a steered null is still answered as a
        // success.
        if (step.contains("data"))
            answer = KVServerResponse::envelope(step["data"]);
        else
            answer = fail(step.value("code", kQVNetShowMessageCode), step.value("message", ""));
    });
    return answer;
}

KVServerResponse loggedOut() { return fail(kQVNetForcedLogoutCode, "登录已失效，请重新登录"); }

// A preset avatar: a disc of its own colour with a light head and shoulders.
std::string drawAvatar(int index) {
    static const std::array<std::array<double, 3>, kAvatarCount> colours{{{0.77, 0.66, 0.40},
                                                                          {0.81, 0.18, 0.15},
                                                                          {0.25, 0.52, 0.78},
                                                                          {0.33, 0.65, 0.45},
                                                                          {0.55, 0.40, 0.72},
                                                                          {0.93, 0.55, 0.22},
                                                                          {0.30, 0.30, 0.33},
                                                                          {0.85, 0.45, 0.62}}};
    // The index counts from 0 while the preset ids count from 1, so id 1 gets the first colour.
    // The remainder keeps an index past the table inside it: 8 would give the first colour again.
    const auto& c = colours[static_cast<size_t>(index) % colours.size()];
    const CGFloat side = 180;
    CGContextRef context = CGBitmapContextCreate(static_cast<size_t>(side), static_cast<size_t>(side));
    CGContextSetRGBFillColor(context, c[0], c[1], c[2], 1);
    CGContextFillEllipseInRect(context, CGRectMake(0, 0, side, side));
    // The figure stays inside the disc.
    CGContextAddEllipseInRect(context, CGRectMake(0, 0, side, side));
    // The shoulders' ellipse runs from y 104 to 214, past the 180 of the picture and past the
    // disc's edge, so without the clip it would paint outside the disc.
    CGContextClip(context);
    CGContextSetRGBFillColor(context, 1, 1, 1, 0.92);
    // Both ellipses are centred on x = 90, half of the side: 60 + 60/2 for the head and 30 + 120/2
    // for the shoulders.
    CGContextFillEllipseInRect(context, CGRectMake(60, 34, 60, 60));
    CGContextFillEllipseInRect(context, CGRectMake(30, 104, 120, 110));
    const CGImageRef image = CGBitmapContextCreateImage(context);
    const auto png = image ? KVImageEncodePNG(*image) : std::nullopt;
    // An empty string stands for a picture that could not be made or encoded.
    return png ? std::string(png->begin(), png->end()) : std::string();
}

// In these rows webViewPageFlag is true where the link is a bare path on the H5 host, and false
// where it is a full address or an app route. The full address is built from the server's own base
// URL, so the rows are made per request.
nlohmann::json privacyItems(const KVLocalServer& server) {
    const std::string h5 = server.baseURL(KVServerHost::H5);
    return {{"privacyCenter",
             nlohmann::json::array({
                 {{"privacyTitle", "隐私政策"}, {"privacyUrl", "/qv/privacy/policy"}, {"webViewPageFlag", true}},
                 {{"privacyTitle", "个人信息收集清单"},
                  {"privacyUrl", h5 + "/qv/privacy/collect"},
                  {"webViewPageFlag", false}},
                 {{"privacyTitle", "系统权限管理"},
                  {"privacyUrl", "zuderezado://permissionmanage"},
                  {"webViewPageFlag", false}},
             })},
            {"otherCenter",
             nlohmann::json::array({{{"privacyTitle", "第三方信息共享清单"},
                                     {"privacyUrl", "/qv/privacy/share"},
                                     {"webViewPageFlag", true}}})}};
}

KVServerResponse avatarQuery(KVLocalServer& server, const KVServerRequest& request) {
    if (auto answer = steered(server, kAvatarQueryPath)) return *answer;
    nlohmann::json avatars;
    bool session = false;
    // Session and list are read in one callback, so both come from the same moment of the state.
    server.updateState([&](nlohmann::json& all) {
        session = !sessionMobile(all, kvserver::memberOf(request)).empty();
        avatars = settingsState(all)["avatars"];
    });
    if (!session) return loggedOut();
    // A replaced list goes out exactly as setAvatars() got it, whatever its shape; only null falls
    // back to the presets.
    return KVServerResponse::envelope(avatars.is_null() ? defaultAvatars(server) : avatars);
}

KVServerResponse avatarUpdate(KVLocalServer& server, const KVServerRequest& request) {
    if (auto answer = steered(server, kAvatarUpdatePath)) return *answer;
    const nlohmann::json body = request.json();
    const auto it = body.is_object() ? body.find("avatarId") : body.end();
    // Only a JSON integer counts as an id: 3 does, while 3.0, "3" and a missing field give nullopt
    // and end as the unknown-avatar answer.
    const std::optional<int64_t> id =
        it != body.end() && it->is_number_integer() ? std::optional<int64_t>(it->get<int64_t>()) : std::nullopt;
    const std::string token = kvserver::memberOf(request);
    std::optional<KVServerResponse> answer;
    // Looked up ahead of the callback below because avatarUrl() calls updateState itself and would
    // otherwise be nested in it. With the presets, id 3 gives the CDN address ending in
    // "/avatar/preset-3.png" and id 9 gives "".
    const std::string url = id ? avatarUrl(server, *id) : "";
    server.updateState([&](nlohmann::json& all) {
        const std::string mobile = sessionMobile(all, token);
        // The session is checked before the avatar, so a logged-out caller with a bad id is told
        // to log in, not that the avatar does not exist.
        if (mobile.empty()) {
            answer = loggedOut();
            return;
        }
        if (url.empty()) {
            answer = fail(kQVNetShowMessageCode, "头像不存在");
            return;
        }
        nlohmann::json& member = all["account"]["members"][mobile];
        // The URL is stored, not the id, so a later change of the preset list leaves the member's
        // picture as it was.
        if (member.is_object()) member["avatarUrl"] = url;
        answer = KVServerResponse::envelope(true);
    });
    return *answer;
}

KVServerResponse privacyQuery(KVLocalServer& server, const KVServerRequest&) {
    if (auto answer = steered(server, kPrivacyQueryPath)) return *answer;
    return KVServerResponse::envelope(privacyItems(server));
}

// Works from the token to the mobile and then removes what hangs on that mobile, all in one state
// update. Repeating the call with the same token gets the logged-out answer, since its session is
// gone.
KVServerResponse cancelAccount(KVLocalServer& server, const KVServerRequest& request) {
    if (auto answer = steered(server, kCancelPath)) return *answer;
    const std::string token = kvserver::memberOf(request);
    bool cancelled = false;
    server.updateState([&](nlohmann::json& all) {
        const std::string mobile = sessionMobile(all, token);
        if (mobile.empty()) return;
        nlohmann::json& account = all["account"];
        nlohmann::json& sessions = account["sessions"];
        // Every session of the mobile goes, not just the caller's: with t1 and t3 on one mobile
        // and t2 on another, a call with t1 leaves only t2. erase() returns the next element, so
        // the iterator advances by hand only when nothing was removed.
        for (auto s = sessions.begin(); s != sessions.end();) {
            if (s->is_string() && s->get<std::string>() == mobile)
                s = sessions.erase(s);
            else
                ++s;
        }
        account["members"].erase(mobile);
        // The list is only appended to, so a mobile that registers again and cancels again appears
        // twice.
        settingsState(all)["cancelled"].push_back(mobile);
        cancelled = true;
    });
    if (!cancelled) return loggedOut();
    return KVServerResponse::envelope(nlohmann::json::object());
}

// Title, body and script are put in as they stand, so body and script have to arrive as finished
// markup. The title is used twice, for the window and for the heading.
std::string document(const std::string& title, const std::string& body, const std::string& script = "") {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
           "<title>" + title + "</title>"
           "<style>body{font-family:sans-serif;margin:0;padding:24px 20px;color:#333}"
           "h1{font-size:20px;margin:0 0 16px}p{font-size:15px;line-height:1.6}</style>"
           "</head><body><h1>" + title + "</h1>" + body + script + "</body></html>\n";
}

struct Page {
    const char* path;
    const char* title;
    const char* text;
};

}  // namespace

void install(KVLocalServer& server) {
    // The API handlers keep this pointer, so the server object has to stay at its address for as
    // long as its routes can be called.
    KVLocalServer* s = &server;
    server.updateState([](nlohmann::json& all) { settingsState(all); });
    server.route(KVServerHost::API, "POST", kAvatarQueryPath, [s](const KVServerRequest& r) { return avatarQuery(*s, r); });
    server.route(KVServerHost::API, "POST", kAvatarUpdatePath,
                 [s](const KVServerRequest& r) { return avatarUpdate(*s, r); });
    server.route(KVServerHost::API, "GET", kPrivacyQueryPath, [s](const KVServerRequest& r) { return privacyQuery(*s, r); });
    server.route(KVServerHost::API, "POST", kCancelPath, [s](const KVServerRequest& r) { return cancelAccount(*s, r); });

    for (int id = 1; id <= kAvatarCount; ++id) {
        // Drawn once here; the handler shares ownership of the bytes, so the picture lives as long
        // as the route and copying the handler does not copy it.
        auto png = std::make_shared<const std::string>(drawAvatar(id - 1));
        server.route(KVServerHost::CDN, "GET", kAvatarPathPrefix + std::to_string(id) + ".png",
                     [png](const KVServerRequest&) {
                         KVServerResponse answer = KVServerResponse::text(*png, "image/png");
                         // 31536000 seconds are 365 days of 86400. A preset's picture depends on
                         // its id alone, so a cached copy does not go stale.
                         answer.headers.emplace_back("Cache-Control", "public, max-age=31536000");
                         return answer;
                     });
    }

    static const Page pages[] = {
        {"/qv/ucenter/preference", "我的偏好", "选择你感兴趣的品类，我们会为你推荐相关商品。"},
        {"/qv/platformrule/list", "平台规则", "平台交易规则、售后规则与会员规则。"},
        {"/qv/findIdentity", "找回身份", "请按页面提示提交资料，我们将在审核后帮你找回身份。"},
        {"/qv/privacy/policy", "隐私政策", "我们如何收集、使用和保护你的个人信息。"},
        {"/qv/privacy/collect", "个人信息收集清单", "我们收集的个人信息及其用途。"},
        {"/qv/privacy/share", "第三方信息共享清单", "与第三方共享的个人信息。"},
    };
    for (const Page& page : pages) {
        // Compared as std::string, because == on two const char* would compare addresses.
        const bool setsCookie = std::string(page.path) == "/qv/ucenter/preference";
        // The page is captured by value; it is just three pointers to string literals, which last
        // for the whole program.
        server.route(KVServerHost::H5, "GET", page.path, [page, setsCookie](const KVServerRequest&) {
            // The preference page keeps the member's choice in cookies of its
            // own, one set by the server and one by its script.
            const std::string script =
                setsCookie ? "<script>document.cookie = 'qv_pref_seen=1; path=/';</script>" : "";
            KVServerResponse answer =
                KVServerResponse::text(document(page.title, std::string("<p>") + page.text + "</p>", script), kHTMLType);
            if (setsCookie) answer.headers.emplace_back("Set-Cookie", "qv_pref=tea; Path=/");
            return answer;
        });
    }
}

nlohmann::json defaultAvatars(const KVLocalServer& server) {
    nlohmann::json list = nlohmann::json::array();
    for (int id = 1; id <= kAvatarCount; ++id)
        list.push_back({{"id", id},
                        {"avatarUrl", server.baseURL(KVServerHost::CDN, false) + kAvatarPathPrefix + std::to_string(id) +
                                          ".png"}});
    return list;
}

// Both the avatar query and the id lookup of an avatar update follow the new list. Passing null
// brings the built-in presets back.
void setAvatars(KVLocalServer& server, const nlohmann::json& avatars) {
    server.updateState([&](nlohmann::json& all) { settingsState(all)["avatars"] = avatars; });
}

// Tolerates malformed lists: a list that is no array gives "", and an entry without an integer id
// or a text URL is passed over. When two usable entries share an id, the first one wins.
std::string avatarUrl(KVLocalServer& server, int64_t id) {
    nlohmann::json avatars;
    server.updateState([&](nlohmann::json& all) { avatars = settingsState(all)["avatars"]; });
    if (avatars.is_null()) avatars = defaultAvatars(server);
    if (!avatars.is_array()) return "";
    for (const auto& avatar : avatars) {
        if (!avatar.is_object()) continue;
        auto idIt = avatar.find("id");
        auto urlIt = avatar.find("avatarUrl");
        if (idIt != avatar.end() && idIt->is_number_integer() && idIt->get<int64_t>() == id && urlIt != avatar.end() &&
            urlIt->is_string())
            return urlIt->get<std::string>();
    }
    return "";
}

// Holds one step per path: a second call before the route is used replaces the first, including
// one set by answerNextWithData(). The path has to equal the route's constant exactly, or the step
// is never picked up.
void failNext(KVLocalServer& server, const std::string& path, int code, const std::string& message) {
    server.updateState([&](nlohmann::json& all) {
        settingsState(all)["next"][path] = {{"code", code}, {"message", message}};
    });
}

void answerNextWithData(KVLocalServer& server, const std::string& path, const nlohmann::json& data) {
    server.updateState([&](nlohmann::json& all) { settingsState(all)["next"][path] = {{"data", data}}; });
}

std::vector<std::string> cancelledMobiles(KVLocalServer& server) {
    std::vector<std::string> mobiles;
    server.updateState([&](nlohmann::json& all) {
        for (const auto& mobile : settingsState(all)["cancelled"])
            if (mobile.is_string()) mobiles.push_back(mobile.get<std::string>());
    });
    return mobiles;
}

// Plain joining, so the path has to bring its own leading slash.
std::string pageURL(const KVLocalServer& server, const std::string& path) {
    return server.baseURL(KVServerHost::H5) + path;
}

}  // namespace KVBrandSettings
