// POST "/xhr/front/trade/order/pay": an order's pay data for the cashier.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"

// The answer's data; every field is text (a number arrives as its decimal text).
class QVOrderPayModel : public NSObject {
    OBJC_CLASS(QVOrderPayModel, NSObject)
public:
    std::string channelTradeSn;
    std::string outTradeNo;
    std::string totalAmount;
    std::string extInfo;
    std::string payResultQueryTimeout;
    // nullptr for data that is not an object.
    static std::shared_ptr<QVOrderPayModel> modelWithJSON(const nlohmann::json& data);
    // The bridge's route parameters for this order.
    nlohmann::json routeParams(const std::string& orderId) const;
};

class QVOrderPayRequest : public QVBaseRequest {
    OBJC_CLASS(QVOrderPayRequest, QVBaseRequest)
public:
    std::string orderId;
    int64_t payChannel = 0;
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/order/pay"; }
    nlohmann::json requestParams() const override { return {{"orderId", orderId}, {"payChannel", payChannel}}; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVOrderPayModel>(); }
};
