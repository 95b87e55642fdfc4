/*
 * Keeps the delegate under a mutex, so registering and asking may happen on different threads; a
 * new registration replaces the last.
 */
#include "JQWebImage/JQWebImageProtocolManager.h"

std::shared_ptr<JQWebImageProtocolManager> JQWebImageProtocolManager::instance() {
    static const auto manager = std::make_shared<JQWebImageProtocolManager>();
    return manager;
}

void JQWebImageProtocolManager::registerDelegate(const std::shared_ptr<JQWebImageProtocol>& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

std::shared_ptr<JQWebImageProtocol> JQWebImageProtocolManager::webImageDelegate() const {
    std::lock_guard lock(mutex_);
    // Null when none was registered or it has been destroyed.
    return delegate_.lock();
}
