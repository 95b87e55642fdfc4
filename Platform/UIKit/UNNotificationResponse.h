// The user's answer to a notification, as delivered to the app.
#pragma once

#include <memory>
#include <string>

#include "Runtime/Runtime.h"
#include "UIKit/UNNotification.h"

class UNNotificationResponse : public NSObject {
    OBJC_CLASS(UNNotificationResponse, NSObject)
public:
    std::shared_ptr<UNNotification> notification;
    std::string actionIdentifier = "com.apple.UNNotificationDefaultActionIdentifier";
};
