// The settings pages' endpoints of the local brand server.
//
//   POST /xhr/front/user/avatar/query    header "QV-Token": 2000 with the
//        preset avatars, [{"id", "avatarUrl"}], in id order; 4011 without a
//        session.
//   POST /xhr/front/user/avatar/update   {"avatarId": integer}: 2000 true and
//        the member record's avatarUrl (what /xhr/front/user/info answers)
//        becomes the preset's; 4010 "头像不存在" for an id that names no
//        preset (a missing or non-integer id included); 4011 without a
//        session.
//   GET  /xhr/front/user/privacy/query   2000 {"privacyCenter": [...],
//        "otherCenter": [...]}: the rows of the privacy centre, one of each
//        kind of link (a full H5 address, a path on the H5 host, an app
//        route); needs no session.
//   POST /xhr/front/user/register/cancel header "QV-Token": deregisters the
//        member: the record, its sessions and its avatar choice are dropped,
//        the mobile is noted as cancelled (cancelledMobiles); 2000 {}. 4011
//        without a session.
//   GET  /avatar/preset-<id>.png         (CDN host) the preset's picture, a
//        PNG drawn once when the routes are installed.
//   GET  /qv/ucenter/preference, /qv/platformrule/list, /qv/findIdentity,
//        /qv/privacy/policy, /qv/privacy/collect (H5 host) small HTML pages
//        the settings rows open; the preference page also sets the cookie
//        "qv_pref" (Set-Cookie and document.cookie), so that tests can check
//        the web stores are emptied at logout.
//
// Tests steer each API route's next answer: a failure with a code and
// message, or a success carrying any data (empty, malformed); and the preset
// list itself. State lives under "settings" and reads the account server's
// sessions and members (state "account"); reset() forgets both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandSettings {

inline constexpr const char* kAvatarQueryPath = "/xhr/front/user/avatar/query";
inline constexpr const char* kAvatarUpdatePath = "/xhr/front/user/avatar/update";
inline constexpr const char* kPrivacyQueryPath = "/xhr/front/user/privacy/query";
inline constexpr const char* kCancelPath = "/xhr/front/user/register/cancel";

void install(KVLocalServer& server);

// The presets every member is offered (ids 1-8, pictures on the CDN host).
nlohmann::json defaultAvatars(const KVLocalServer& server);
// Replaces the preset list (any JSON: tests send empty and malformed lists).
void setAvatars(KVLocalServer& server, const nlohmann::json& avatars);
// The avatar URL of a preset id, "" when the list has no such id.
std::string avatarUrl(KVLocalServer& server, int64_t id);

// Steering of the next call of one API path (one of the paths above): it
// answers this code and message, or success with this value as its data.
void failNext(KVLocalServer& server, const std::string& path, int code, const std::string& message);
void answerNextWithData(KVLocalServer& server, const std::string& path, const nlohmann::json& data);

// Mobiles whose accounts were cancelled, in order.
std::vector<std::string> cancelledMobiles(KVLocalServer& server);
// The full URL of a page on the H5 host ("/qv/findIdentity").
std::string pageURL(const KVLocalServer& server, const std::string& path);

}  // namespace KVBrandSettings
