// Reads back an archive that LWArchiver wrote (see there for what it holds),
// value by value, in the order and with the types they were written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Runtime.h"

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
