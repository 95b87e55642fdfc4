// The protocol of lifecycle modules. A module is an NSObject subclass named
// "JQLifecycle<Name>" (or "JQAppLifecycle<Name>") that adopts it: it answers
// "initWithConfig:" and any of the application events (UIAppEvent) it wants,
// registered in its class's method table:
//
//   OBJC_REGISTER(JQLifecycleLog, [](objc::Class* c) {
//       c->addProtocol(JQAppLifecycleProtocol);
//       c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleLog::initWithConfig);
//       c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleLog::applicationDidFinishLaunchingWithOptions);
//   });
#pragma once

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"
#include "UIKit/UIApplication.h"

inline const char* const JQAppLifecycleProtocol = "JQAppLifecycle";
inline const SEL JQAppLifecycleInitWithConfig = "initWithConfig:";
// initWithConfig: answers the module itself, or nullptr to decline.
using JQAppLifecycleInitSig = id(const nlohmann::json& config);
