// POST "/xhr/front/trade/cart/delete" {"ids": [line ids]}: removes lines;
// answers the whole cart. An unset id list goes as an empty array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVCart/QVCartModel.h"
#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVCartDeletePath = "/xhr/front/trade/cart/delete";

class QVCartDeleteRequest : public QVBaseRequest {
    OBJC_CLASS(QVCartDeleteRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVCartDeletePath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVCartModel>(); }
    nlohmann::json modelToJSONObject() const override { return {{"ids", ids}}; }

    std::vector<int64_t> ids;
};
