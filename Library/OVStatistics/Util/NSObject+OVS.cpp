#include "OVStatistics/Util/NSObject+OVS.h"

#include "Runtime/NSObject.h"

std::any ovs_valueForUndefinedKey(NSObject&, const std::string&) { return {}; }

namespace {
// Installed as the library loads, before any screen or the crash guard asks.
const bool undefinedKeysAnswerNil = [] {
    NSObject::replaceUndefinedKeyRead(&ovs_valueForUndefinedKey);
    return true;
}();
}  // namespace
