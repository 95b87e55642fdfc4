#include "LWNetworking/Core/LWHTTPModel.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "Foundation/NSLog.h"

void LWModelFieldTable::add(LWModelField field) {
    for (LWModelField& existing : fields_) {
        if (existing.name == field.name) {
            existing = std::move(field);
            return;
        }
    }
    fields_.push_back(std::move(field));
}

const LWModelField* LWModelFieldTable::find(const std::string& name) const {
    for (const LWModelField& field : fields_)
        if (field.name == name) return &field;
    return nullptr;
}

const LWModelFieldTable& LWHTTPModel::fieldTable() const {
    static const LWModelFieldTable empty;
    return empty;
}

bool LWHTTPModel::isBlacklisted(const std::string& name) const {
    const auto list = modelPropertyBlacklist();
    return name == "lwVersion" || std::find(list.begin(), list.end(), name) != list.end();
}

namespace {

NSErrorPtr mappingError(const std::string& reason) {
    return NSError::errorWithDomain(LWHTTPModelErrorDomain, 1, {{NSLocalizedDescriptionKey, reason}});
}

}  // namespace

bool LWHTTPModel::modelSetWithDictionary(const nlohmann::json& dictionary, NSErrorPtr* error) {
    if (!dictionary.is_object()) {
        NSErrorSet(error, mappingError("JSON is not an object"));
        return false;
    }
    for (const LWModelField& field : fieldTable().fields()) {
        if (isBlacklisted(field.name)) continue;
        auto found = dictionary.find(field.name);
        if (found == dictionary.end()) continue;
        if (!shouldSetValueFromJson(*found, field.name)) continue;
        const nlohmann::json value = customTransformedValueFromJson(*found, field.name).value_or(*found);
        field.write(*this, value);  // a value of another type is skipped, the field keeps its value
    }
    return true;
}

bool LWHTTPModel::modelSetWithJSON(const std::string& jsonText, NSErrorPtr* error) {
    const nlohmann::json parsed = nlohmann::json::parse(jsonText, nullptr, false);
    if (parsed.is_discarded()) {
        NSErrorSet(error, mappingError("text is not JSON"));
        return false;
    }
    return modelSetWithDictionary(parsed, error);
}

bool LWHTTPModel::modelSetWithJSON(const NSData& jsonBytes, NSErrorPtr* error) {
    return modelSetWithJSON(std::string(jsonBytes.begin(), jsonBytes.end()), error);
}

nlohmann::json LWHTTPModel::modelToJSONObject() const {
    nlohmann::json object = nlohmann::json::object();
    const bool includeMissing = includeMissingAttributesInJSON();
    for (const LWModelField& field : fieldTable().fields()) {
        if (isBlacklisted(field.name)) continue;
        nlohmann::json value = field.read(*this);
        if (!shouldSetValueToJson(value, field.name)) continue;
        if (auto custom = customTransformedValueToJson(value, field.name)) value = std::move(*custom);
        if (value.is_null() && !includeMissing) continue;
        object[field.name] = std::move(value);
    }
    return object;
}

std::optional<NSData> LWHTTPModel::modelToJSONData() const {
    const std::string text = modelToJSONObject().dump();
    return NSData(text.begin(), text.end());
}

std::optional<std::string> LWHTTPModel::modelToJSONString() const {
    std::string text = modelToJSONObject().dump();
    if (text.empty()) return std::nullopt;
    return text;
}

bool LWHTTPModel::isEqual(const LWHTTPModel& other) const {
    if (this == &other) return true;
    if (&fieldTable() != &other.fieldTable()) return false;
    for (const LWModelField& field : fieldTable().fields())
        if (field.read(*this) != field.read(other)) return false;
    return true;
}

size_t LWHTTPModel::hash() const {
    size_t value = 0;
    for (const LWModelField& field : fieldTable().fields()) value ^= std::hash<nlohmann::json>{}(field.read(*this));
    return value;
}

std::string LWHTTPModel::codingClassName() const { return typeid(*this).name(); }

void LWHTTPModel::encodeWithCoder(NSCoder& coder) const {
    coder.encodeInteger(lwVersion, "lwVersion");
    for (const LWModelField& field : fieldTable().fields()) {
        nlohmann::json value = field.read(*this);
        if (!value.is_null()) coder.encodeObject(value, field.name);
    }
}

void LWHTTPModel::modelInitWithCoder(const NSCoder& coder) {
    if (coder.containsValueForKey("lwVersion")) lwVersion = coder.decodeIntegerForKey("lwVersion");
    for (const LWModelField& field : fieldTable().fields())
        if (coder.containsValueForKey(field.name)) field.write(*this, coder.decodeObjectForKey(field.name));
}

NSErrorPtr LWHTTPModel::modelErrorWithException(const std::exception& exception) {
    return NSError::errorWithDomain(LWHTTPModelErrorDomain, 1,
                                    {{NSLocalizedDescriptionKey, std::string(exception.what())},
                                     {NSLocalizedFailureReasonErrorKey, std::string(exception.what())},
                                     {"HTTPModelThrownException", std::string(exception.what())}});
}

bool LWHTTPModel::validateCrashIfInvalid(NSErrorPtr* error, bool crashIfInvalid) {
    for (const LWModelField& field : fieldTable().fields()) {
        try {
            nlohmann::json value = field.read(*this);
            if (value.is_null() && !crashIfInvalid)
                NSLog("property key: %s is not set, please check your model: %s", field.name.c_str(),
                      codingClassName().c_str());
            const nlohmann::json before = value;
            if (!validateValueForKey(value, field.name, error)) return false;
            if (value != before && !field.write(*this, value)) {
                NSErrorSet(error, NSError::errorWithDomain(LWHTTPModelErrorDomain, 1,
                                                           {{NSLocalizedDescriptionKey,
                                                             "the corrected value of " + field.name +
                                                                 " does not fit the field"}}));
                return false;
            }
        } catch (const std::exception& exception) {
            NSLog("*** Caught exception setting key \"%s\" : %s", field.name.c_str(), exception.what());
            NSErrorSet(error, modelErrorWithException(exception));
            return false;
        }
    }
    return true;
}
