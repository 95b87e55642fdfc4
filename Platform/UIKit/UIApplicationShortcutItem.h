// Home-screen quick actions the app is opened with.
#pragma once

#include <string>

#include "Runtime/Runtime.h"

class UIApplicationShortcutItem : public NSObject {
    OBJC_CLASS(UIApplicationShortcutItem, NSObject)
public:
    explicit UIApplicationShortcutItem(std::string type) : type(std::move(type)) {}
    std::string type;
};
