/*
 * Reads and swaps the formatter under one mutex; a caller's copy outlives a later replacement.
 */
#include "Logging/KVLogger.h"

#include <utility>

std::shared_ptr<KVLogFormatter> KVLogger::formatter() const {
    std::lock_guard lock(formatterMutex_);
    return formatter_;
}

void KVLogger::setFormatter(std::shared_ptr<KVLogFormatter> formatter) {
    std::lock_guard lock(formatterMutex_);
    formatter_ = std::move(formatter);
}
