// Activities handed over to the app.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

// An activity handed over to the app (a universal link, for instance).
class NSUserActivity : public NSObject {
    OBJC_CLASS(NSUserActivity, NSObject)
public:
    explicit NSUserActivity(std::string activityType) : activityType(std::move(activityType)) {}
    std::string activityType;
    std::string webpageURL;  // absolute URL text, empty when none
    nlohmann::json userInfo = nlohmann::json::object();
};
inline const char* const NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";
