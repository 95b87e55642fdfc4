// The mall's list endpoints of the local brand server: one call, answered by
// the API host live and by the CDN host as the day's pre-rendered copy.
//
//   GET  /xhr/front/mall/item/list/cloudShop/<pool>/<size>/<lastItemCode>            (API)
//   GET  /qv-backend/xhr/front/mall/item/list/cloudShop/<pool>/<size>/<last>/<day>    (CDN)
//        <day> is the start of the local day in milliseconds; the CDN holds
//        the copy of the published day only (today unless publishDay says
//        otherwise), any other day is 404.
//        Every answer carries the pool list ("categoryList", the mall's
//        segments; pool "10" is the reservation page, "0" the first pool).
//        Pool "10" has no content of its own. Every other pool has a top
//        banner and a page of products after <lastItemCode> ("0": from the
//        start), at most <size> of them, with the codes of all the pool's
//        products and hasMore; an unknown pool gets a rotation of the goods.
//        A size that is not a whole number from 1 to 100 is 4010 "参数错误".
//
// Pictures are the catalogue's pool-banner-N.jpg and product-N.png.
// State lives under "mall"; reset() forgets it (install the routes again).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandMall {

void install(KVLocalServer& server);

// The pools every answer names, in segment order.
nlohmann::json defaultPools();
// Replaces the pool list (any JSON: tests send malformed lists too).
void setPools(KVLocalServer& server, const nlohmann::json& pools);
// The day (any time within it, in milliseconds since 1970) whose copy the CDN holds.
void publishDay(KVLocalServer& server, int64_t timeMs);
// The start of the local day holding a time, in milliseconds since 1970.
int64_t localDayStart(int64_t timeMs);

// Steering of the next list call on one host (API or CDN): it answers this
// code and message, or success with this value as its data.
void failNext(KVLocalServer& server, KVServerHost host, int code, const std::string& message);
void answerNextWithData(KVLocalServer& server, KVServerHost host, const nlohmann::json& data);

// The answer a pool's page gets (what the routes serve without steering).
nlohmann::json poolPage(KVLocalServer& server, const std::string& pool, int64_t size, const std::string& lastItemCode);

}  // namespace KVBrandMall
