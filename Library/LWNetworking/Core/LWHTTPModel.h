// Models of the request framework: plain classes mapped to and from JSON by
// an explicit field table (LWModelProtocol, LWModelFieldTable) instead of
// run-time property inspection. Value semantics (equality, hash) compare the
// mapped fields; a class without fields has its identity as value (each
// instance equal only to itself).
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
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/KVJSONReading.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "LWNetworking/Core/LWModelProtocol.h"

class LWHTTPModel : public NSCoding, public LWModelProtocol {
public:
    ~LWHTTPModel() override = default;

    int64_t lwVersion = 0;  // never mapped

    std::vector<std::string> modelPropertyBlacklist() const override { return {"lwVersion"}; }

    bool isEqual(const LWHTTPModel& other) const;
    size_t hash() const;

    // --- archiving
    std::string codingClassName() const override;
    // The class's name as written in the source ("lwtest::Shop").
    std::string className() const;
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
    virtual bool validateValueForKey(nlohmann::json& value, const std::string& key, NSErrorPtr* error) { return true; }
    // The error for an exception: its text as description and reason.
    static NSErrorPtr modelErrorWithException(const std::exception& exception);

    // New models of a class from JSON: nullptr (and the error) when it is not
    // a JSON object or holds a value a field cannot hold.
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
    // One model per object element, in order; other elements, and objects
    // that do not map, are skipped. nullopt when it is not an array.
    template <class M>
    static std::optional<std::vector<std::shared_ptr<M>>> modelArrayWithClass(const nlohmann::json& array) {
        if (!array.is_array()) return std::nullopt;
        std::vector<std::shared_ptr<M>> models;
        for (const auto& element : array)
            if (auto model = modelWithDictionary<M>(element)) models.push_back(model);
        return models;
    }
    // The same from JSON text; nullopt when it is not a JSON array.
    template <class M>
    static std::optional<std::vector<std::shared_ptr<M>>> modelArrayWithClassJSON(const std::string& text) {
        return modelArrayWithClass<M>(KVJSONParse(text));
    }
    // One model per object value under the same key; other values are
    // dropped. nullopt when it is not an object.
    template <class M>
    static std::optional<std::map<std::string, std::shared_ptr<M>>> modelDictionaryWithClass(
        const nlohmann::json& dictionary) {
        if (!dictionary.is_object()) return std::nullopt;
        std::map<std::string, std::shared_ptr<M>> models;
        for (const auto& [key, value] : dictionary.items())
            if (auto model = modelWithDictionary<M>(value)) models.emplace(key, model);
        return models;
    }
    // The same from JSON text; nullopt when it is not a JSON object.
    template <class M>
    static std::optional<std::map<std::string, std::shared_ptr<M>>> modelDictionaryWithClassJSON(
        const std::string& text) {
        return modelDictionaryWithClass<M>(KVJSONParse(text));
    }
};
