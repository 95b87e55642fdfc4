// The loader behind the window's GTK stubs (Platform/Window/CMakeLists.txt):
// the first GTK call the window makes opens the engine's libraries, GTK among
// them, and fills every slot.
#include <cstdint>
#include <mutex>

#include "WebKit/KVWebEngineLoader.h"

// Written by KVWebEngineStubs.cmake with the prefix kvWindowToolkit.
extern "C" {
extern void* kvWindowToolkitSlots[];
extern const uint64_t kvWindowToolkitSymbolCount;
extern const char* const kvWindowToolkitSymbolNames[];
void* kvWindowToolkitResolve(uint64_t index);
}

extern "C" void* kvWindowToolkitResolve(uint64_t index) {
    static std::once_flag once;
    std::call_once(once, [] {
        kv::webkit::fillEngineSlots(kvWindowToolkitSlots, kvWindowToolkitSymbolNames, kvWindowToolkitSymbolCount);
    });
    return kvWindowToolkitSlots[index];
}
