/*
 * Keeps a process-wide table from MIME type to a pair of functions that turn body data into JSON
 * values and back. The table starts with JSON, and callers may add, replace or remove entries at
 * run time. Every access takes the registry's one mutex, and lookups hand out copies, so
 * conversions run outside the lock.
 */
#include "LWNetworking/Network/PXMIMETypeSerialization.h"

#include <map>
#include <mutex>

#include "Foundation/KVJSONReading.h"
#include "LWNetworking/Network/LWHTTPSessionManager.h"

namespace {

PXSerialization jsonSerialization() {
    return {[](const NSData& data, NSErrorPtr* error) -> std::optional<nlohmann::json> {
                bool tooDeep = false;
                nlohmann::json value = KVJSONParse(data, kKVJSONMaxDepth, &tooDeep);
                // A discarded value marks a failed parse. A JSON null is not discarded, so it
                // counts as a successful answer.
                if (!value.is_discarded()) return value;
                NSErrorSet(error,
                           NSError::errorWithDomain(LWNetworkingErrorDomain, LWNetworkingErrorUnacceptableContentType,
                                                    {{NSLocalizedDescriptionKey, tooDeep ? "the answer nests too deeply"
                                                                                         : "the answer is not JSON"}}));
                return std::nullopt;
            },
            [](const nlohmann::json& object, NSErrorPtr*) -> std::optional<NSData> {
                const std::string text = object.dump();
                return NSData(text.begin(), text.end());
            }};
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, PXSerialization> serializations{{PXMIMETypeJSON, jsonSerialization()}};
};

Registry& registry() {
    // Never deleted, so an operation still running during exit does not find a destroyed mutex or
    // map.
    static auto* shared = new Registry();  // used by operations until the process ends
    return *shared;
}

}  // namespace

// Both directions are required. An existing entry for the type is replaced, the built-in JSON one
// included.
bool PXMIMETypeSerialization::registerSerialization(const std::string& mimeType, PXSerialization serialization) {
    if (mimeType.empty() || !serialization.objectFromData || !serialization.dataFromObject) return false;
    std::lock_guard lock(registry().mutex);
    registry().serializations[mimeType] = std::move(serialization);
    return true;
}

void PXMIMETypeSerialization::unregisterSerialization(const std::string& mimeType) {
    std::lock_guard lock(registry().mutex);
    registry().serializations.erase(mimeType);
}

std::optional<PXSerialization> PXMIMETypeSerialization::serializationForMIMEType(const std::string& mimeType) {
    std::lock_guard lock(registry().mutex);
    // Matches the whole string exactly: a type registered as "text/a" is not found as "Text/A" or
    // "text/a; charset=utf-8".
    auto found = registry().serializations.find(mimeType);
    if (found == registry().serializations.end()) return std::nullopt;
    return found->second;
}

std::set<std::string> PXMIMETypeSerialization::registeredMIMETypes() {
    std::lock_guard lock(registry().mutex);
    std::set<std::string> types;
    // The map is walked in ascending order, so the end of the set is always the right hint and
    // each insertion is cheap.
    for (const auto& [type, serialization] : registry().serializations) types.insert(types.end(), type);
    return types;
}
