/*
 * Hands out one shared descriptor per resource file, and announces a newly installed shop list
 * through the default notification centre.
 */
#include "QVWebResource/QVWebResourceConfigs.h"

#include "Foundation/NSNotificationCenter.h"

namespace {
// Each Config instantiates its own function with its own static, so repeated calls for one class
// return the same pointer, created once even when threads race.
template <class Config>
QVWebResourceConfigClass sharedConfig() {
    static const QVWebResourceConfigClass config = std::make_shared<const Config>();
    return config;
}
}  // namespace

QVWebResourceConfigClass QVWebResourceInfoConfig::configClass() { return sharedConfig<QVWebResourceInfoConfig>(); }
QVWebResourceConfigClass QVWebResourceShopsConfig::configClass() { return sharedConfig<QVWebResourceShopsConfig>(); }
QVWebResourceConfigClass QVWebResourceAddressConfig::configClass() { return sharedConfig<QVWebResourceAddressConfig>(); }
QVWebResourceConfigClass QVWebResourceQVTrackingConfig::configClass() {
    return sharedConfig<QVWebResourceQVTrackingConfig>();
}
QVWebResourceConfigClass QVWebResourceAppConfig::configClass() { return sharedConfig<QVWebResourceAppConfig>(); }

void QVWebResourceShopsConfig::resourceUpdated() const {
    NSNotificationCenter::defaultCenter()->postNotificationName(KQVWebResourceShopsConfigUpdateNotifation, nullptr);
}
