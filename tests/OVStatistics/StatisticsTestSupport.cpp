/*
 * Registers the two test screens' selectors with the runtime: one answers from the instance's own
 * scheme field, the other records "show_custom" on the shared engine each time it is asked to
 * launch.
 */
#include "StatisticsTestSupport.h"

#include "OVStatistics/OVStatistics.h"

using ovstest::LaunchingScreen;
using ovstest::SchemeScreen;

OBJC_REGISTER(SchemeScreen, [](objc::Class* c) {
    c->addInstanceMethod("schemeUrl", objc::IMP::of<OVSSchemeUrlSig>(
                                          [](NSObject* self) { return static_cast<SchemeScreen*>(self)->scheme; }));
});

OBJC_REGISTER(LaunchingScreen, [](objc::Class* c) {
    c->addInstanceMethod("statisticsViewLaunch", objc::IMP::of<OVSStatisticsViewLaunchSig>([](NSObject*) {
                             OVStatistics::sharedInstance()->recordEvent("show_custom");
                         }));
});
