// The one pending "changeShop" call of a product page: its parameters and
// the reply to answer it with. A new call replaces the previous pair.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.h"

using QVChangeShopResponseCallback = std::function<void(const nlohmann::json& reply, const NSErrorPtr& error)>;

class QVChangeShopBridgeDB {
public:
    static std::shared_ptr<QVChangeShopBridgeDB> sharedInstance();

    std::optional<nlohmann::json> data;
    QVChangeShopResponseCallback responseCallback;
    void clearData() {
        data.reset();
        responseCallback = nullptr;
    }
};
