// POST "/xhr/front/trade/cart/getCarts" {}: the member's whole cart.
#pragma once

#include <string>

#include "QVCart/QVCartModel.h"
#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVCartPath = "/xhr/front/trade/cart/getCarts";

class QVCartRequest : public QVBaseRequest {
    OBJC_CLASS(QVCartRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVCartPath; }
    // The reply is mapped to a cart model, which is the type the cart controller reads back with
    // QVDataObject.
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVCartModel>(); }
    // An explicit empty object: a default-constructed json value is null and would be written as
    // null, not as {}.
    nlohmann::json modelToJSONObject() const override { return nlohmann::json::object(); }
    nlohmann::json requestParams() const override { return nlohmann::json::object(); }
};
