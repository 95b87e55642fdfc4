/*
 * Registers the module's class with the lifecycle protocol and its configuration initializer.
 */
#include "JQRouter/JQLifecycleRouterScheme.h"

OBJC_REGISTER(JQLifecycleRouterScheme, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleRouterScheme::initWithConfig);
});
