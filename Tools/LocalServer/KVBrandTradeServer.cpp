#include "LocalServer/KVBrandTradeServer.h"

#include <atomic>
#include <chrono>

#include "LocalServer/KVBrandPayServer.h"
#include "QVNetworking/QVServerCodes.h"

namespace {

constexpr const char* kStateKey = "trade";

nlohmann::json& tradeState(nlohmann::json& all) {
    nlohmann::json& trade = all[kStateKey];
    if (!trade.is_object()) trade = {{"orders", nlohmann::json::object()}};
    return trade;
}

nlohmann::json order(KVLocalServer& server, const std::string& orderId) {
    nlohmann::json found;
    server.updateState([&](nlohmann::json& all) {
        const nlohmann::json& orders = tradeState(all)["orders"];
        auto it = orders.find(orderId);
        if (it != orders.end()) found = *it;
    });
    return found;
}

std::string orderIdOf(const KVServerRequest& request) {
    const nlohmann::json body = request.json();
    if (body.is_object() && body.contains("orderId")) {
        const auto& id = body["orderId"];
        if (id.is_string()) return id.get<std::string>();
        if (id.is_number_integer()) return std::to_string(id.get<long long>());
    }
    auto it = request.params.find("orderId");
    return it == request.params.end() ? std::string() : it->second;
}

}  // namespace

namespace KVBrandTrade {

void install(KVLocalServer& server) {
    server.route(KVServerHost::API, "POST", "/xhr/front/trade/order/pay", [&server](const KVServerRequest& request) {
        const std::string orderId = orderIdOf(request);
        const nlohmann::json found = order(server, orderId);
        if (!found.is_object()) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "订单不存在");
        const std::string tn = found["tn"].get<std::string>();
        if (KVBrandPay::isPaid(server, tn)) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "订单已支付");
        const nlohmann::json extInfo = {{"COUNTDOWN_SECOND", found["countdown"]}, {"MSG_429", "当前支付人数较多，请稍后再试"}};
        return KVServerResponse::envelope({{"channelTradeSn", tn},
                                           {"outTradeNo", "SO" + orderId},
                                           {"totalAmount", found["amount"]},
                                           {"extInfo", extInfo.dump()},
                                           {"payResultQueryTimeout", found["timeout"]}});
    });
    server.route(KVServerHost::API, "GET", "/xhr/front/trade/order/payResult", [&server](const KVServerRequest& request) {
        const std::string orderId = orderIdOf(request);
        const nlohmann::json found = order(server, orderId);
        if (!found.is_object()) return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "订单不存在");
        return KVServerResponse::envelope({{"paySuccess", KVBrandPay::isPaid(server, found["tn"].get<std::string>())}});
    });
}

std::string addOrder(KVLocalServer& server, const std::string& orderId, const std::string& amount,
                     int payResultQueryTimeout, long long countdownSeconds) {
    static std::atomic<long long> sequence{0};
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string tn = std::to_string(now) + "KV" + std::to_string(++sequence) + "T" + orderId.substr(0, 16);
    server.updateState([&](nlohmann::json& all) {
        tradeState(all)["orders"][orderId] = {{"tn", tn},
                                              {"amount", amount},
                                              {"timeout", std::to_string(payResultQueryTimeout)},
                                              {"countdown", countdownSeconds}};
    });
    KVBrandPay::addOrder(server, tn, amount);
    return tn;
}

std::string tradeNumber(KVLocalServer& server, const std::string& orderId) {
    const nlohmann::json found = order(server, orderId);
    return found.is_object() ? found["tn"].get<std::string>() : std::string();
}

}  // namespace KVBrandTrade
