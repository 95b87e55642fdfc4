// The per-value calls of every mapping run between a model and a JSON
// dictionary (LWModelProtocol): the veto asked before a value is stored and
// the replacement asked for in its place. The run's direction says which of
// the model's hooks answers: shouldSetValueFromJson and
// customTransformedValueFromJson while JSON fills the model,
// shouldSetValueToJson and customTransformedValueToJson while the model
// writes JSON. A model's replacement is what gets stored (converted by the
// field, from JSON; as it is, to JSON); no replacement keeps the field's own
// conversion (LWModelFieldTable.h).
//
// One process-wide instance; it holds no state, so any thread may use it.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class LWModelProtocol;

enum class LWModelMappingDirection {
    fromJSON,  // a dictionary fills the model
    toJSON,    // the model writes a dictionary
};

class LWModelMappingHandler {
public:
    static const LWModelMappingHandler& sharedInstance();

    // Whether value goes to keyPath (the model's answer; every value when
    // the model has no opinion).
    bool shouldSetValue(const LWModelProtocol& model, LWModelMappingDirection direction, const nlohmann::json& value,
                        const std::string& keyPath) const;
    // The model's replacement for value at keyPath, or nullopt to keep it.
    std::optional<nlohmann::json> transformedValue(const LWModelProtocol& model, LWModelMappingDirection direction,
                                                   const nlohmann::json& value, const std::string& keyPath) const;

private:
    LWModelMappingHandler() = default;
};
