/*
 * Sets up logging during launch and writes marker lines for three application events. The shared
 * JQLogConfig is filled before initLogSystemWithConfig takes it, and the first marker is written
 * after that, so the order in the launch handler matters. The level filter in QVLogger.cpp reads
 * the same shared config.
 */
#include "QVLifecycle/JQLifecycleLog.h"

#include "JQLog/JQLog.h"
#include "JQLog/JQLogConfig.h"
#include "QVLog/QVLogger.h"

OBJC_REGISTER(JQLifecycleLog, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleLog::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleLog::applicationDidFinishLaunchingWithOptions);
    // These two events need entries here besides the launch one; without them their handlers would
    // not be in the method table.
    c->addMethod(UIAppEvent::didBecomeActive, &JQLifecycleLog::applicationDidBecomeActive);
    c->addMethod(UIAppEvent::didEnterBackground, &JQLifecycleLog::applicationDidEnterBackground);
});

id JQLifecycleLog::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleLog::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    auto config = JQLogConfig::sharedInstance();
    config->setLogModuleName("QV");
    config->setFileLoggerNum(3);
    JQLog::initLogSystemWithConfig(config);
    QVLog(3, "QVLifecycle", "#################### %s", "application:didFinishLaunchingWithOptions:");
    return true;
}

void JQLifecycleLog::applicationDidBecomeActive(UIApplication*) {
    QVLog(3, "QVLifecycle", "#################### %s", "applicationDidBecomeActive:");
}

void JQLifecycleLog::applicationDidEnterBackground(UIApplication*) {
    QVLog(3, "QVLifecycle", "#################### %s", "applicationDidEnterBackground:");
}
