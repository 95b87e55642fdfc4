// The registry of the MIME types the framework can read and write, each with
// its serialization (bytes to a JSON value and back). JSON
// ("application/json") is registered from the start. An object request
// operation made from now on takes exactly the registered types from its
// transport; an answer of any other type fails there (unacceptable content
// type), before anything is mapped.
//
// Registering a type again replaces its serialization; registration is safe
// from any thread.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"

inline const char* const PXMIMETypeJSON = "application/json";

struct PXSerialization {
    // The value the bytes hold; nullopt (and the error) when they hold none.
    std::function<std::optional<nlohmann::json>(const NSData& data, NSErrorPtr* error)> objectFromData;
    // The value's bytes; nullopt (and the error) when it cannot be written.
    std::function<std::optional<NSData>(const nlohmann::json& object, NSErrorPtr* error)> dataFromObject;
};

class PXMIMETypeSerialization {
public:
    // False, and nothing changed, for an empty type or a serialization
    // missing either direction.
    static bool registerSerialization(const std::string& mimeType, PXSerialization serialization);
    static void unregisterSerialization(const std::string& mimeType);
    static std::optional<PXSerialization> serializationForMIMEType(const std::string& mimeType);
    static std::set<std::string> registeredMIMETypes();
};
