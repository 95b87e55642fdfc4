// Internal to the platform layer: POSIX file writing shared by its sources
// (the file manager, the keychain file).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace kv::io {

// Writes every byte to fd, retrying after interruptions; false on an error
// (errno tells which).
inline bool writeAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace kv::io
