/*
 * Filters values by kind and hands back the same pointer or null, never a converted copy. The
 * typed JSON getters funnel into the pointer form of valueOfClass, which accepts null, so lookups
 * can be chained without checks. The validity tests add a non-empty condition on top.
 */
#include "JQFoundation/NSObject+JQTypedValue.h"

using nlohmann::json;

const json* valueOfClass(const json* value, JQJSONClass cls) {
    if (!value) return nullptr;
    bool matches = false;
    switch (cls) {
        case JQJSONClass::NSString: matches = value->is_string(); break;
        // The JSON library does not count booleans as numbers, so they are admitted separately.
        case JQJSONClass::NSNumber: matches = value->is_number() || value->is_boolean(); break;
        case JQJSONClass::NSArray: matches = value->is_array(); break;
        case JQJSONClass::NSDictionary: matches = value->is_object(); break;
        case JQJSONClass::NSNull: matches = value->is_null(); break;
    }
    return matches ? value : nullptr;
}

const json* valueOfClass(const json& value, JQJSONClass cls) { return valueOfClass(&value, cls); }

const json* jq_stringValue(const json* value) { return valueOfClass(value, JQJSONClass::NSString); }
const json* jq_stringValue(const json& value) { return jq_stringValue(&value); }
const json* jq_dictionaryValue(const json* value) { return valueOfClass(value, JQJSONClass::NSDictionary); }
const json* jq_dictionaryValue(const json& value) { return jq_dictionaryValue(&value); }
const json* jq_numberValue(const json* value) { return valueOfClass(value, JQJSONClass::NSNumber); }
const json* jq_numberValue(const json& value) { return jq_numberValue(&value); }
const json* jq_arrayValue(const json* value) { return valueOfClass(value, JQJSONClass::NSArray); }
const json* jq_arrayValue(const json& value) { return jq_arrayValue(&value); }

bool jq_isValidString(const json* value) {
    const json* s = jq_stringValue(value);
    // The string itself is asked, because the JSON value's own empty() answers false for every
    // string. The getter comes first since get_ref throws on another type.
    return s && !s->get_ref<const std::string&>().empty();
}
bool jq_isValidString(const json& value) { return jq_isValidString(&value); }

bool jq_isValidArray(const json* value) {
    const json* a = jq_arrayValue(value);
    return a && !a->empty();
}
bool jq_isValidArray(const json& value) { return jq_isValidArray(&value); }

id valueOfClass(const id& object, const objc::Class* cls) {
    // A null class matches nothing, and a null object has no class to ask.
    if (!object || !cls) return nullptr;
    return object->isKindOfClass(cls) ? object : nullptr;
}

std::string classString(const objc::Class* cls) { return cls ? cls->name() : std::string(); }
