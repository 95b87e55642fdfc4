// The relay of the channels' callbacks: the host app hands every URL it is
// opened with and every continued user activity to the shared instance,
// which posts them to the cashier ("UnionPayViewController" notification,
// user info "url" or "userActivity").
#pragma once

#include <memory>

#include "Runtime/Runtime.h"
#include "qvpaySdk/QVPayExport.h"

class NSURL;
class NSUserActivity;

inline constexpr const char* kQVPayRelayNotification = "UnionPayViewController";

class QVPAY_EXPORT PayResult : public NSObject {
    OBJC_CLASS(PayResult, NSObject)
public:
    // One for the process, made on first use (thread-safe).
    static std::shared_ptr<PayResult> sharedInstance();

    // Posts the URL; answers whether it was a payment callback (host
    // "safepay" or "pay", or text holding "uppayresult").
    bool zAdiHandlerOpenURL(const std::shared_ptr<NSURL>& url);
    // Posts the activity; answers whether its web page URL holds the
    // universal-link prefix.
    bool zAdiHandlerUserActivity(const std::shared_ptr<NSUserActivity>& userActivity);
};
