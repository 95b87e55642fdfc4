#include "AppDelegate.h"

#include "JQLifecycleManager.h"

OBJC_REGISTER(AppDelegate, [](objc::Class* c) {
    c->addMethod(UIAppEvent::willFinishLaunching, &AppDelegate::applicationWillFinishLaunchingWithOptions);
    c->addMethod(UIAppEvent::didFinishLaunching, &AppDelegate::applicationDidFinishLaunchingWithOptions);
});

bool AppDelegate::applicationWillFinishLaunchingWithOptions(UIApplication* app,
                                                            const UIApplicationLaunchOptions& options) {
    JQLifecycleManager::loadLifecycles();
    callSuper<UIAppEvent::Launch>(class_(), UIAppEvent::willFinishLaunching, app, options);
    return true;
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication* app,
                                                           const UIApplicationLaunchOptions& options) {
    callSuper<UIAppEvent::Launch>(class_(), UIAppEvent::didFinishLaunching, app, options);
    return true;
}
