/*
 * Connects the payment framework to the app's lifecycle events. At launch it copies host, link
 * host and certificates into the framework's settings; later it passes opened URLs straight to
 * QVPayment, but filters browsing activities by host and path first. The boolean answers tell the
 * caller whether the event was handled.
 */
#include "QVPaymentCollection/JQLifecyclePay.h"

#include "Foundation/NSURL.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVPaymentCollection/QVPayment.h"
#include "QVPaymentCollection/QVPaymentSettings.h"
#include "UIKit/NSUserActivity.h"
#include "qvpaySdk/QVPaySettings.h"

OBJC_REGISTER(JQLifecyclePay, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecyclePay::initWithConfig);
    c->addMethod(UIAppEvent::openURLOptions, &JQLifecyclePay::applicationOpenURLOptions);
    c->addMethod(UIAppEvent::openURLSourceApplication, &JQLifecyclePay::applicationOpenURLSourceApplication);
    c->addMethod(UIAppEvent::continueUserActivity, &JQLifecyclePay::applicationContinueUserActivity);
});

id JQLifecyclePay::initWithConfig(const nlohmann::json&) {
    // The framework talks to the payment host with the app's own pins.
    QVPaySetPaymentHost(QVPaymentSettings::paymentHost());
    auto& settings = QVPaySettings::shared();
    settings.appLinkHost = QVPaymentSettings::universalLinkHost();
    // With no policy, pinnedCertificates keeps the value it already had.
    if (auto policy = QVBaseRequest::securityPolicy()) settings.pinnedCertificates = policy->pinnedCertificates;
    // Comes after the settings above, so that a session started from here on does not begin with
    // the earlier ones.
    QVPayResetSession();
    // shared_from_this needs an object already owned by a shared_ptr; a module built on the stack
    // would throw here.
    return shared_from_this();
}

bool JQLifecyclePay::applicationOpenURLOptions(UIApplication*, const std::shared_ptr<NSURL>& url,
                                               const UIApplicationOpenURLOptions&) {
    return QVPayment::zAdiHandlerOpenURL(url);
}

bool JQLifecyclePay::applicationOpenURLSourceApplication(UIApplication*, const std::shared_ptr<NSURL>& url,
                                                         const std::string&, const std::any&) {
    return QVPayment::zAdiHandlerOpenURL(url);
}

bool JQLifecyclePay::applicationContinueUserActivity(UIApplication*, const std::shared_ptr<NSUserActivity>& activity,
                                                     const std::function<void(const std::vector<id>&)>&) {
    if (!activity || activity->activityType != "NSUserActivityTypeBrowsingWeb" || activity->webpageURL.empty()) {
        return false;
    }
    const auto url = NSURL::URLWithString(activity->webpageURL);
    // The host must match in full: a subdomain of the configured host is refused, and so is text
    // that does not parse as a URL.
    if (!url || url->host() != QVPaymentSettings::universalLinkHost()) return false;
    if (activity->webpageURL.find("/pay/") == std::string::npos) return false;
    return QVPayment::zAdiHandlerUserActivity(activity);
}
