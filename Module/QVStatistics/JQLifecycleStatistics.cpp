/*
 * Ties the statistics engine to the app's lifecycle. Launch prepares the configuration with
 * uploads held back, releases them if consent is already stored or as soon as it is given, then
 * installs the recorders and reports the launch to the engine. The later events are passed on to
 * the same shared engine, with a flush after those that may be the app's last chance to write.
 */
#include "QVStatistics/JQLifecycleStatistics.h"

#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "OVStatistics/OVStatistics.h"
#include "OVStatistics/UIViewController+OVStatistics.h"
#include "QVCommon/JQPrivacyCheck.h"
#include "QVStatistics/QVStatisticsConfig.h"
#include "QVStatistics/QVStatisticsWiring.h"

OBJC_REGISTER(JQLifecycleStatistics, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleStatistics::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleStatistics::applicationDidFinishLaunchingWithOptions);
    c->addMethod(UIAppEvent::didEnterBackground, &JQLifecycleStatistics::applicationDidEnterBackground);
    c->addMethod(UIAppEvent::willEnterForeground, &JQLifecycleStatistics::applicationWillEnterForeground);
    c->addMethod(UIAppEvent::willTerminate, &JQLifecycleStatistics::applicationWillTerminate);
});

JQLifecycleStatistics::~JQLifecycleStatistics() {
    // Null when launching was never reported, as the observer is only made there.
    if (loginOb_) NSNotificationCenter::defaultCenter()->removeObserver(loginOb_);
}

id JQLifecycleStatistics::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleStatistics::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    UIViewController_OVStatisticsLoad();
    auto config = QVStatisticsConfig::initConfig();
    // Suspending comes first, so uploads stay closed unless consent is found. Both calls queue
    // barrier blocks on one queue and take effect in this order. A missing key reads as 0 and
    // leaves uploads suspended.
    config->suspend();
    if (NSUserDefaults::standardUserDefaults()->integerForKey(kPrivacyCloudyAgreementAlertAgreed) > 0) config->resume();
    // The block captures nothing and reaches the configuration through instance(), so it does not
    // tie this object's lifetime to the observer.
    loginOb_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kPrivacyCloudyAgreementAlertDidAgreed, nullptr, dispatch_get_main_queue(),
        [](const NSNotification&) { QVStatisticsConfig::instance()->resume(); });
    QVStatisticsWiring::installRecorders();
    OVStatistics::sharedInstance()->didFinishLaunchingCallBack();
    return true;
}

// What was recorded is in the queue file within the journal's commit window
// anyway; leaving the foreground closes that window at once, after the
// recorder's suspension has stored its waiting clicks.
void JQLifecycleStatistics::applicationDidEnterBackground(UIApplication*) {
    auto engine = OVStatistics::sharedInstance();
    engine->didEnterBackgroundCallBack();
    engine->flush(2);
}

void JQLifecycleStatistics::applicationWillEnterForeground(UIApplication*) {
    OVStatistics::sharedInstance()->willEnterForegroundCallBack();
}

void JQLifecycleStatistics::applicationWillTerminate(UIApplication*) {
    auto engine = OVStatistics::sharedInstance();
    engine->willTerminateCallBack();
    // The flush comes last here as well, so it also covers what the callback has just recorded.
    engine->flush(2);
}
