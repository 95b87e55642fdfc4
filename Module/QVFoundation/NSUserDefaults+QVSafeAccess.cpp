/*
 * Tests the key, and for storing also the object, before handing the call to the given
 * NSUserDefaults.
 */
#include "QVFoundation/NSUserDefaults+QVSafeAccess.h"

nlohmann::json qv_safe_objectForKey(const NSUserDefaults& defaults, const QVStringArgument& key) {
    if (!key.get()) return nullptr;
    return defaults.objectForKey(*key.get());
}

void qv_safe_setObject(NSUserDefaults& defaults, const std::optional<nlohmann::json>& object,
                       const QVStringArgument& key) {
    // An object holding a JSON null passes this test and is handed on.
    if (!key.get() || !object) return;
    defaults.setObject(*object, *key.get());
}

void qv_safe_removeObjectForKey(NSUserDefaults& defaults, const QVStringArgument& key) {
    if (key.get()) defaults.removeObjectForKey(*key.get());
}
