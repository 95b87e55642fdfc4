/*
 * Turns loosely typed JSON fields into C++ values. The field readers go through member, which
 * folds a non-object, a missing key and a null into nullptr, and then choose by the kind of value
 * found. Numbers and texts take separate routes to an integer, and the plain forms replace nullopt
 * with a default.
 */
#include "JQFoundation/JQJSONField.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "Foundation/KVJSONReading.h"
#include "Foundation/NSString.h"
#include "JQFoundation/NSObject+JQTypedValue.h"

using nlohmann::json;

namespace jqfield {

namespace {

// The cast matters for UTF-8 bytes above 0x7F: a negative char passed to isspace is undefined
// behaviour.
std::string_view withoutLeadingBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(i);
}

std::optional<double> realOfText(std::string_view text) {
    text = withoutLeadingBlanks(text);
    // from_chars accepts a leading minus but not a plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text is ignored, so "12.5kg" gives 12.5, while "1e999" is out of range and gives
    // nullopt.
    if (end == text.data() || error != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    // The pointer refers into the caller's object and is valid only while that value stays in
    // place.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string text(const json& object, const char* key) {
    const json* value = jq_stringValue(member(object, key));
    return value ? value->get<std::string>() : std::string();
}

std::optional<std::string> optTextOrNumber(const json& object, const char* key) {
    const json* v = member(object, key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number()) return v->dump();
    return std::nullopt;
}

std::string textOrNumber(const json& object, const char* key) { return optTextOrNumber(object, key).value_or(""); }

int64_t clampToInt64(double value) { return KVWholeNumber<int64_t>(value).value_or(0); }

std::optional<int64_t> integerOfTextIfAny(std::string_view text) {
    text = withoutLeadingBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Requiring a digit here rejects a second sign and leaves overflow as the only way the parse
    // below can fail.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // The negative side reaches one further, to 9223372036854775808. The error is tested too
    // because from_chars leaves magnitude at 0 on overflow.
    if (error == std::errc::result_out_of_range || magnitude > kMax + (negative ? 1 : 0)) {
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    // The lowest value is returned directly, since its magnitude does not fit in int64_t and could
    // not be negated.
    if (negative) return magnitude == kMax + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    return static_cast<int64_t>(magnitude);
}

int64_t integerOfText(std::string_view text) { return integerOfTextIfAny(text).value_or(0); }

std::optional<int64_t> integerIfAny(const json& object, const char* key) {
    const json* v = member(object, key);
    if (!v) return std::nullopt;
    if (v->is_number()) return KVJSONInteger<int64_t>(*v).value_or(0);  // NaN reads as 0
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_string()) return integerOfTextIfAny(v->get_ref<const std::string&>());
    return std::nullopt;
}

int64_t integer(const json& object, const char* key) { return integerIfAny(object, key).value_or(0); }

double real(const json& object, const char* key) {
    const json* v = member(object, key);
    std::optional<double> value;
    if (v && v->is_number()) value = v->get<double>();
    if (v && v->is_string()) value = realOfText(v->get_ref<const std::string&>());
    // from_chars also reads "inf" and "nan", so parsed text needs this check as well as numbers.
    return value && std::isfinite(*value) ? *value : 0;
}

bool boolean(const json& object, const char* key) {
    const json* v = member(object, key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    return v->is_string() && NSStringBoolValue(v->get_ref<const std::string&>());
}

const json* array(const json& object, const char* key) { return jq_arrayValue(member(object, key)); }

}  // namespace jqfield
