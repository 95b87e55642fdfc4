/*
 * Registers a lifecycle module with the runtime, so that the finished-launching event reaches it
 * and installs the router delegate through JQRouterConfig::apply(), then reports true.
 */
#include "QVRouter/JQLifecycleRouter.h"

#include "QVRouter/JQRouterConfig.h"

OBJC_REGISTER(JQLifecycleRouter, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleRouter::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleRouter::applicationDidFinishLaunchingWithOptions);
});

bool JQLifecycleRouter::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    JQRouterConfig::apply();
    return true;
}
