// POST "/xhr/front/trade/cart/updateCheck" {"ids": [line ids], "checked":
// bool}: checks or unchecks lines; answers the whole cart. An unset id
// list goes as an empty array, never null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVCart/QVCartModel.h"
#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVCartSelectPath = "/xhr/front/trade/cart/updateCheck";

class QVCartSelectRequest : public QVBaseRequest {
    OBJC_CLASS(QVCartSelectRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVCartSelectPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVCartModel>(); }
    nlohmann::json modelToJSONObject() const override { return {{"ids", ids}, {"checked", checked}}; }

    std::vector<int64_t> ids;
    bool checked = false;
};
