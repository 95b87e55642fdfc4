/*
 * Holds the one process-wide prefix; the getter returns a copy made under the mutex, so callers
 * keep a stable value while setPrefixKey replaces it.
 */
#include "QVStorage/QVStorageConfig.h"

std::shared_ptr<QVStorageConfig> QVStorageConfig::sharedInstance() {
    static const std::shared_ptr<QVStorageConfig> instance = std::make_shared<QVStorageConfig>();
    return instance;
}

std::optional<std::string> QVStorageConfig::prefixKey() const {
    std::lock_guard lk(mutex_);
    return prefixKey_;
}

void QVStorageConfig::setPrefixKey(std::optional<std::string> prefixKey) {
    std::lock_guard lk(mutex_);
    prefixKey_ = std::move(prefixKey);
}
