// POST "/xhr/front/trade/cart/updateCount" {"id", "count", "operation"}: the
// line's new quantity (the new total, not a difference) and how it was
// asked for: 0 typed, 1 minus one, 2 plus one. Answers the whole cart.
#pragma once

#include <cstdint>
#include <string>

#include "QVCart/QVCartModel.h"
#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVCartUpdateCountPath = "/xhr/front/trade/cart/updateCount";

enum QVCartCountOperation : int64_t { QVCartCountTyped = 0, QVCartCountMinus = 1, QVCartCountPlus = 2 };

class QVCartUpdateCountRequest : public QVBaseRequest {
    OBJC_CLASS(QVCartUpdateCountRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVCartUpdateCountPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVCartModel>(); }
    nlohmann::json modelToJSONObject() const override {
        return {{"id", id}, {"count", count}, {"operation", operation}};
    }

    int64_t id = 0;
    int64_t count = 0;
    int64_t operation = 0;
};
