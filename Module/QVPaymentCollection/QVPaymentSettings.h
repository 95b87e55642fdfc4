// What the app and the payment host share: the merchant credentials the
// cashier signs its requests with (a debug and a release set, chosen by
// QVNetConfig::isDebug), the payment host and the universal-link host the
// wallets return through. Each value is a setting: the environment
// (KV_PAY_APP_ID, KV_PAY_APP_KEY, KV_PAY_APP_SECRET, KV_PAY_HOST,
// KV_APP_LINK_HOST) overrides the built-in development values, which are the
// local payment host's; a deployment gives its own.
#pragma once

#include <string>

struct QVMerchantCredentials {
    std::string appId;
    std::string appKey;
    std::string appSecret;
};

class QVPaymentSettings {
public:
    QVPaymentSettings() = delete;

    static QVMerchantCredentials credentials();
    static QVMerchantCredentials credentials(bool debug);
    static std::string paymentHost();
    static std::string universalLinkHost();
};
