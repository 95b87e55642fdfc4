/*
 * Gives models equality, hashing, archiving and validation by walking the table that fieldTable()
 * returns, with each value read as JSON. Archiving stores fields under their names and reads them
 * back through the field's write function. Validation reads a value, lets validateValueForKey
 * change it and writes a change back to the field. Decoding and validation can therefore alter the
 * model, while comparing, hashing and encoding are const.
 */
#include "LWNetworking/Core/LWHTTPModel.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "Foundation/NSLog.h"

bool LWHTTPModel::isEqual(const LWHTTPModel& other) const {
    if (this == &other) return true;
    // Classes without fields can share one empty table, and the loop below would then call any two
    // of them equal. The same table is required because a field's read casts the model to the
    // class that declared the field.
    if (&fieldTable() != &other.fieldTable() || fieldTable().fields().empty()) return false;
    for (const LWModelField& field : fieldTable().fields())
        if (field.read(*this) != field.read(other)) return false;
    return true;
}

size_t LWHTTPModel::hash() const {
    // Agrees with isEqual: without fields an instance equals only itself, so its address serves as
    // the hash.
    if (fieldTable().fields().empty()) return reinterpret_cast<size_t>(this);
    size_t value = 0;
    for (const LWModelField& field : fieldTable().fields()) value ^= std::hash<nlohmann::json>{}(field.read(*this));
    return value;
}

std::string LWHTTPModel::codingClassName() const {
    return typeid(*this).name();
}

std::string LWHTTPModel::className() const {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : typeid(*this).name();
}

void LWHTTPModel::encodeWithCoder(NSCoder& coder) const {
    coder.encodeInteger(lwVersion, "lwVersion");
    for (const LWModelField& field : fieldTable().fields()) {
        nlohmann::json value = field.read(*this);
        // A null is not archived, so on decoding that field keeps whatever the receiving model
        // already held.
        if (!value.is_null()) coder.encodeObject(value, field.name);
    }
}

void LWHTTPModel::modelInitWithCoder(const NSCoder& coder) {
    if (coder.containsValueForKey("lwVersion")) lwVersion = coder.decodeIntegerForKey("lwVersion");
    LWModelMappingFailure ignored;  // a value that does not fit is left out, as from JSON
    for (const LWModelField& field : fieldTable().fields())
        if (coder.containsValueForKey(field.name)) field.write(*this, coder.decodeObjectForKey(field.name), ignored);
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
                      className().c_str());
            // validateValueForKey takes value by reference, so this copy is what reveals a
            // correction.
            const nlohmann::json before = value;
            if (!validateValueForKey(value, field.name, error)) return false;
            LWModelMappingFailure failure;
            // A misfit is an error here too: if a check turns 5 into "5" for an integer field,
            // write stores nothing and the correction would be lost. Corrections already written
            // to earlier fields stay.
            if (value != before && field.write(*this, value, failure) != LWModelFieldFit::fits) {
                NSErrorSet(error, NSError::errorWithDomain(
                                      LWHTTPModelErrorDomain, 1,
                                      {{NSLocalizedDescriptionKey,
                                        "the corrected value of " + field.name + " does not fit the field"}}));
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
