/*
 * Passes incoming URLs and user activities on as a notification, then tells the caller whether the
 * input looks like a payment callback. Posting comes before the test, so observers also receive
 * unrelated URLs, and null ones, and have to filter for themselves.
 */
#include "qvpaySdk/PayResult.h"

#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSURL.h"
#include "UIKit/NSUserActivity.h"
#include "qvpaySdk/QVPaySettings.h"

OBJC_REGISTER(PayResult);

std::shared_ptr<PayResult> PayResult::sharedInstance() {
    // The pointer is allocated once and not freed, so the instance outlives static destruction at
    // exit.
    static auto* instance = new std::shared_ptr<PayResult>(std::make_shared<PayResult>());
    return *instance;
}

bool PayResult::zAdiHandlerOpenURL(const std::shared_ptr<NSURL>& url) {
    NSNotificationCenter::defaultCenter()->postNotificationName(kQVPayRelayNotification, sharedInstance(),
                                                                {{"url", url}});
    if (!url) return false;
    const std::string host = url->host();
    return host == "safepay" || host == "pay" || url->absoluteString().find("uppayresult") != std::string::npos;
}

bool PayResult::zAdiHandlerUserActivity(const std::shared_ptr<NSUserActivity>& userActivity) {
    NSNotificationCenter::defaultCenter()->postNotificationName(kQVPayRelayNotification, sharedInstance(),
                                                                {{"userActivity", userActivity}});
    if (!userActivity) return false;
    return userActivity->webpageURL.find(QVPaySettings::shared().universalLinkPrefix()) != std::string::npos;
}
