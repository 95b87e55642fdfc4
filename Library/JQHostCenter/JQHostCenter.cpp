/*
 * Static calls forward to one process-wide singleton, so a value set through a configure call is
 * what the matching getter returns from then on, on any thread.
 */
#include "JQHostCenter/JQHostCenter.h"

#include "JQHostCenter/JQHostCenterSingleton.h"

uint64_t JQHostCenter::hostEnv() { return JQHostCenterSingleton::sharedInstance()->hostEnv(); }
uint64_t JQHostCenter::configuration() { return JQHostCenterSingleton::sharedInstance()->configuration(); }
void JQHostCenter::configureBaseURLWithEnv(uint64_t env) { JQHostCenterSingleton::sharedInstance()->setHostEnv(env); }
void JQHostCenter::configureProjectConfigurations(uint64_t configuration) {
    JQHostCenterSingleton::sharedInstance()->setConfiguration(configuration);
}
