#include "QVPaymentCollection/QVPaymentSettings.h"

#include <cstdlib>

#include "QVNetworking/QVNetConfig.h"

namespace {

std::string setting(const char* name, const std::string& builtIn) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : builtIn;
}

}  // namespace

QVMerchantCredentials QVPaymentSettings::credentials(bool debug) {
    // The development merchants of the local payment host; the debug set's
    // key and secret are one 16-character value.
    if (debug) {
        return {setting("KV_PAY_APP_ID", "TEST"), setting("KV_PAY_APP_KEY", "KvDevSecret12345"),
                setting("KV_PAY_APP_SECRET", "KvDevSecret12345")};
    }
    return {setting("KV_PAY_APP_ID", "QV804IOS"), setting("KV_PAY_APP_KEY", "6B764465765265C5A1B2C3D4E5F60718"),
            setting("KV_PAY_APP_SECRET", "4B76446576536563")};
}

QVMerchantCredentials QVPaymentSettings::credentials() { return credentials(QVNetConfig::isDebug()); }

// KV_PAY_HOST, else the payment host of the server-URL file, like every other host.
std::string QVPaymentSettings::paymentHost() { return QVNetHosts::fromEnvironment().pay; }

std::string QVPaymentSettings::universalLinkHost() { return setting("KV_APP_LINK_HOST", "applink.korvane.local"); }
