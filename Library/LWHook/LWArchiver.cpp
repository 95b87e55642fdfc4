/*
 * Appends values to one growing byte vector; written bytes are not revisited, so the order of the
 * calls is the order of the records. A record is a tag byte, the type encoding and a payload whose
 * form depends on the type. encodeValueOfObjCType chooses that form and passes objects on to
 * encodeObject.
 */
#include "LWHook/LWArchiver.h"

#include <cstring>

#include "LWHook/LWCoderFormat.h"

using namespace lw_coder_detail;

void LWArchiver::putBytes(const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    data_.insert(data_.end(), p, p + size);
}

void LWArchiver::putString(std::string_view text) {
    // The length goes first as 32 bits in the machine's byte order; no terminator is written.
    const auto length = static_cast<uint32_t>(text.size());
    putBytes(&length, sizeof length);
    putBytes(text.data(), text.size());
}

void LWArchiver::putOptionalString(const char* text) {
    // The presence byte keeps a null pointer apart from an empty string, which is 1 followed by
    // length 0.
    const uint8_t present = text != nullptr;
    putBytes(&present, 1);
    if (text) putString(text);
}

void LWArchiver::putHeader(char tag, std::string_view type) {
    putBytes(&tag, 1);
    putString(type);
}

void LWArchiver::encodeObject(const NSObject* object) {
    putHeader(kObjectTag, "@");
    if (!object) {
        // An empty class name stands for nil, and no encoding follows it.
        putString("");
        return;
    }
    const auto* signature = dynamic_cast<const NSMethodSignature*>(object);
    if (!signature) raiseCoderError("LWArchiver cannot encode an object of class " + object->className());
    putString(signature->className());
    putString(signature->objCTypes());
}

void LWArchiver::encodeValueOfObjCType(const char* type, const void* addr) {
    const char* code = skipQualifiers(type);
    switch (*code) {
        case '@': {
            const NSObject* object;
            std::memcpy(&object, addr, sizeof object);
            encodeObject(object);
            return;
        }
        case '#': {
            const objc::Class* cls;
            std::memcpy(&cls, addr, sizeof cls);
            // The header takes the type without its leading qualifiers, so "r*" is recorded as
            // "*".
            putHeader(kValueTag, code);
            putOptionalString(cls ? cls->name().c_str() : nullptr);
            return;
        }
        case ':':
        case '*': {
            const char* text;
            std::memcpy(&text, addr, sizeof text);
            putHeader(kValueTag, code);
            putOptionalString(text);
            return;
        }
        case '^':
            raiseCoderError(std::string("LWArchiver cannot encode values of type ") + type);
        default: {
            const size_t size = naturalSize(code);
            putHeader(kValueTag, code);
            putString(std::string_view(static_cast<const char*>(addr), size));
        }
    }
}
