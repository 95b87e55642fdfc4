// JSON writing and reading over nlohmann::json values. A nil object or nil
// data, and an object the writer cannot express (see isValidJSONObject),
// raise NSInvalidArgumentException as the platform's do, unless an installed
// guard (Runtime/KVMisuse.h) takes the misuse over: the call then answers
// nil. Text that does not parse is not a misuse: nil and an error.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"

enum NSJSONWritingOptions : unsigned { NSJSONWritingPrettyPrinted = 1u << 0, NSJSONWritingSortedKeys = 1u << 1 };
enum NSJSONReadingOptions : unsigned { NSJSONReadingMutableContainers = 1u << 0, NSJSONReadingFragmentsAllowed = 1u << 2 };

class NSJSONSerialization {
public:
    // True for an array or object whose numbers are all finite and which
    // holds no binary values (the writer's values beside the JSON ones).
    static bool isValidJSONObject(const nlohmann::json& object);
    // The UTF-8 text of the object; nil for a nil or invalid object.
    static std::optional<NSData> dataWithJSONObject(const nlohmann::json* object, unsigned options = 0,
                                                    NSErrorPtr* error = nullptr);
    // The value of the text (depth-bounded, as every reader of outside JSON);
    // a fragment only with NSJSONReadingFragmentsAllowed. Nil data is a misuse.
    static std::optional<nlohmann::json> JSONObjectWithData(const NSData* data, unsigned options = 0,
                                                            NSErrorPtr* error = nullptr);
};
