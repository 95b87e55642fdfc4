/*
 * Decodes an archive by moving one read position forward through data_, so values must be asked
 * for in the order they were written. Each decode call first checks the stored tag and type, then
 * reads the value, and take() does the bounds check for every read. A mismatch or a short archive
 * goes to raiseCoderError. Decoded C strings and objects are also stored in the unarchiver,
 * because the caller's buffer receives only a raw pointer.
 */
#include "LWHook/LWUnarchiver.h"

#include <cstring>

#include "LWHook/LWCoderFormat.h"
#include "LWHook/LWInvocation.h"

using namespace lw_coder_detail;

LWUnarchiver::LWUnarchiver(std::vector<uint8_t> data) : data_(std::move(data)) {}

const uint8_t* LWUnarchiver::take(size_t size) {
    // position_ never passes data_.size(), so the subtraction cannot wrap, whereas position_ +
    // size could overflow. With 10 bytes and position_ at 8, asking for 4 raises because only 2
    // remain.
    if (data_.size() - position_ < size) raiseCoderError("LWUnarchiver: archive is truncated");
    const uint8_t* p = data_.data() + position_;
    position_ += size;
    return p;
}

std::string LWUnarchiver::takeString() {
    uint32_t length;
    // The length is copied out because it may lie at an unaligned address.
    std::memcpy(&length, take(sizeof length), sizeof length);
    const uint8_t* p = take(length);
    return std::string(reinterpret_cast<const char*>(p), length);
}

const char* LWUnarchiver::takeOptionalString() {
    // A zero byte means a null string, which stays distinct from an empty one.
    if (*take(1) == 0) return nullptr;
    const std::string text = takeString();
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    // Growing strings_ moves the owning pointers but not the characters, so pointers handed out
    // earlier stay valid.
    strings_.push_back(std::move(copy));
    return strings_.back().get();
}

void LWUnarchiver::expectHeader(char tag, std::string_view type) {
    const char found = static_cast<char>(*take(1));
    // Both fields are read before comparing, so the error can name the type that was found.
    const std::string foundType = takeString();
    if (found != tag || foundType != type) {
        raiseCoderError("LWUnarchiver: expected " + std::string(type) + " but the archive holds " + foundType);
    }
}

id LWUnarchiver::decodeObject() {
    expectHeader(kObjectTag, "@");
    const std::string className = takeString();
    if (className.empty()) return nullptr;
    if (className != "NSMethodSignature") raiseCoderError("LWUnarchiver cannot decode an object of class " + className);
    const std::string types = takeString();
    id signature = NSMethodSignature::signatureWithObjCTypes(types.c_str());
    if (!signature) raiseCoderError("LWUnarchiver: malformed method signature " + types);
    objects_.push_back(signature);
    return signature;
}

void LWUnarchiver::decodeValueOfObjCType(const char* type, void* addr, size_t size) {
    const char* code = skipQualifiers(type);
    auto storePointer = [&](const void* pointer) {
        if (size < sizeof pointer) raiseCoderError("LWUnarchiver: buffer too small for a pointer");
        std::memcpy(addr, &pointer, sizeof pointer);
    };
    switch (*code) {
        case '@': {
            id object = decodeObject();
            // Only the raw pointer is written, without a reference; the entry in objects_ keeps
            // the object alive.
            storePointer(object.get());
            return;
        }
        case '#': {
            expectHeader(kValueTag, code);
            const char* name = takeOptionalString();
            objc::Class* cls = name ? objc::lookUpClass(name) : nullptr;
            if (name && !cls) raiseCoderError(std::string("LWUnarchiver: no class named ") + name);
            storePointer(cls);
            return;
        }
        case ':': {
            expectHeader(kValueTag, code);
            const char* name = takeOptionalString();
            storePointer(name ? LWSelectorName(name) : nullptr);
            return;
        }
        case '*': {
            expectHeader(kValueTag, code);
            storePointer(takeOptionalString());
            return;
        }
        case '^':
            raiseCoderError(std::string("LWUnarchiver cannot decode values of type ") + type);
        default: {
            const size_t natural = naturalSize(code);
            expectHeader(kValueTag, code);
            const std::string bytes = takeString();
            // The stored length must match exactly, but the buffer may be larger: a 4-byte value
            // fits an 8-byte buffer and fills its first 4 bytes.
            if (bytes.size() != natural || size < natural) raiseCoderError("LWUnarchiver: value size does not match its type");
            std::memcpy(addr, bytes.data(), natural);
        }
    }
}
