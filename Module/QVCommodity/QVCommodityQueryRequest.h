// POST "/xhr/front/mall/item/popular" {"lastItemCode", "allItemCodeList"}:
// a page of popular goods after the cursor. Unset fields are left out, so
// the first page goes with an empty body.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QVCommodity/QVCommodityModels.h"
#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVCommodityQueryPath = "/xhr/front/mall/item/popular";

class QVCommodityQueryRequest : public QVBaseRequest {
    OBJC_CLASS(QVCommodityQueryRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVCommodityQueryPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVCommodityQueryListModel>(); }
    nlohmann::json modelToJSONObject() const override {
        nlohmann::json body = nlohmann::json::object();
        if (lastItemCode) body["lastItemCode"] = *lastItemCode;
        if (allItemCodeList) body["allItemCodeList"] = *allItemCodeList;
        if (itemPoolSourceKey) body["itemPoolSourceKey"] = *itemPoolSourceKey;
        return body;
    }

    std::optional<std::string> lastItemCode;
    std::optional<std::vector<std::string>> allItemCodeList;
    std::optional<std::string> itemPoolSourceKey;
};
