/*
 * Equality for observation records: observer, target and context compare by address, the key path
 * by its text.
 */
#include "LWCommonUtility/LWObserverInformation.h"

OBJC_REGISTER(LWObserverInformation);

bool LWObserverInformation::isEqual(const NSObject* other) const {
    const auto* info = dynamic_cast<const LWObserverInformation*>(other);
    // Null or an object of another class ends here, where only identity counts.
    if (!info) return other == this;
    return isEqualWithoutOptions(*info) && options == info->options;
}

bool LWObserverInformation::isEqualWithoutOptions(const LWObserverInformation& other) const {
    return observer == other.observer && target == other.target && keyPath == other.keyPath &&
           context == other.context;
}
