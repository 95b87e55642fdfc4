/*
 * Passes each per-value question of a mapping run on to the model being mapped, with the direction
 * choosing between its to-JSON and from-JSON hooks.
 */
#include "LWNetworking/Core/LWModelMappingHandler.h"

#include "LWNetworking/Core/LWModelProtocol.h"

const LWModelMappingHandler& LWModelMappingHandler::sharedInstance() {
    static const LWModelMappingHandler handler;
    return handler;
}

bool LWModelMappingHandler::shouldSetValue(const LWModelProtocol& model, LWModelMappingDirection direction,
                                           const nlohmann::json& value, const std::string& keyPath) const {
    // Whatever is not toJSON goes to the from-JSON hook, so a new direction would need its own
    // branch here and in transformedValue.
    return direction == LWModelMappingDirection::toJSON ? model.shouldSetValueToJson(value, keyPath)
                                                        : model.shouldSetValueFromJson(value, keyPath);
}

std::optional<nlohmann::json> LWModelMappingHandler::transformedValue(const LWModelProtocol& model,
                                                                      LWModelMappingDirection direction,
                                                                      const nlohmann::json& value,
                                                                      const std::string& keyPath) const {
    // nullopt and a JSON null differ: the first keeps the original value, the second replaces it
    // with null.
    return direction == LWModelMappingDirection::toJSON ? model.customTransformedValueToJson(value, keyPath)
                                                        : model.customTransformedValueFromJson(value, keyPath);
}
