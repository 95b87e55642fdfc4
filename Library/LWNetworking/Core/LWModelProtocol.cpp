/*
 * Moves values between a model and JSON by walking the model's field table. Coming in, text is
 * parsed, and modelSetWithDictionary offers the result to the model's custom hook before
 * fillFields passes each value through the mapping handler to the field's write. Child models
 * re-enter through fillFromDictionary, with a per-thread count bounding the recursion and the
 * failure's key path growing as the calls return. Going out, jsonObjectLeavingOut builds the
 * object that the string and data forms serialise. lw_property2Dic stands apart and keeps a
 * snapshot behind a lock.
 */
#include "LWNetworking/Core/LWModelProtocol.h"

#include <algorithm>

#include "Foundation/KVJSONReading.h"
#include "LWNetworking/Core/LWModelMappingHandler.h"

const LWModelFieldTable& LWModelProtocol::fieldTable() const {
    static const LWModelFieldTable empty;
    return empty;
}

namespace {

bool isLeftOut(const std::string& name, const std::vector<std::string>& leftOut) {
    return std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end();
}

NSErrorPtr mappingError(const std::string& reason) {
    return NSError::errorWithDomain(LWHTTPModelErrorDomain, 1, {{NSLocalizedDescriptionKey, reason}});
}

// How many child models enclose the one being filled on this thread.
thread_local size_t childDepth = 0;

// Ties the count to a scope, so every return and any exception in fillFields lowers it again.
struct ChildLevel {
    ChildLevel() { ++childDepth; }
    ~ChildLevel() { --childDepth; }
    ChildLevel(const ChildLevel&) = delete;
    ChildLevel& operator=(const ChildLevel&) = delete;
};

}  // namespace

LWModelFieldFit LWModelProtocol::fillFromDictionary(const nlohmann::json& dictionary, LWModelMappingFailure& failure) {
    // The custom hook comes before the type check, so a model may accept JSON that is not an
    // object. Its false becomes a misfit, which lets the enclosing model carry on with its other
    // fields.
    if (auto custom = customModelSetWithDictionary(dictionary))
        return *custom ? LWModelFieldFit::fits : LWModelFieldFit::misfit;
    if (!dictionary.is_object()) return LWModelFieldFit::misfit;
    return fillFields(dictionary, failure);
}

LWModelFieldFit LWModelProtocol::fillFields(const nlohmann::json& dictionary, LWModelMappingFailure& failure) {
    // The parser's depth limit does not cover dictionaries built by callers or replacements
    // returned by hooks, so the recursion is bounded here as well. The outermost fill sees a count
    // of 0.
    if (childDepth >= kKVJSONMaxDepth) return lwmodel::refuse(failure, "models nested too deeply");
    const ChildLevel level;
    const LWModelMappingHandler& handler = LWModelMappingHandler::sharedInstance();
    constexpr auto direction = LWModelMappingDirection::fromJSON;
    const std::vector<std::string> blacklist = modelPropertyBlacklist();
    for (const LWModelField& field : fieldTable().fields()) {
        if (isLeftOut(field.name, blacklist)) continue;
        auto found = dictionary.find(field.name);
        // An absent key leaves the field alone, whereas an explicit null goes on to write, which
        // clears an optional or a child model.
        if (found == dictionary.end()) continue;
        if (!handler.shouldSetValue(*this, direction, *found, field.name)) continue;
        // The answer's own value, never a copy of it: copying recurses once
        // per level of nesting.
        const std::optional<nlohmann::json> custom = handler.transformedValue(*this, direction, *found, field.name);
        // A value of another kind is skipped and the field keeps its value.
        if (field.write(*this, custom ? *custom : *found, failure) == LWModelFieldFit::failed) {
            // Each level puts its own key in front: a bad id in the third branch grows from "id"
            // to "2.id" to "branches.2.id". Fields written before the failure keep their new
            // values.
            failure.within(field.name);
            return LWModelFieldFit::failed;
        }
    }
    return LWModelFieldFit::fits;
}

bool LWModelProtocol::modelSetWithDictionary(const nlohmann::json& dictionary, NSErrorPtr* error) {
    if (auto custom = customModelSetWithDictionary(dictionary)) return *custom;
    if (!dictionary.is_object()) {
        NSErrorSet(error, mappingError("JSON is not an object"));
        return false;
    }
    LWModelMappingFailure failure;
    if (fillFields(dictionary, failure) != LWModelFieldFit::failed) return true;
    NSErrorSet(error, mappingError("the value at \"" + failure.keyPath + "\" cannot be mapped: " + failure.reason));
    return false;
}

bool LWModelProtocol::modelSetWithJSON(const std::string& jsonText, NSErrorPtr* error) {
    bool tooDeep = false;
    const nlohmann::json parsed = KVJSONParse(jsonText, kKVJSONMaxDepth, &tooDeep);
    if (parsed.is_discarded()) {
        NSErrorSet(error, mappingError(tooDeep ? "JSON nests too deeply" : "text is not JSON"));
        return false;
    }
    return modelSetWithDictionary(parsed, error);
}

bool LWModelProtocol::modelSetWithJSON(const NSData& jsonBytes, NSErrorPtr* error) {
    return modelSetWithJSON(std::string(jsonBytes.begin(), jsonBytes.end()), error);
}

nlohmann::json LWModelProtocol::jsonObjectLeavingOut(const std::vector<std::string>& leftOut) const {
    nlohmann::json object = nlohmann::json::object();
    const bool includeMissing = includeMissingAttributesInJSON();
    const LWModelMappingHandler& handler = LWModelMappingHandler::sharedInstance();
    constexpr auto direction = LWModelMappingDirection::toJSON;
    for (const LWModelField& field : fieldTable().fields()) {
        if (isLeftOut(field.name, leftOut)) continue;
        nlohmann::json value = field.read(*this);
        if (!handler.shouldSetValue(*this, direction, value, field.name)) continue;
        if (auto custom = handler.transformedValue(*this, direction, value, field.name)) value = std::move(*custom);
        // Tested after the hook, so a replacement of null is dropped as well unless missing values
        // are wanted.
        if (value.is_null() && !includeMissing) continue;
        object[field.name] = std::move(value);
    }
    return object;
}

nlohmann::json LWModelProtocol::modelToJSONObject() const {
    if (auto custom = customModelToJSONObject()) return std::move(*custom);
    return jsonObjectLeavingOut(modelPropertyBlacklist());
}

nlohmann::json LWModelProtocol::modelToJSONObject(const std::vector<std::string>& leftOut) const {
    if (auto custom = customModelToJSONObject(leftOut)) return std::move(*custom);
    // The caller's list takes the place of modelPropertyBlacklist() rather than adding to it. It
    // covers this level only, since child models are written by the overload without arguments.
    return jsonObjectLeavingOut(leftOut);
}

std::optional<NSData> LWModelProtocol::modelToJSONData() const {
    auto text = modelToJSONString();
    if (!text) return std::nullopt;
    return NSData(text->begin(), text->end());
}

std::optional<std::string> LWModelProtocol::modelToJSONString() const {
    const nlohmann::json object = modelToJSONObject();
    // A custom hook may return a bare value such as a number, which gives no text here.
    if (!object.is_object() && !object.is_array()) return std::nullopt;
    return object.dump();
}

nlohmann::json LWModelProtocol::lw_property2Dic() const {
    std::lock_guard lock(snapshotMutex_);
    // The first call fills the snapshot and later calls copy it while it is set, even if fields
    // have changed since. The lock covers both the filling and the copy.
    if (!snapshot_) {
        nlohmann::json values = nlohmann::json::object();
        for (const LWModelField& field : fieldTable().fields()) {
            // Inherited fields are skipped, but a base field that the class declares again counts
            // as its own.
            if (!field.declaredHere) continue;
            nlohmann::json value = field.read(*this);
            if (!value.is_null()) values[field.name] = std::move(value);
        }
        snapshot_ = std::move(values);
    }
    return *snapshot_;
}
