#include "JQHostCenter/JQHostCenter.h"

#include <cstdarg>

#include "Foundation/NSString.h"

std::shared_ptr<JQHostCenterSingleton> JQHostCenterSingleton::sharedInstance() {
    static const auto instance = std::make_shared<JQHostCenterSingleton>();
    return instance;
}

uint64_t JQHostCenter::hostEnv() { return JQHostCenterSingleton::sharedInstance()->hostEnv(); }
uint64_t JQHostCenter::configuration() { return JQHostCenterSingleton::sharedInstance()->configuration(); }
void JQHostCenter::configureBaseURLWithEnv(uint64_t env) { JQHostCenterSingleton::sharedInstance()->setHostEnv(env); }
void JQHostCenter::configureProjectConfigurations(uint64_t configuration) {
    JQHostCenterSingleton::sharedInstance()->setConfiguration(configuration);
}

