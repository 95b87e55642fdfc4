// The member's orders as the brand's back end keeps them, shared by the
// families that make orders (apply-pay and checkout in the trade back end)
// and those that show them (the order list, detail, cancel and pickup code).
// An order is a JSON record in the shape the order detail answers; the book
// only requires "orderId" (a string) and keeps them per member ("QV-Token"),
// newest first. Whether an order is paid is the payment host's word: the
// families that answer an order's status ask the trade back end
// (KVBrandTrade) rather than trusting a field written at creation.
// State lives under "orderBook" in the server's state object.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandOrderBook {

// Adds an order for the member (its "orderId" must be new); returns false
// when the record has no string "orderId" or the id is taken.
bool add(KVLocalServer& server, const std::string& member, nlohmann::json order);
// The member's orders, newest first.
std::vector<nlohmann::json> list(KVLocalServer& server, const std::string& member);
// An order by id, with the member who owns it.
struct Found {
    std::string member;
    nlohmann::json order;
};
std::optional<Found> find(KVLocalServer& server, const std::string& orderId);
// Changes an order in place under the server's state lock; false when unknown.
bool update(KVLocalServer& server, const std::string& orderId, const std::function<void(nlohmann::json& order)>& change);

}  // namespace KVBrandOrderBook
