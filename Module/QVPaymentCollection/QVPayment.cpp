/*
 * Passes opened URLs and user activities straight to the shared PayResult and returns its answer
 * unchanged, keeping no state.
 */
#include "QVPaymentCollection/QVPayment.h"

#include "qvpaySdk/PayResult.h"

bool QVPayment::zAdiHandlerOpenURL(const std::shared_ptr<NSURL>& url) {
    return PayResult::sharedInstance()->zAdiHandlerOpenURL(url);
}

bool QVPayment::zAdiHandlerUserActivity(const std::shared_ptr<NSUserActivity>& userActivity) {
    return PayResult::sharedInstance()->zAdiHandlerUserActivity(userActivity);
}
