/*
 * Wraps the C heap so that one shared counter follows the blocks handed out, resized and released.
 * No size is stored with a block: the heap is asked again on release, so blocks must come from and
 * return through these functions.
 */
#include "LWR3/LWR3Malloc.h"

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A relaxed atomic keeps the total exact from any thread without a lock; the
// tree itself is used from one thread.
std::atomic<size_t> usedMemory{0};

// A usable size of 20 counts as 24: 27 with the low three bits cleared.
size_t accountedSize(void* block) {
    const size_t usable = malloc_usable_size(block);
    return (usable + 7) & ~static_cast<size_t>(7);
}

void* counted(void* block, size_t requested) {
    if (!block) LWR3OutOfMemory(requested);
    usedMemory.fetch_add(accountedSize(block), std::memory_order_relaxed);
    return block;
}

}  // namespace

void LWR3OutOfMemory(size_t size) {
    std::fprintf(stderr, "zmalloc: Out of memory trying to allocate %zu bytes\n", size);
    std::fflush(stderr);
    std::abort();
}

void* LWR3Malloc(size_t size) {
    // malloc(0) may answer null, which counted would take for exhaustion.
    return counted(std::malloc(size == 0 ? 1 : size), size);
}

void* LWR3Calloc(size_t count, size_t size) {
    // calloc answers null when the product overflows, which ends in the abort.
    return counted(std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size), count * size);
}

void* LWR3Realloc(void* block, size_t size) {
    if (!block) return LWR3Malloc(size);
    // Measured first, since realloc may release the old block.
    const size_t old = accountedSize(block);
    void* grown = std::realloc(block, size == 0 ? 1 : size);
    if (!grown) LWR3OutOfMemory(size);
    usedMemory.fetch_sub(old, std::memory_order_relaxed);
    usedMemory.fetch_add(accountedSize(grown), std::memory_order_relaxed);
    return grown;
}

void LWR3Free(void* block) {
    if (!block) return;
    usedMemory.fetch_sub(accountedSize(block), std::memory_order_relaxed);
    std::free(block);
}

char* LWR3Strndup(const char* text, size_t length) {
    // Reads at most length bytes, so text needs no terminator; null gives an empty string.
    const size_t n = text ? strnlen(text, length) : 0;
    auto* copy = static_cast<char*>(LWR3Malloc(n + 1));
    if (n) std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

size_t LWR3MallocUsedMemory() {
    return usedMemory.load(std::memory_order_relaxed);
}
