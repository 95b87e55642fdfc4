// Hands the payment channels' callbacks to the payment framework's relay.
#pragma once

#include <memory>

class NSURL;
class NSUserActivity;

class QVPayment {
public:
    static bool zAdiHandlerOpenURL(const std::shared_ptr<NSURL>& url);
    static bool zAdiHandlerUserActivity(const std::shared_ptr<NSUserActivity>& userActivity);
};
