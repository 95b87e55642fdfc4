// A small sequential byte archive for invocations: values are written in
// order, each with its type encoding, and must be read back in the same order
// with the same types.
//
// What it can hold, by type encoding (qualifiers ignored):
// - @ objects: nil, or an NSMethodSignature (kept as its encoding); any other
//   object raises NSInvalidArgumentException;
// - # classes, by name (read back through the runtime's class registry);
// - : selectors and * C strings, by their text (or null);
// - numbers, B, arrays and structures, as their bytes in natural size.
// Pointers (^) and unknown types raise NSInvalidArgumentException, as does a
// truncated archive or a read with another type than was written.
#pragma once

#include "Runtime/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LWArchiver {
public:
    void encodeObject(const NSObject* object);
    // Reads the value of that type at addr (a C string: addr holds the char*).
    void encodeValueOfObjCType(const char* type, const void* addr);

    const std::vector<uint8_t>& archivedData() const { return data_; }

private:
    void putBytes(const void* bytes, size_t size);
    void putString(std::string_view text);
    void putOptionalString(const char* text);
    void putHeader(char tag, std::string_view type);

    std::vector<uint8_t> data_;
};

class LWUnarchiver {
public:
    explicit LWUnarchiver(std::vector<uint8_t> data);

    // The decoded object (nullptr for nil). The unarchiver keeps it alive too.
    id decodeObject();
    // Writes the value into addr, which holds size bytes. C strings decoded
    // here live as long as the unarchiver: keep a copy to outlive it.
    void decodeValueOfObjCType(const char* type, void* addr, size_t size);

    bool isAtEnd() const { return position_ == data_.size(); }

private:
    const uint8_t* take(size_t size);
    std::string takeString();
    const char* takeOptionalString();
    void expectHeader(char tag, std::string_view type);

    std::vector<uint8_t> data_;
    size_t position_ = 0;
    std::vector<std::unique_ptr<char[]>> strings_;
    std::vector<id> objects_;
};
