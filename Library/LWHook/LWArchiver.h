// A small sequential byte archive for invocations, written by LWArchiver and
// read back by LWUnarchiver: values are written in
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

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Runtime/Runtime.h"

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
