// Which values mapping treats as plain values and which as models. A plain
// value (text, numbers, decimals, data, dates, URLs, arrays, dictionaries,
// sets) is copied, archived, hashed and compared by its own operations and
// written to JSON as it is; anything else is a model, mapped field by field.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "Foundation/NSDecimalNumber.h"
#include "Foundation/NSURL.h"
#include "Runtime/Class.h"

namespace lwmodel {

template <class T>
struct IsBasic : std::bool_constant<std::is_arithmetic_v<T>> {};
template <>
struct IsBasic<std::string> : std::true_type {};
template <>
struct IsBasic<NSDecimalNumber> : std::true_type {};
template <>
struct IsBasic<NSData> : std::true_type {};
template <>
struct IsBasic<nlohmann::json> : std::true_type {};
template <>
struct IsBasic<std::shared_ptr<NSURL>> : std::true_type {};
template <class T>
struct IsBasic<std::vector<T>> : std::true_type {};
template <class T>
struct IsBasic<std::set<T>> : std::true_type {};
template <class K, class V>
struct IsBasic<std::map<K, V>> : std::true_type {};
template <class T>
struct IsBasic<std::optional<T>> : IsBasic<T> {};

}  // namespace lwmodel

class LWObjectHelper {
public:
    // True for a runtime class that is, or descends from, one of the
    // platform's value classes: NSMutableString, NSString, NSDecimalNumber,
    // NSNumber, NSValue, NSMutableData, NSData, NSDate, NSURL,
    // NSMutableArray, NSArray, NSMutableDictionary, NSDictionary,
    // NSMutableSet, NSSet. False for any other class and for nullptr.
    static bool isBasicNSClass(const objc::Class* cls);

    // The same for the types the port keeps those values in: std::string,
    // numbers and booleans (dates are seconds in a double), NSDecimalNumber,
    // NSData, NSURL, arrays, sets, maps and JSON values (whatever their
    // elements), and optionals of any of them. A pointer to a model is not.
    template <class T>
    static constexpr bool isBasicNSClass() {
        return lwmodel::IsBasic<std::remove_cvref_t<T>>::value;
    }
};
