// What LWArchiver and LWUnarchiver share: the record tags and type-encoding
// helpers of the archive. Used inside this library only.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "Runtime/NSMethodSignature.h"
#include "Runtime/Runtime.h"

namespace lw_coder_detail {

inline constexpr char kValueTag = 'V';
inline constexpr char kObjectTag = 'O';

[[noreturn]] inline void raiseCoderError(const std::string& reason) {
    throw objc::NSException(objc::NSInvalidArgumentException, reason);
}

inline const char* skipQualifiers(const char* type) {
    while (*type && std::strchr("rnNoORV", *type)) ++type;
    return type;
}

inline size_t naturalSize(const char* type) {
    size_t size = 0;
    if (!NSGetSizeAndAlignment(type, &size, nullptr)) raiseCoderError(std::string("LWCoder: malformed type encoding ") + type);
    return size;
}

}  // namespace lw_coder_detail
