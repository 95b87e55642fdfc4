/*
 * Runs the network setup once the application has finished launching. The module ignores its
 * configuration and holds no state; the launch handler leaves the work to
 * QVNetworkingConfig::apply() and returns true without looking at an outcome.
 */
#include "QVLifecycle/JQLifecycleNetworking.h"

#include "QVNetworking/QVNetworkingConfig.h"

OBJC_REGISTER(JQLifecycleNetworking, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleNetworking::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleNetworking::applicationDidFinishLaunchingWithOptions);
});

id JQLifecycleNetworking::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleNetworking::applicationDidFinishLaunchingWithOptions(UIApplication*,
                                                                     const UIApplicationLaunchOptions&) {
    QVNetworkingConfig::apply();
    return true;
}
