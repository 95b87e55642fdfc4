// The home tab's endpoints of the local brand server.
//
//   GET <CDN>/qv-backend/xhr/front/mall/index/get/<day>   the feed's CDN copy;
//        <day> is a local midnight in milliseconds (a whole number of
//        quarter hours: every zone's midnight is one); anything else is 404.
//   GET /xhr/front/mall/index/get                        the feed
//   GET /xhr/front/mall/index/pop                        the float icon
//   GET /xhr/front/mall/message/unRead/query             the unread count
//
// The feed has one card of every kind: a top banner (101), titled picture
// groups (103, 102; the first picture of the reservation group opens
// "zuderezado://reservationentrance"), a banner with dots (104), a one-title
// picture (105), a product group (106), and the closing picture; pictures
// are named from the shared picture catalogue (KVBrandImages). Tests steer
// empty, failing and malformed answers.
// State lives under "home"; reset() forgets it (install the routes again).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandHome {

enum class Endpoint { FeedCDN, Feed, Pop, Unread };

inline constexpr const char* kFeedCDNPrefix = "/qv-backend/xhr/front/mall/index/get/";

void install(KVLocalServer& server);

// The feed the server starts with (pictures on this server's CDN host).
nlohmann::json defaultFeed(const KVLocalServer& server);
// Replaces the feed both paths answer.
void setFeed(KVLocalServer& server, const nlohmann::json& feed);
// The float icon's answer data; null answers success without data.
void setPop(KVLocalServer& server, const nlohmann::json& pop);
// The unread count and the message page the answer names ("" for none).
void setUnread(KVLocalServer& server, int64_t count, const std::string& jumpUrl = "");

// Steering of the endpoint's next call only.
// Answers this envelope code and message instead of its work.
void failNext(KVLocalServer& server, Endpoint endpoint, int code, const std::string& message);
// Answers success with this value as the envelope's data.
void answerNextWithData(KVLocalServer& server, Endpoint endpoint, const nlohmann::json& data);
// Answers this body as it stands (JSON content type): a malformed answer.
void answerNextWithBody(KVLocalServer& server, Endpoint endpoint, const std::string& body);

}  // namespace KVBrandHome
