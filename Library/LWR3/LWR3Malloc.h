// The path tree's accounting allocator.
//
// Every block the tree allocates or releases is counted in one process-wide
// running total, at its usable size raised to the next multiple of 8. An
// allocation that fails is fatal: LWR3OutOfMemory reports the size and aborts.
#pragma once

#include <cstddef>

void* LWR3Malloc(size_t size);
void* LWR3Calloc(size_t count, size_t size);
void* LWR3Realloc(void* block, size_t size);
void LWR3Free(void* block);
// A NUL-terminated copy of at most `length` bytes of text (fewer when a NUL
// comes first).
char* LWR3Strndup(const char* text, size_t length);

// Writes "zmalloc: Out of memory trying to allocate <size> bytes" to standard
// error and aborts.
[[noreturn]] void LWR3OutOfMemory(size_t size);

// The running total of the tree's allocations, in bytes.
size_t LWR3MallocUsedMemory();
