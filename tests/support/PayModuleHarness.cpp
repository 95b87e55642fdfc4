#include "support/PayModuleHarness.h"

OBJC_REGISTER(PayTestWebPage);
LW_EXPORT_ROUTE(PayTestWebPage);
OBJC_REGISTER(PayTestAppDelegate, [](objc::Class* c) {
    c->addMethod(UIAppEvent::openURLOptions, &PayTestAppDelegate::openURL);
    c->addMethod(UIAppEvent::continueUserActivity, &PayTestAppDelegate::continueActivity);
});
