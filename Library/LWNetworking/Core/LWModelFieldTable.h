// The explicit field tables models and requests are mapped by: each field
// has a name (its JSON key), a way to read it as JSON and a way to write it
// from JSON. A class's table starts from its base's table, and a field it
// declares again replaces the base's (the nearest declaration wins).
//
// Value kinds, to JSON and back (a value of another JSON type does not fit
// and the field keeps its value):
// - text, booleans (also from numbers), 64-bit integers and doubles (from
//   any JSON number), as themselves;
// - decimal numbers (NSDecimalNumber) as their text ("12.5"), read from
//   text or from a JSON number, so an amount never passes through a double;
// - dates (seconds since 1970 declared with dateField) as ISO 8601 text in
//   UTC ("2023-11-14T22:13:20Z", milliseconds when there are any), read
//   from ISO 8601 text with a zone or from a number of seconds since 1970;
// - URLs as their absolute text, read from text that parses as a URL;
// - sets (std::set) and arrays (std::vector) of those kinds as JSON arrays
//   (a set in its order); elements that do not fit are skipped;
// - child models (std::shared_ptr<M>) as objects and arrays of them;
//   elements that are not objects are skipped;
// - std::optional of any of them: null when it has no value.
// Byte data has no conversion and cannot be declared: data never takes part
// in mapping, in either direction.
//
// Numbers are checked against the field before they are stored. A number
// the field cannot hold exactly is not a misfit but a mapping error that
// fails the whole mapping: an integer field refuses a fraction, a number
// beyond -2^63..2^63-1 (1e300, 2^64) and NaN or infinity; a double, a
// boolean or a date refuses NaN and infinity (JSON cannot carry them, so
// such a value came from a broken source); a date refuses more than 1e13
// seconds either side of 1970 (what the calendar can name); a decimal
// refuses a number needing more digits or a larger power of ten than it
// holds. Converting such a value quietly would store a different number,
// and a plain cast of an out-of-range double is undefined behaviour.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSDecimalNumber.h"
#include "Foundation/NSURL.h"

class LWModelProtocol;

// What writing one JSON value into a field came to.
enum class LWModelFieldFit {
    fits,    // the field holds the value
    misfit,  // a value of another kind: skipped, the field keeps its own
    failed,  // a value the field cannot hold (see above): the mapping fails
};

// Where and why a mapping failed.
struct LWModelMappingFailure {
    std::string keyPath;  // from the outermost model: "shop.id", "branches.2.id"
    std::string reason;   // "out of range", "not a whole number", ...

    // The failure as the model holding key sees it.
    void within(const std::string& key) { keyPath = keyPath.empty() ? key : key + "." + keyPath; }
};

// One mapped field of a class.
struct LWModelField {
    using Write = std::function<LWModelFieldFit(LWModelProtocol&, const nlohmann::json&, LWModelMappingFailure&)>;
    std::string name;
    std::function<nlohmann::json(const LWModelProtocol&)> read;  // null when the field has no value
    Write write;
    bool declaredHere = true;  // false for a field the table took from its base's
};

// The field table of a class, built once per class.
class LWModelFieldTable {
public:
    LWModelFieldTable() = default;
    explicit LWModelFieldTable(const LWModelFieldTable* base) {
        if (!base) return;
        fields_ = base->fields_;
        for (LWModelField& field : fields_) field.declaredHere = false;
    }
    // Adds a field, replacing one of the same name (a subclass redeclaring it).
    void add(LWModelField field);
    const std::vector<LWModelField>& fields() const { return fields_; }
    const LWModelField* find(const std::string& name) const;

    // A field of one of the member types above.
    template <class M, class T>
    LWModelFieldTable& field(const std::string& name, T M::*member);
    // A date: a double or std::optional<double> of seconds since 1970.
    template <class M, class T>
    LWModelFieldTable& dateField(const std::string& name, T M::*member);

private:
    // A field whose member converts through Converter::to and ::from.
    template <class Converter, class M, class T>
    LWModelFieldTable& convertedField(const std::string& name, T M::*member);

    std::vector<LWModelField> fields_;
};

// --- field conversions

namespace lwmodel {

using Fit = LWModelFieldFit;
using Failure = LWModelMappingFailure;

// Sets the reason and answers failed.
inline Fit refuse(Failure& failure, const char* reason) {
    failure.keyPath.clear();
    failure.reason = reason;
    return Fit::failed;
}
// A JSON number as a double; refuses NaN and infinity.
Fit finiteNumber(const nlohmann::json& j, double& v, Failure& failure);

template <class T>
struct Convert;

template <>
struct Convert<std::string> {
    static nlohmann::json to(const std::string& v) { return v; }
    static Fit from(const nlohmann::json& j, std::string& v, Failure&) {
        if (!j.is_string()) return Fit::misfit;
        v = j.get<std::string>();
        return Fit::fits;
    }
};
template <>
struct Convert<bool> {
    static nlohmann::json to(bool v) { return v; }
    static Fit from(const nlohmann::json& j, bool& v, Failure& failure);
};
template <>
struct Convert<int64_t> {
    static nlohmann::json to(int64_t v) { return v; }
    static Fit from(const nlohmann::json& j, int64_t& v, Failure& failure);
};
template <>
struct Convert<double> {
    static nlohmann::json to(double v) { return v; }
    static Fit from(const nlohmann::json& j, double& v, Failure& failure) {
        if (!j.is_number()) return Fit::misfit;
        return finiteNumber(j, v, failure);
    }
};
template <>
struct Convert<NSDecimalNumber> {
    static nlohmann::json to(const NSDecimalNumber& v) { return v.stringValue(); }
    static Fit from(const nlohmann::json& j, NSDecimalNumber& v, Failure& failure);
};
template <>
struct Convert<std::shared_ptr<NSURL>> {
    static nlohmann::json to(const std::shared_ptr<NSURL>& v) {
        return v ? nlohmann::json(v->absoluteString()) : nullptr;
    }
    static Fit from(const nlohmann::json& j, std::shared_ptr<NSURL>& v, Failure& failure);
};
// An optional value through the converter of its value: null when it has none.
template <class Inner, class T>
struct ConvertOptional {
    static nlohmann::json to(const std::optional<T>& v) { return v ? Inner::to(*v) : nlohmann::json(); }
    static Fit from(const nlohmann::json& j, std::optional<T>& v, Failure& failure) {
        if (j.is_null()) {
            v.reset();
            return Fit::fits;
        }
        T value{};
        const Fit fit = Inner::from(j, value, failure);
        if (fit == Fit::fits) v = std::move(value);
        return fit;
    }
};
template <class T>
struct Convert<std::optional<T>> : ConvertOptional<Convert<T>, T> {};
// Dates (seconds since 1970), for dateField.
struct DateConvert {
    static std::string text(double date);
    static nlohmann::json to(double v) { return text(v); }
    static Fit from(const nlohmann::json& j, double& v, Failure& failure);
};
template <class T>
struct DateConverter;
template <>
struct DateConverter<double> : DateConvert {};
template <>
struct DateConverter<std::optional<double>> : ConvertOptional<DateConvert, double> {};

template <class T>
struct IsModelPointer : std::false_type {};
template <class M>
struct IsModelPointer<std::shared_ptr<M>> : std::is_base_of<LWModelProtocol, M> {};

// A collection of values: each element converted on its own, the ones that
// do not fit left out; one that fails fails the collection.
template <class Collection, class T>
struct ConvertElements {
    static nlohmann::json to(const Collection& v) {
        nlohmann::json array = nlohmann::json::array();
        for (const T& element : v) {
            nlohmann::json value = Convert<T>::to(element);
            if (!value.is_null()) array.push_back(std::move(value));
        }
        return array;
    }
    static Fit from(const nlohmann::json& j, Collection& v, Failure& failure) {
        if (!j.is_array()) return Fit::misfit;
        Collection elements;
        size_t index = 0;
        for (const auto& element : j) {
            const size_t at = index++;
            if (element.is_null()) continue;
            T value{};
            const Fit fit = Convert<T>::from(element, value, failure);
            if (fit == Fit::failed) {
                failure.within(std::to_string(at));
                return fit;
            }
            if (fit == Fit::fits) elements.insert(elements.end(), std::move(value));
        }
        v = std::move(elements);
        return Fit::fits;
    }
};
template <class T>
struct Convert<std::vector<T>> : ConvertElements<std::vector<T>, T> {};
template <class T>
requires(!IsModelPointer<T>::value) struct Convert<std::set<T>> : ConvertElements<std::set<T>, T> {
};

template <class M>
requires std::is_base_of_v<LWModelProtocol, M>
struct Convert<std::shared_ptr<M>> {
    static nlohmann::json to(const std::shared_ptr<M>& v) { return v ? v->modelToJSONObject() : nlohmann::json(); }
    static Fit from(const nlohmann::json& j, std::shared_ptr<M>& v, Failure& failure) {
        if (j.is_null()) {
            v.reset();
            return Fit::fits;
        }
        auto child = std::make_shared<M>();
        const Fit fit = child->fillFromDictionary(j, failure);
        if (fit == Fit::fits) v = std::move(child);
        return fit;
    }
};

}  // namespace lwmodel

template <class Converter, class M, class T>
LWModelFieldTable& LWModelFieldTable::convertedField(const std::string& name, T M::*member) {
    add({name, [member](const LWModelProtocol& model) { return Converter::to(static_cast<const M&>(model).*member); },
         [member](LWModelProtocol& model, const nlohmann::json& value, LWModelMappingFailure& failure) {
             return Converter::from(value, static_cast<M&>(model).*member, failure);
         }});
    return *this;
}

template <class M, class T>
LWModelFieldTable& LWModelFieldTable::field(const std::string& name, T M::*member) {
    return convertedField<lwmodel::Convert<T>>(name, member);
}

template <class M, class T>
LWModelFieldTable& LWModelFieldTable::dateField(const std::string& name, T M::*member) {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>,
                  "a date is a double of seconds since 1970, or an optional one");
    return convertedField<lwmodel::DateConverter<T>>(name, member);
}
