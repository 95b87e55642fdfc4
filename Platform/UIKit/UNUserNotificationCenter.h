// The app's notification centre.
#pragma once

#include <memory>

#include "Runtime/Runtime.h"

class UNUserNotificationCenter : public NSObject {
    OBJC_CLASS(UNUserNotificationCenter, NSObject)
public:
    static std::shared_ptr<UNUserNotificationCenter> currentNotificationCenter();
    std::weak_ptr<NSObject> delegate;
};
