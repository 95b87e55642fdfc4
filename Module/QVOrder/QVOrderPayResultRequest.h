// GET "/xhr/front/trade/order/payResult?orderId=": whether the order is paid.
#pragma once

#include <cstdint>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"

// The answer's data: paySuccess is YES when the order is paid.
class QVPayConsequentModel : public NSObject {
    OBJC_CLASS(QVPayConsequentModel, NSObject)
public:
    bool paySuccess = false;
    // nullptr for data that is not an object.
    static std::shared_ptr<QVPayConsequentModel> modelWithJSON(const nlohmann::json& data);
};

// An order and its member, as the server keys a payment; no answer maps to
// it and no screen reads it.
class QVPayResultModel : public NSObject {
    OBJC_CLASS(QVPayResultModel, NSObject)
public:
    int64_t orderId = 0;
    int64_t userId = 0;
};

class QVOrderPayResultRequest : public QVBaseRequest {
    OBJC_CLASS(QVOrderPayResultRequest, QVBaseRequest)
public:
    std::string orderId;
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/order/payResult"; }
    nlohmann::json requestParams() const override { return {{"orderId", orderId}}; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVPayConsequentModel>(); }
};
