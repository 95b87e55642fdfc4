// The payment framework's settings: where the payment host is, how the
// channels call the app back, and the partner bank's row. A host app sets
// them at launch, on the main thread, before the first cashier is shown.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSData.h"

#include "qvpaySdk/QVPayExport.h"

// The payment host's three endpoints, full URLs. Writable, so a host app
// may point the cashier at another payment host (QVPaySetPaymentHost fills
// all three from the fixed paths).
extern QVPAY_EXPORT std::string payUrl;
extern QVPAY_EXPORT std::string noticeUrl;
extern QVPAY_EXPORT std::string queryUrl;
// The bank-card control's mode ("00": production).
extern QVPAY_EXPORT std::string mode;

// The framework's version number.
inline constexpr double qvpaySdkVersionNumber = 1.0;

// The URL scheme the channels return through (and the bank page's script handler).
inline constexpr const char* kQVPayURLScheme = "qvpay";

// The user name and password the bank page's server asks for (HTTP
// authentication).
struct QVPayBankPageCredential {
    std::string user;
    std::string password;
};

struct QVPAY_EXPORT QVPaySettings {
    // Development default: the local payment host stand-in.
    std::string paymentHost = "https://127.0.0.1:18448";
    // The app-link host: the universal-link prefix is "https://<host>/appawake/".
    std::string appLinkHost = "applink.korvane.local";
    // The partner bank's row in the channel table.
    std::string partnerBankName = "伙伴银行";
    std::string partnerBankLogoImage = "伙伴银行";

    // The payment host's trust: nullopt, the system's trust store; else the
    // only certificates its chain may lead to (the host app's pins).
    std::optional<std::vector<NSData>> pinnedCertificates;

    // Given only to the bank page's own host, for that one challenge, never
    // stored. Development default: the local payment host's; nullopt sends
    // none.
    std::optional<QVPayBankPageCredential> bankPageCredential = QVPayBankPageCredential{"kvbank", "kvbank-dev"};

    std::string universalLinkPrefix() const { return "https://" + appLinkHost + "/appawake/"; }
    static QVPaySettings& shared();
};

class NSURLSession;
// The session the cashier's requests go through, made from the settings on
// first use; QVPayResetSession drops it after the settings change.
QVPAY_EXPORT std::shared_ptr<NSURLSession> QVPaySession();
QVPAY_EXPORT void QVPayResetSession();

// Sets the host and rebuilds payUrl, noticeUrl and queryUrl from their paths.
QVPAY_EXPORT void QVPaySetPaymentHost(const std::string& host);
