#include "QVStorage/QVStorage.h"

OBJC_REGISTER(QVStorage, [](objc::Class* cls) {
    cls->addClassMethod("removeAllObjects",
                        objc::IMP::of<void(), objc::Class*>([](objc::Class*) { QVStorage::removeAllObjects(); }));
});

OBJC_REGISTER(QVUserStorage);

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

std::string QVGlobalStorageKey::key(const QVStorageKey& key) {
    return "qv__" + key.value_or("");
}

std::string QVUserStorageKey::key(const QVStorageKey& key) {
    const std::string prefix = QVStorageConfig::sharedInstance()->prefixKey().value_or("(null)");
    return QVGlobalStorageKey::key(prefix + "__" + key.value_or(""));
}
