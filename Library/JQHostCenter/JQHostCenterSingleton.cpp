/*
 * Creates the shared settings holder once, on first use.
 */
#include "JQHostCenter/JQHostCenterSingleton.h"

std::shared_ptr<JQHostCenterSingleton> JQHostCenterSingleton::sharedInstance() {
    static const auto instance = std::make_shared<JQHostCenterSingleton>();
    return instance;
}
