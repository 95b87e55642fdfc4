/*
 * Keeps orders in two linked maps: each member's list of records, and an index from order id to
 * the member owning it. add() writes both in one updateState call, and find() and update() go
 * through the index first, so they search a single member's list. Readers get copies; only
 * update() hands out the live record.
 */
#include "LocalServer/KVBrandOrderBook.h"

namespace KVBrandOrderBook {

namespace {

// {"members": {member: [order, ...]}, "owners": {orderId: member}}
nlohmann::json& book(nlohmann::json& all) {
    auto& state = all["orderBook"];
    if (!state.is_object()) state = {{"members", nlohmann::json::object()}, {"owners", nlohmann::json::object()}};
    return state;
}

}  // namespace

// Records that could not be found again, with no text id or an empty one, are refused before the
// state is touched.
bool add(KVLocalServer& server, const std::string& member, nlohmann::json order) {
    if (!order.is_object() || !order.contains("orderId") || !order["orderId"].is_string()) return false;
    const std::string orderId = order["orderId"].get<std::string>();
    if (orderId.empty()) return false;
    bool added = false;
    server.updateState([&](nlohmann::json& all) {
        auto& state = book(all);
        // Ids are unique across all members, so an id held by someone else is refused too.
        if (state["owners"].contains(orderId)) return;
        state["owners"][orderId] = member;
        auto& orders = state["members"][member];
        if (!orders.is_array()) orders = nlohmann::json::array();
        // Inserting at the front keeps the list newest first, which the paging in the order list
        // relies on.
        orders.insert(orders.begin(), std::move(order));
        added = true;
    });
    return added;
}

std::vector<nlohmann::json> list(KVLocalServer& server, const std::string& member) {
    std::vector<nlohmann::json> orders;
    server.updateState([&](nlohmann::json& all) {
        const auto& members = book(all)["members"];
        auto it = members.find(member);
        if (it == members.end() || !it->is_array()) return;
        orders.assign(it->begin(), it->end());
    });
    return orders;
}

std::optional<Found> find(KVLocalServer& server, const std::string& orderId) {
    std::optional<Found> found;
    server.updateState([&](nlohmann::json& all) {
        auto& state = book(all);
        auto owner = state["owners"].find(orderId);
        if (owner == state["owners"].end()) return;
        const std::string member = owner->get<std::string>();
        for (const auto& order : state["members"][member]) {
            if (order.value("orderId", std::string()) == orderId) {
                found = Found{member, order};
                return;
            }
        }
    });
    return found;
}

// The callback runs inside updateState on the live record. It must leave "orderId" alone, or the
// owners index no longer leads to the record.
bool update(KVLocalServer& server, const std::string& orderId, const std::function<void(nlohmann::json& order)>& change) {
    bool changed = false;
    server.updateState([&](nlohmann::json& all) {
        auto& state = book(all);
        auto owner = state["owners"].find(orderId);
        if (owner == state["owners"].end()) return;
        for (auto& order : state["members"][owner->get<std::string>()]) {
            if (order.value("orderId", std::string()) == orderId) {
                change(order);
                changed = true;
                return;
            }
        }
    });
    return changed;
}

}  // namespace KVBrandOrderBook
