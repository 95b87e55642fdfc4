// POST "/xhr/front/trade/cart/getMiniCartNum" {}: the number of goods in the
// member's cart, as the envelope's data (a number).
#pragma once

#include <string>

#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVMallShopCartNumPath = "/xhr/front/trade/cart/getMiniCartNum";

class QVMallShopCartNumRequest : public QVBaseRequest {
    OBJC_CLASS(QVMallShopCartNumRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVMallShopCartNumPath; }
    // The data is a number: it reaches the success block as it came.
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
    nlohmann::json modelToJSONObject() const override { return nlohmann::json::object(); }
};
