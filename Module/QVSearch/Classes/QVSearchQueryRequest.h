// POST "/xhr/front/mall/item/search/query" {"keyWord", "keyWordSource",
// "lastItemCode", "page", "size"}: a page of products for a keyword after
// the cursor; an unset text is left out of the body. The reply's data maps
// to QVSearchQueryListModel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"
#include "QVSearch/Classes/QVSearchModels.h"

inline const std::string kQVSearchQueryPath = "/xhr/front/mall/item/search/query";

class QVSearchQueryRequest : public QVBaseRequest {
    OBJC_CLASS(QVSearchQueryRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVSearchQueryPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVSearchQueryListModel>(); }
    nlohmann::json modelToJSONObject() const override {
        nlohmann::json body = nlohmann::json::object();
        if (keyWord) body["keyWord"] = *keyWord;
        body["keyWordSource"] = keyWordSource;
        if (lastItemCode) body["lastItemCode"] = *lastItemCode;
        body["page"] = page;
        body["size"] = size;
        return body;
    }

    std::optional<std::string> keyWord;
    int64_t keyWordSource = 0;
    std::optional<std::string> lastItemCode;
    int64_t page = 0;
    int64_t size = 0;
};
