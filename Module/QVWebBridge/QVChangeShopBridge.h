// A page asks the member to change the shop natively; the shop-change screen
// ("zuderezado://changeshop") answers the page later with the chosen shop.
//
// The page's data and its reply wait with the shops module, which keeps one
// pending change (a new call replaces it) and answers it from its screen. The
// shops module hands over how it keeps them with setPendingChangeKeeper;
// without a keeper the screen still opens, but the page is never answered.
#pragma once

#include <functional>

#include "NRPC/JQNativeModule.h"

class QVChangeShopBridge : public JQNativeModule {
    OBJC_CLASS(QVChangeShopBridge, JQNativeModule)
public:
    // Answers the page once with the screen's reply ({qv_code 200, qv_msg "", shopId}).
    using Reply = std::function<void(const nlohmann::json& reply)>;
    using PendingChangeKeeper = std::function<void(const nlohmann::json& data, Reply reply)>;
    static void setPendingChangeKeeper(PendingChangeKeeper keeper);

    void changeShop(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};
