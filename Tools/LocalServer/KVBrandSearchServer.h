// The product search endpoint of the local brand server, over a catalogue of
// goods whose pictures are the CDN's "product-N.png".
//
//   POST /xhr/front/mall/item/search/query
//        {"keyWord": text, "keyWordSource": 1|2|3, "lastItemCode"?: text, "page": int, "size": int}
//        the goods whose name or category holds the keyword (trimmed; letters
//        in any case), "size" of them (1 to 50, else 20) after the one whose
//        item code is the cursor, as cards {"listItemVO", "type": 1}, with
//        "hasMore". When nothing matches, "cardVOList" is empty and
//        "hotCardVOList" holds the recommendations. A body that is not an
//        object, or a keyword that is not a text, is 4010 "参数错误"; a
//        cursor the catalogue does not know ends the list.
//
// State lives under "search"; reset() forgets it (install the routes again).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandSearch {

inline constexpr const char* kQueryPath = "/xhr/front/mall/item/search/query";

void install(KVLocalServer& server);

// The catalogue: [{itemCode, itemName, categoryName, ...}] as the cards carry them.
nlohmann::json catalogue(const KVLocalServer& server);

// Steering. The next query answers this code and message instead of its work.
void failNext(KVLocalServer& server, int code, const std::string& message);
// The next query answers success with this value as its data (any shape).
void answerNextWithData(KVLocalServer& server, const nlohmann::json& data);
// How many goods the recommendations hold (default 4; 0 sends none).
void setRecommendations(KVLocalServer& server, int count);

}  // namespace KVBrandSearch
