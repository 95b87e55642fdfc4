/*
 * Forwards two app lifecycle events to the shared QVWebResourceManager and keeps no state;
 * registering under the lifecycle protocol is what exposes its methods to those events.
 */
#include "QVWebResource/JQLifecycleWebResource.h"

#include "QVWebResource/QVWebResourceManager.h"

OBJC_REGISTER(JQLifecycleWebResource, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleWebResource::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleWebResource::applicationDidFinishLaunchingWithOptions);
    c->addMethod(UIAppEvent::willEnterForeground, &JQLifecycleWebResource::applicationWillEnterForeground);
});

bool JQLifecycleWebResource::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    QVWebResourceManager::sharedManager()->checkConfig();
    return true;
}

// The system does not send this event for a cold launch, so the launch method makes its own check.
void JQLifecycleWebResource::applicationWillEnterForeground(UIApplication*) {
    QVWebResourceManager::sharedManager()->checkConfig();
}
