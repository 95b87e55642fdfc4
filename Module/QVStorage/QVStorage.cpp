/*
 * Registers the runtime's by-name route to removeAllObjects and builds the global keys, "a"
 * becoming "qv__a".
 */
#include "QVStorage/QVStorage.h"

OBJC_REGISTER(QVStorage, [](objc::Class* cls) {
    cls->addClassMethod("removeAllObjects",
                        objc::IMP::of<void(), objc::Class*>([](objc::Class*) { QVStorage::removeAllObjects(); }));
});

std::string QVGlobalStorageKey::key(const QVStorageKey& key) {
    return "qv__" + key.value_or("");
}
