#include "UIKit/UNUserNotificationCenter.h"

OBJC_REGISTER(UNUserNotificationCenter);

std::shared_ptr<UNUserNotificationCenter> UNUserNotificationCenter::currentNotificationCenter() {
    static const auto center = std::make_shared<UNUserNotificationCenter>();
    return center;
}
