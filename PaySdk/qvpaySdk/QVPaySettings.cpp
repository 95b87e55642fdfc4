/*
 * Keeps the payment settings, builds the three endpoint URLs from one base, and hands out one
 * shared network session. The session takes its certificate pins when it is made, so changed pins
 * take effect only after QVPayResetSession; sessionMutex guards its slot.
 */
#include "qvpaySdk/QVPaySettings.h"

#include <mutex>

#include "Net/NSURLSession.h"
#include "Net/NSURLSessionConfiguration.h"

namespace {

constexpr const char* kPayPath = "/settle-api-server/anon/pay/requestPay";
constexpr const char* kNoticePath = "/settle-api-server/anon/pay/payResultNotice";
constexpr const char* kQueryPath = "/settle-api-server/anon/pay/payResultQry";
constexpr const char* kDefaultHost = "https://127.0.0.1:18448";

}  // namespace

// These do not follow paymentHost when it is assigned directly; QVPaySetPaymentHost keeps all four
// in step.
std::string payUrl = std::string(kDefaultHost) + kPayPath;
std::string noticeUrl = std::string(kDefaultHost) + kNoticePath;
std::string queryUrl = std::string(kDefaultHost) + kQueryPath;
std::string mode = "00";

QVPaySettings& QVPaySettings::shared() {
    static auto* settings = new QVPaySettings;
    return *settings;
}

void QVPaySetPaymentHost(const std::string& host) {
    // Trailing slashes are dropped because each path starts with one; "host/" would otherwise give
    // "host//settle-api-server/…".
    std::string base = host;
    while (!base.empty() && base.back() == '/') base.pop_back();
    QVPaySettings::shared().paymentHost = base;
    payUrl = base + kPayPath;
    noticeUrl = base + kNoticePath;
    queryUrl = base + kQueryPath;
}

namespace {

std::mutex& sessionMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::shared_ptr<NSURLSession>& sessionSlot() {
    static auto* s = new std::shared_ptr<NSURLSession>;
    return *s;
}

}  // namespace

std::shared_ptr<NSURLSession> QVPaySession() {
    // The lock covers both check and creation, so threads racing on first use get the same
    // session.
    std::lock_guard lock(sessionMutex());
    auto& session = sessionSlot();
    if (!session) {
        auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
        configuration->setPinnedCertificates(QVPaySettings::shared().pinnedCertificates);
        session = NSURLSession::sessionWithConfiguration(configuration);
    }
    return session;
}

void QVPayResetSession() {
    std::lock_guard lock(sessionMutex());
    // Requests already running may finish on the old session; the next QVPaySession call makes a
    // new one.
    if (auto& session = sessionSlot()) session->finishTasksAndInvalidate();
    sessionSlot().reset();
}
