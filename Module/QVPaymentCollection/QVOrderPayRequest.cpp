/*
 * Turns the pay answer into a model and the model into the parameters that open the cashier
 * screen. Both steps keep the values as text, because the screen accepts only strings from its
 * route.
 */
#include "QVPaymentCollection/QVOrderPayRequest.h"

#include "JQFoundation/JQJSONField.h"

OBJC_REGISTER(QVOrderPayModel);
OBJC_REGISTER(QVOrderPayRequest);

std::shared_ptr<QVOrderPayModel> QVOrderPayModel::modelWithJSON(const nlohmann::json& data) {
    if (!data.is_object()) return nullptr;
    auto model = std::make_shared<QVOrderPayModel>();
    model->channelTradeSn = jqfield::textOrNumber(data, "channelTradeSn");
    model->outTradeNo = jqfield::textOrNumber(data, "outTradeNo");
    model->totalAmount = jqfield::textOrNumber(data, "totalAmount");
    model->extInfo = jqfield::textOrNumber(data, "extInfo");
    model->payResultQueryTimeout = jqfield::textOrNumber(data, "payResultQueryTimeout");
    return model;
}

// The order id is passed in because the model does not hold it. totalAmount leaves as
// "totalPrice", the key the cashier screen reads.
nlohmann::json QVOrderPayModel::routeParams(const std::string& orderId) const {
    return {{"orderId", orderId},       {"channelTradeSn", channelTradeSn}, {"outTradeNo", outTradeNo},
            {"totalPrice", totalAmount}, {"extInfo", extInfo},               {"payResultQueryTimeout", payResultQueryTimeout}};
}
