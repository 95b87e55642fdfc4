// The two invoice calls. Each sends its `info` dictionary as the whole JSON
// body (no property mapping); any answer with code 2000 is success.
//   QVInoviceSaveRequest   POST "/xhr/front/trade/invoice/saveTempInvoice" (no order yet)
//   QVInoviceSubmitRequest POST "/xhr/front/trade/invoice/supply"          (for an order)
#pragma once

#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVInvoiceSavePath = "/xhr/front/trade/invoice/saveTempInvoice";
inline const std::string kQVInvoiceSubmitPath = "/xhr/front/trade/invoice/supply";

class QVInoviceSaveRequest : public QVBaseRequest {
    OBJC_CLASS(QVInoviceSaveRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVInvoiceSavePath; }
    bool needYYModelParams() const override { return false; }
    nlohmann::json requestParams() const override { return info.value_or(nlohmann::json::object()); }
    std::optional<nlohmann::json> info;
};

class QVInoviceSubmitRequest : public QVInoviceSaveRequest {
    OBJC_CLASS(QVInoviceSubmitRequest, QVInoviceSaveRequest)
public:
    std::optional<std::string> classRequestPath() const override { return kQVInvoiceSubmitPath; }
};
