// What a class adopts to be mapped to and from JSON through its field table
// (LWModelFieldTable.h): models (LWHTTPModel) and request descriptions
// (LWBaseRequest), whose declared fields can then be written as parameters
// or filled from a dictionary.
//
// Mapping rules: JSON keys map to fields of the same name; a missing key
// leaves the field as it is; a value of another kind than the field's is
// skipped; the names of modelPropertyBlacklist (LWHTTPModel's: "lwVersion")
// are never mapped, unless a left-out list given in its place omits them. Each value passes the shared
// LWModelMappingHandler, which asks the model's per-value hooks. Text that is not JSON, or JSON that is not an object,
// is an error, never a default. Writing JSON, a field without a value becomes null unless
// includeMissingAttributesInJSON() answers false.
//
// Outside input: JSON text is read by the bounded reader
// (Foundation/KVJSONReading.h), so text nesting deeper than it allows is an
// error before any deep value exists; values are handed to fields by
// reference, never copied; and child models may nest at most
// kKVJSONMaxDepth deep, so a dictionary built in the process cannot recurse
// through a model that contains itself without bound. A number a field
// cannot hold (LWModelFieldTable.h) fails the mapping with an
// HTTPModelErrorDomain error naming its key path; fields mapped before it
// stay set.
//
// A class may take over a whole conversion: customModelSetWithDictionary
// fills the model alone (its answer is the result) and
// customModelToJSONObject writes the model's whole JSON form, also where the
// model is a child of another.
#pragma once

#include <mutex>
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
    LWModelProtocol() = default;
    LWModelProtocol(const LWModelProtocol&) {}  // a copy takes its own snapshot (lw_property2Dic)
    LWModelProtocol& operator=(const LWModelProtocol&) { return *this; }
    virtual ~LWModelProtocol() = default;

    // The class's table; subclasses answer a function-local static built from
    // their base's table. Empty here.
    virtual const LWModelFieldTable& fieldTable() const;

    // --- hooks a class may override
    // The whole conversion to JSON, in place of the field table's; nullopt
    // (the default) keeps it. The second form is asked by
    // modelToJSONObject(leftOut) with the names to leave out.
    virtual std::optional<nlohmann::json> customModelToJSONObject() const { return std::nullopt; }
    virtual std::optional<nlohmann::json> customModelToJSONObject(const std::vector<std::string>& leftOut) const {
        return std::nullopt;
    }
    // The whole filling from a dictionary (any JSON value), in place of the
    // field table's: the answer is the result. nullopt (the default) keeps it.
    virtual std::optional<bool> customModelSetWithDictionary(const nlohmann::json& dictionary) { return std::nullopt; }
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
    // a JSON object and for a value a field cannot hold; fields mapped before
    // a failure stay set. A customModelSetWithDictionary answer is returned
    // as it is, without an error.
    bool modelSetWithDictionary(const nlohmann::json& dictionary, NSErrorPtr* error = nullptr);
    bool modelSetWithJSON(const std::string& jsonText, NSErrorPtr* error = nullptr);
    bool modelSetWithJSON(const NSData& jsonBytes, NSErrorPtr* error = nullptr);

    // Fields to JSON: an object of every field not left out, or the class's
    // customModelToJSONObject answer. The second form leaves out the given
    // names instead of modelPropertyBlacklist.
    nlohmann::json modelToJSONObject() const;
    nlohmann::json modelToJSONObject(const std::vector<std::string>& leftOut) const;
    // The bytes and text of modelToJSONObject when it is an object or an
    // array (what a JSON document holds), else nullopt.
    std::optional<NSData> modelToJSONData() const;
    std::optional<std::string> modelToJSONString() const;

    // The values the class's own fields (not its base's) held on the first
    // call, nulls left out; later calls answer that same snapshot.
    nlohmann::json lw_property2Dic() const;

    // The mapping step a parent's field runs for a child model: fills the
    // fields from dictionary; misfit for a non-object (or a custom filling
    // that answers false), failed (with the failure) for a value a field
    // cannot hold or children nested too deep.
    LWModelFieldFit fillFromDictionary(const nlohmann::json& dictionary, LWModelMappingFailure& failure);

private:
    LWModelFieldFit fillFields(const nlohmann::json& dictionary, LWModelMappingFailure& failure);
    nlohmann::json jsonObjectLeavingOut(const std::vector<std::string>& leftOut) const;

    mutable std::mutex snapshotMutex_;
    mutable std::optional<nlohmann::json> snapshot_;
};
