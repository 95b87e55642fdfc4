// What a class adopts to be mapped to and from JSON through its field table
// (LWModelFieldTable.h): models (LWHTTPModel) and request descriptions
// (LWBaseRequest), whose declared fields can then be written as parameters
// or filled from a dictionary.
//
// Mapping rules: JSON keys map to fields of the same name; a missing key
// leaves the field as it is; a value that does not fit the field is skipped;
// "lwVersion" and the names of modelPropertyBlacklist are never mapped. Text
// that is not JSON, or JSON that is not an object, is an error, never a
// default. Writing JSON, a field without a value becomes null unless
// includeMissingAttributesInJSON() answers false.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "LWNetworking/Core/LWModelFieldTable.h"

inline const std::string LWHTTPModelErrorDomain = "HTTPModelErrorDomain";

class LWModelProtocol {
public:
    virtual ~LWModelProtocol() = default;

    // The class's table; subclasses answer a function-local static built from
    // their base's table. Empty here.
    virtual const LWModelFieldTable& fieldTable() const;

    // Hooks a class may override.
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
    // Field names never mapped, whatever the table declares.
    virtual std::vector<std::string> modelPropertyBlacklist() const { return {}; }

    // JSON to fields. False (with an error when asked) for input that is not
    // a JSON object; fields mapped before a failure stay set.
    bool modelSetWithDictionary(const nlohmann::json& dictionary, NSErrorPtr* error = nullptr);
    bool modelSetWithJSON(const std::string& jsonText, NSErrorPtr* error = nullptr);
    bool modelSetWithJSON(const NSData& jsonBytes, NSErrorPtr* error = nullptr);

    // Fields to JSON: an object of every field not left out.
    nlohmann::json modelToJSONObject() const;
    std::optional<NSData> modelToJSONData() const;
    std::optional<std::string> modelToJSONString() const;

protected:
    bool isBlacklisted(const std::string& name) const;
};
