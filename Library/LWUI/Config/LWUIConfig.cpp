/*
 * Keeps one process-wide object with a weak delegate; a mutex guards both accessors, and the
 * getter returns null once the delegate is gone.
 */
#include "LWUI/Config/LWUIConfig.h"

OBJC_REGISTER(LWUIConfig);

std::shared_ptr<LWUIConfig> LWUIConfig::sharedInstance() {
    static const std::shared_ptr<LWUIConfig> config = std::make_shared<LWUIConfig>();
    return config;
}

std::shared_ptr<LWUIConfigDelegate> LWUIConfig::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void LWUIConfig::setDelegate(const std::shared_ptr<LWUIConfigDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}
