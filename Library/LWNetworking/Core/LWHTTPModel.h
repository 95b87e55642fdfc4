// Models of the request framework: plain classes mapped to and from JSON by
// an explicit field table (name, how to read, how to write) instead of
// run-time property inspection. A subclass's table starts from its base's
// and a field it declares again replaces the base's (the nearest declaration
// wins). Values semantics (equality, hash) compare the mapped fields.
//
// Mapping rules: JSON keys map to fields of the same name; a missing key
// leaves the field as it is; a value of the wrong JSON type is skipped;
// "lwVersion" is never mapped; child models and arrays of child models map
// recursively (elements that are not objects are skipped). Text that is not
// JSON, or JSON that is not an object, is an error, never a default model.
// Writing JSON, a field without a value becomes null unless
// includeMissingAttributesInJSON() answers false.
//
// Models are values: the copy constructor copies every field (child models
// are shared, as a shallow copy). Archives hold every field that has a value,
// under its name, and lwVersion; reading one back sets the fields found.
// validate() walks the fields, names the ones without a value on the console,
// and lets validateValueForKey check (or correct) each value; an exception
// thrown there becomes an error, never a crash.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"

inline const std::string LWHTTPModelErrorDomain = "HTTPModelErrorDomain";

class LWHTTPModel;

// One mapped field of a model class.
struct LWModelField {
    std::string name;
    std::function<nlohmann::json(const LWHTTPModel&)> read;  // null when the field has no value
    std::function<bool(LWHTTPModel&, const nlohmann::json&)> write;  // false when the value does not fit
};

// The field table of a model class, built once per class.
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

    // Field builders for the usual member types.
    template <class M, class T>
    LWModelFieldTable& field(const std::string& name, T M::*member);

private:
    std::vector<LWModelField> fields_;
};

class LWHTTPModel : public NSCoding {
public:
    ~LWHTTPModel() override = default;

    int64_t lwVersion = 0;  // never mapped

    // The class's table; subclasses answer a function-local static built from
    // their base's table.
    virtual const LWModelFieldTable& fieldTable() const;

    // Hooks a model may override.
    virtual bool includeMissingAttributesInJSON() const { return true; }
    virtual bool shouldSetValueFromJson(const nlohmann::json&, const std::string& key) const { return true; }
    virtual std::optional<nlohmann::json> customTransformedValueFromJson(const nlohmann::json&,
                                                                         const std::string& key) const {
        return std::nullopt;
    }
    virtual bool shouldSetValueToJson(const nlohmann::json&, const std::string& key) const { return true; }
    virtual std::optional<nlohmann::json> customTransformedValueToJson(const nlohmann::json&,
                                                                       const std::string& key) const {
        return std::nullopt;
    }
    virtual std::vector<std::string> modelPropertyBlacklist() const { return {"lwVersion"}; }

    // JSON to model. False (with an error when asked) for input that is not a
    // JSON object; fields mapped before a failure stay set.
    bool modelSetWithDictionary(const nlohmann::json& dictionary, NSErrorPtr* error = nullptr);
    bool modelSetWithJSON(const std::string& jsonText, NSErrorPtr* error = nullptr);
    bool modelSetWithJSON(const NSData& jsonBytes, NSErrorPtr* error = nullptr);

    nlohmann::json modelToJSONObject() const;
    std::optional<NSData> modelToJSONData() const;
    std::optional<std::string> modelToJSONString() const;

    bool isEqual(const LWHTTPModel& other) const;
    size_t hash() const;

    // --- archiving
    std::string codingClassName() const override;
    void encodeWithCoder(NSCoder& coder) const override;
    // Sets the fields the coder holds; the others keep their values.
    void modelInitWithCoder(const NSCoder& coder);
    template <class M>
    static std::shared_ptr<M> modelWithCoder(const NSCoder& coder) {
        auto model = std::make_shared<M>();
        model->modelInitWithCoder(coder);
        return model;
    }

    // --- validation
    // validateCrashIfInvalid with the not-set lines written.
    bool validate(NSErrorPtr* error = nullptr) { return validateCrashIfInvalid(error, false); }
    // False when a value is refused (the error from validateValueForKey) or
    // when checking it threw (an HTTPModelErrorDomain error, code 1).
    // crashIfInvalid only silences the lines naming fields without a value.
    bool validateCrashIfInvalid(NSErrorPtr* error, bool crashIfInvalid);
    // One field's check: false (and an error) refuses the value; a changed
    // value is written back to the field.
    virtual bool validateValueForKey(nlohmann::json& value, const std::string& key, NSErrorPtr* error) {
        return true;
    }
    // The error for an exception: its text as description and reason.
    static NSErrorPtr modelErrorWithException(const std::exception& exception);

    // New models of a class from JSON: nullptr (and the error) when it is not
    // a JSON object.
    template <class M>
    static std::shared_ptr<M> modelWithJSON(const std::string& text, NSErrorPtr* error = nullptr) {
        auto model = std::make_shared<M>();
        return model->modelSetWithJSON(text, error) ? model : nullptr;
    }
    template <class M>
    static std::shared_ptr<M> modelWithDictionary(const nlohmann::json& dictionary, NSErrorPtr* error = nullptr) {
        auto model = std::make_shared<M>();
        return model->modelSetWithDictionary(dictionary, error) ? model : nullptr;
    }
    // One model per object element, in order; other elements are skipped.
    template <class M>
    static std::vector<std::shared_ptr<M>> modelArrayWithClass(const nlohmann::json& array) {
        std::vector<std::shared_ptr<M>> models;
        if (!array.is_array()) return models;
        for (const auto& element : array)
            if (auto model = modelWithDictionary<M>(element)) models.push_back(model);
        return models;
    }
    // The same from JSON text; nullopt when it is not a JSON array.
    template <class M>
    static std::optional<std::vector<std::shared_ptr<M>>> modelArrayWithClassJSON(const std::string& text) {
        const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
        return modelArrayWithClass<M>(parsed);
    }
    // One model per object value under the same key; other values are dropped.
    template <class M>
    static std::map<std::string, std::shared_ptr<M>> modelDictionaryWithClass(const nlohmann::json& dictionary) {
        std::map<std::string, std::shared_ptr<M>> models;
        if (!dictionary.is_object()) return models;
        for (const auto& [key, value] : dictionary.items())
            if (auto model = modelWithDictionary<M>(value)) models.emplace(key, model);
        return models;
    }
    // The same from JSON text; nullopt when it is not a JSON object.
    template <class M>
    static std::optional<std::map<std::string, std::shared_ptr<M>>> modelDictionaryWithClassJSON(
        const std::string& text) {
        const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
        return modelDictionaryWithClass<M>(parsed);
    }

private:
    bool isBlacklisted(const std::string& name) const;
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
        if (j.is_boolean()) v = j.get<bool>();
        else if (j.is_number()) v = j.get<double>() != 0;
        else return false;
        return true;
    }
};
template <>
struct Convert<int64_t> {
    static nlohmann::json to(int64_t v) { return v; }
    static bool from(const nlohmann::json& j, int64_t& v) {
        if (j.is_number_integer()) v = j.get<int64_t>();
        else if (j.is_number_float()) v = static_cast<int64_t>(j.get<double>());
        else return false;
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
template <class T>
struct Convert<std::optional<T>> {
    static nlohmann::json to(const std::optional<T>& v) { return v ? Convert<T>::to(*v) : nlohmann::json(); }
    static bool from(const nlohmann::json& j, std::optional<T>& v) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        T value{};
        if (!Convert<T>::from(j, value)) return false;
        v = std::move(value);
        return true;
    }
};
template <class M>
    requires std::is_base_of_v<LWHTTPModel, M>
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
template <class M>
    requires std::is_base_of_v<LWHTTPModel, M>
struct Convert<std::vector<std::shared_ptr<M>>> {
    static nlohmann::json to(const std::vector<std::shared_ptr<M>>& v) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& element : v)
            if (element) array.push_back(element->modelToJSONObject());
        return array;
    }
    static bool from(const nlohmann::json& j, std::vector<std::shared_ptr<M>>& v) {
        if (!j.is_array()) return false;
        v = LWHTTPModel::modelArrayWithClass<M>(j);
        return true;
    }
};

}  // namespace lwmodel

template <class M, class T>
LWModelFieldTable& LWModelFieldTable::field(const std::string& name, T M::*member) {
    add({name,
         [member](const LWHTTPModel& model) {
             return lwmodel::Convert<T>::to(static_cast<const M&>(model).*member);
         },
         [member](LWHTTPModel& model, const nlohmann::json& value) {
             return lwmodel::Convert<T>::from(value, static_cast<M&>(model).*member);
         }});
    return *this;
}
