/*
 * Builds per-member keys by nesting the prefix inside the global form: "42" and "a" give
 * "qv__42__a".
 */
#include "QVStorage/QVUserStorage.h"

#include "QVStorage/QVStorage.h"

OBJC_REGISTER(QVUserStorage);

std::string QVUserStorageKey::key(const QVStorageKey& key) {
    const std::string prefix = QVStorageConfig::sharedInstance()->prefixKey().value_or("(null)");
    return QVGlobalStorageKey::key(prefix + "__" + key.value_or(""));
}
