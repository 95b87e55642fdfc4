/*
 * Looks up a key in a JSON object and passes what it finds through a type test, so a missing key
 * and a value of the wrong type end the same way. The pointer overloads do the work, and the
 * reference overloads hand them the address of their argument. The typed getters go through
 * qv_safeValueForkey, so its checks on dictionary and key hold for them too.
 */
#include "QVFoundation/NSDictionary+QVSafeValue.h"

#include "JQFoundation/NSObject+JQTypedValue.h"

using nlohmann::json;

const json* qv_safeValueForkey(const json* dictionary, const QVStringArgument& key) {
    // Order matters: each pointer is tested before it is dereferenced, and the key's text is read
    // last.
    if (!dictionary || !dictionary->is_object() || !key.get() || key.get()->empty()) return nullptr;
    auto it = dictionary->find(*key.get());
    return it == dictionary->end() ? nullptr : &*it;
}
const json* qv_safeValueForkey(const json& dictionary, const QVStringArgument& key) {
    return qv_safeValueForkey(&dictionary, key);
}

std::string qv_safeStringValueForkey(const json* dictionary, const QVStringArgument& key) {
    // The text is copied out, so this result, unlike the pointers from the other getters, stays
    // valid after the dictionary changes or goes away.
    const json* value = jq_stringValue(qv_safeValueForkey(dictionary, key));
    return value ? value->get<std::string>() : std::string();
}
std::string qv_safeStringValueForkey(const json& dictionary, const QVStringArgument& key) {
    return qv_safeStringValueForkey(&dictionary, key);
}

const json* qv_safeArrayValueForkey(const json* dictionary, const QVStringArgument& key) {
    return jq_arrayValue(qv_safeValueForkey(dictionary, key));
}
const json* qv_safeArrayValueForkey(const json& dictionary, const QVStringArgument& key) {
    return qv_safeArrayValueForkey(&dictionary, key);
}

const json* qv_safeDictValueForkey(const json* dictionary, const QVStringArgument& key) {
    return jq_dictionaryValue(qv_safeValueForkey(dictionary, key));
}
const json* qv_safeDictValueForkey(const json& dictionary, const QVStringArgument& key) {
    return qv_safeDictValueForkey(&dictionary, key);
}

const json* qv_safeNumberValueForKey(const json* dictionary, const QVStringArgument& key) {
    return jq_numberValue(qv_safeValueForkey(dictionary, key));
}
const json* qv_safeNumberValueForKey(const json& dictionary, const QVStringArgument& key) {
    return qv_safeNumberValueForKey(&dictionary, key);
}
