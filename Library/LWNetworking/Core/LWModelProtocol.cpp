#include "LWNetworking/Core/LWModelProtocol.h"

#include <algorithm>

const LWModelFieldTable& LWModelProtocol::fieldTable() const {
    static const LWModelFieldTable empty;
    return empty;
}

bool LWModelProtocol::isBlacklisted(const std::string& name) const {
    const auto list = modelPropertyBlacklist();
    return name == "lwVersion" || std::find(list.begin(), list.end(), name) != list.end();
}

namespace {

NSErrorPtr mappingError(const std::string& reason) {
    return NSError::errorWithDomain(LWHTTPModelErrorDomain, 1, {{NSLocalizedDescriptionKey, reason}});
}

}  // namespace

bool LWModelProtocol::modelSetWithDictionary(const nlohmann::json& dictionary, NSErrorPtr* error) {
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

bool LWModelProtocol::modelSetWithJSON(const std::string& jsonText, NSErrorPtr* error) {
    const nlohmann::json parsed = nlohmann::json::parse(jsonText, nullptr, false);
    if (parsed.is_discarded()) {
        NSErrorSet(error, mappingError("text is not JSON"));
        return false;
    }
    return modelSetWithDictionary(parsed, error);
}

bool LWModelProtocol::modelSetWithJSON(const NSData& jsonBytes, NSErrorPtr* error) {
    return modelSetWithJSON(std::string(jsonBytes.begin(), jsonBytes.end()), error);
}

nlohmann::json LWModelProtocol::modelToJSONObject() const {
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

std::optional<NSData> LWModelProtocol::modelToJSONData() const {
    const std::string text = modelToJSONObject().dump();
    return NSData(text.begin(), text.end());
}

std::optional<std::string> LWModelProtocol::modelToJSONString() const {
    std::string text = modelToJSONObject().dump();
    if (text.empty()) return std::nullopt;
    return text;
}
