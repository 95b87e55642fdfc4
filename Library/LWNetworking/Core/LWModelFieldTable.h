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

// One mapped field of a class.
struct LWModelField {
    std::string name;
    std::function<nlohmann::json(const LWModelProtocol&)> read;          // null when the field has no value
    std::function<bool(LWModelProtocol&, const nlohmann::json&)> write;  // false when the value does not fit
};

// The field table of a class, built once per class.
class LWModelFieldTable {
public:
    LWModelFieldTable() = default;
    explicit LWModelFieldTable(const LWModelFieldTable* base) {
        if (base) fields_ = base->fields_;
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

template <class T>
struct Convert;

template <>
struct Convert<std::string> {
    static nlohmann::json to(const std::string& v) { return v; }
    static bool from(const nlohmann::json& j, std::string& v) {
        if (!j.is_string()) return false;
        v = j.get<std::string>();
        return true;
    }
};
template <>
struct Convert<bool> {
    static nlohmann::json to(bool v) { return v; }
    static bool from(const nlohmann::json& j, bool& v) {
        if (j.is_boolean())
            v = j.get<bool>();
        else if (j.is_number())
            v = j.get<double>() != 0;
        else
            return false;
        return true;
    }
};
template <>
struct Convert<int64_t> {
    static nlohmann::json to(int64_t v) { return v; }
    static bool from(const nlohmann::json& j, int64_t& v) {
        if (j.is_number_integer())
            v = j.get<int64_t>();
        else if (j.is_number_float())
            v = static_cast<int64_t>(j.get<double>());
        else
            return false;
        return true;
    }
};
template <>
struct Convert<double> {
    static nlohmann::json to(double v) { return v; }
    static bool from(const nlohmann::json& j, double& v) {
        if (!j.is_number()) return false;
        v = j.get<double>();
        return true;
    }
};
template <>
struct Convert<NSDecimalNumber> {
    static nlohmann::json to(const NSDecimalNumber& v) { return v.stringValue(); }
    static bool from(const nlohmann::json& j, NSDecimalNumber& v);
};
template <>
struct Convert<std::shared_ptr<NSURL>> {
    static nlohmann::json to(const std::shared_ptr<NSURL>& v) {
        return v ? nlohmann::json(v->absoluteString()) : nullptr;
    }
    static bool from(const nlohmann::json& j, std::shared_ptr<NSURL>& v);
};
// An optional value through the converter of its value: null when it has none.
template <class Inner, class T>
struct ConvertOptional {
    static nlohmann::json to(const std::optional<T>& v) { return v ? Inner::to(*v) : nlohmann::json(); }
    static bool from(const nlohmann::json& j, std::optional<T>& v) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        T value{};
        if (!Inner::from(j, value)) return false;
        v = std::move(value);
        return true;
    }
};
template <class T>
struct Convert<std::optional<T>> : ConvertOptional<Convert<T>, T> {};
// Dates (seconds since 1970), for dateField.
struct DateConvert {
    static std::string text(double date);
    static std::optional<double> date(const nlohmann::json& j);
    static nlohmann::json to(double v) { return text(v); }
    static bool from(const nlohmann::json& j, double& v) {
        auto date = DateConvert::date(j);
        if (date) v = *date;
        return date.has_value();
    }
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
// do not fit left out.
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
    static bool from(const nlohmann::json& j, Collection& v) {
        if (!j.is_array()) return false;
        Collection elements;
        for (const auto& element : j) {
            if (element.is_null()) continue;
            T value{};
            if (Convert<T>::from(element, value)) elements.insert(elements.end(), std::move(value));
        }
        v = std::move(elements);
        return true;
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
    static bool from(const nlohmann::json& j, std::shared_ptr<M>& v) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        if (!j.is_object()) return false;
        auto child = std::make_shared<M>();
        if (!child->modelSetWithDictionary(j)) return false;
        v = std::move(child);
        return true;
    }
};

}  // namespace lwmodel

template <class Converter, class M, class T>
LWModelFieldTable& LWModelFieldTable::convertedField(const std::string& name, T M::*member) {
    add({name,
         [member](const LWModelProtocol& model) { return Converter::to(static_cast<const M&>(model).*member); },
         [member](LWModelProtocol& model, const nlohmann::json& value) {
             return Converter::from(value, static_cast<M&>(model).*member);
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
