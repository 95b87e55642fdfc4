/*
 * Writes and reads JSON text over nlohmann values, checking them before and after the library does
 * its work. Writing walks the whole value first and dumps it only if it passes; reading parses
 * first, then refuses a bare scalar unless the options allow it. Misuse by the caller goes to
 * guardTakes(): when that answers true the call gives nullopt, otherwise it throws.
 */
#include "Foundation/NSJSONSerialization.h"

#include <cmath>

#include "Foundation/KVJSONReading.h"
#include "Runtime/KVMisuse.h"
#include "Runtime/NSException.h"
#include "Runtime/NSObject.h"

namespace {

objc::Class* jsonClass() {
    static objc::Class* const cls = objc::Class::named("NSJSONSerialization", NSObject::class_());
    return cls;
}

bool validValue(const nlohmann::json& value, size_t depth) {
    // The root counts as depth 0 and each nested array or object adds one. The bound also limits
    // this function's own recursion.
    if (depth > kKVJSONMaxDepth) return false;
    switch (value.type()) {
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded:
            return false;
        case nlohmann::json::value_t::number_float:
            // JSON has no spelling for NaN or infinity, and dump() would silently write null for
            // them.
            return std::isfinite(value.get<double>());
        case nlohmann::json::value_t::array:
        case nlohmann::json::value_t::object:
            for (const auto& element : value) {
                if (!validValue(element, depth + 1)) return false;
            }
            return true;
        default:
            return true;
    }
}

// A refused object is named by its kind and size only, never its members.
std::string shapeOf(const nlohmann::json& value) {
    if (value.is_object()) return "<object: " + std::to_string(value.size()) + " members>";
    if (value.is_array()) return "<array: " + std::to_string(value.size()) + " elements>";
    // A string gives "<string>" and not its text.
    return std::string("<") + value.type_name() + ">";
}

bool guardTakes(const char* selector, std::string detail) {
    objc::Misuse misuse{objc::MisuseFamily::JSON};
    misuse.cls = jsonClass();
    misuse.selector = selector;
    misuse.detail = std::move(detail);
    return objc::reportMisuse(misuse);
}

}  // namespace

bool NSJSONSerialization::isValidJSONObject(const nlohmann::json& object) {
    // The container test applies to the root alone: 5 is refused, while [5] passes.
    return (object.is_array() || object.is_object()) && validValue(object, 0);
}

std::optional<NSData> NSJSONSerialization::dataWithJSONObject(const nlohmann::json* object, unsigned options,
                                                             NSErrorPtr*) {
    static const char* const selector = "dataWithJSONObject:options:error:";
    if (!object) {
        if (guardTakes(selector, "")) return std::nullopt;
        throw objc::NSException(objc::NSInvalidArgumentException, "*** +[NSJSONSerialization dataWithJSONObject:options:error:]: value parameter is nil");
    }
    // Validation has to precede dump(), since the checks on numbers and binary values happen
    // nowhere later. The error argument is never set on this path.
    if (!isValidJSONObject(*object)) {
        if (guardTakes(selector, "不是合法的 json 数据. obj = " + shapeOf(*object))) return std::nullopt;
        throw objc::NSException(objc::NSInvalidArgumentException, "Invalid type in JSON write");
    }
    // nlohmann's default object type keeps its keys ordered, so the text has sorted keys whether
    // or not NSJSONWritingSortedKeys is given.
    const std::string text = (options & NSJSONWritingPrettyPrinted) ? object->dump(2) : object->dump();
    return NSData(text.begin(), text.end());
}

std::optional<nlohmann::json> NSJSONSerialization::JSONObjectWithData(const NSData* data, unsigned options,
                                                                     NSErrorPtr* error) {
    if (!data) {
        if (guardTakes("JSONObjectWithData:options:error:", "初始化参数错误 data 不能为空")) return std::nullopt;
        throw objc::NSException(objc::NSInvalidArgumentException, "data parameter is nil");
    }
    nlohmann::json value = KVJSONParse(*data);
    // A parse failure is refused under any options. The text 7 parses, but gives error 3840
    // without NSJSONReadingFragmentsAllowed; [7] is accepted either way.
    if (value.is_discarded() ||
        (!(options & NSJSONReadingFragmentsAllowed) && !value.is_array() && !value.is_object())) {
        NSErrorSet(error, NSError::errorWithDomain("NSCocoaErrorDomain", 3840));
        return std::nullopt;
    }
    return value;
}
