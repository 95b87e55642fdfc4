#include "QVPaymentCollection/QVOrderPayRequest.h"

OBJC_REGISTER(QVOrderPayModel);
OBJC_REGISTER(QVOrderPayRequest);

namespace {

std::string text(const nlohmann::json& data, const char* name) {
    auto it = data.find(name);
    if (it == data.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    if (it->is_number()) return it->dump();
    return {};
}

}  // namespace

std::shared_ptr<QVOrderPayModel> QVOrderPayModel::modelWithJSON(const nlohmann::json& data) {
    if (!data.is_object()) return nullptr;
    auto model = std::make_shared<QVOrderPayModel>();
    model->channelTradeSn = text(data, "channelTradeSn");
    model->outTradeNo = text(data, "outTradeNo");
    model->totalAmount = text(data, "totalAmount");
    model->extInfo = text(data, "extInfo");
    model->payResultQueryTimeout = text(data, "payResultQueryTimeout");
    return model;
}

nlohmann::json QVOrderPayModel::routeParams(const std::string& orderId) const {
    return {{"orderId", orderId},       {"channelTradeSn", channelTradeSn}, {"outTradeNo", outTradeNo},
            {"totalPrice", totalAmount}, {"extInfo", extInfo},               {"payResultQueryTimeout", payResultQueryTimeout}};
}
