// Notifications as the notification centre delivers them to the app.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

class UNNotification : public NSObject {
    OBJC_CLASS(UNNotification, NSObject)
public:
    std::string identifier;
    nlohmann::json userInfo = nlohmann::json::object();
};
