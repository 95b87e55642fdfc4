#include "WebKit/KVWebEngineLoader.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// Written by KVWebEngineStubs.cmake: one slot per engine function the library
// calls, its name, and their count.
extern "C" {
extern void* kvWebEngineSlots[];
extern const uint64_t kvWebEngineSymbolCount;
extern const char* const kvWebEngineSymbolNames[];
void* kvWebEngineResolve(uint64_t index);
}

namespace {

[[noreturn]] void fail(const char* what, const char* detail) {
    std::fprintf(stderr, "web engine: %s: %s\n", what, detail ? detail : "(no reason given)");
    std::abort();
}

}  // namespace

// Called by a stub whose slot still points to the loader: loads the engine
// once, fills every slot, and answers the function the stub stands for.
extern "C" void* kvWebEngineResolve(uint64_t index) {
    static std::once_flag once;
    std::call_once(once, [] {
        kv::webkit::fillEngineSlots(kvWebEngineSlots, kvWebEngineSymbolNames, kvWebEngineSymbolCount);
    });
    return kvWebEngineSlots[index];
}

namespace kv::webkit {

void* engineHandle() {
    // Global, as a link would have made them: modules the engine loads later
    // find its symbols. Opened once; later calls answer the same handle.
    static void* const engine = [] {
        void* handle = dlopen(KV_WEB_ENGINE_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
        if (!handle) fail("cannot load " KV_WEB_ENGINE_LIBRARY, dlerror());
        return handle;
    }();
    return engine;
}

void fillEngineSlots(void** slots, const char* const* names, uint64_t count) {
    void* engine = engineHandle();
    for (uint64_t i = 0; i < count; ++i) {
        void* function = dlsym(engine, names[i]);
        if (!function) fail("missing function", names[i]);
        slots[i] = function;
    }
}

bool engineLinked() {
#ifdef KV_WEB_ENGINE_LINKED
    return true;
#else
    return false;
#endif
}

bool engineLoaded() {
    // Asked of the loader, so that a library linking the engine again (and
    // mapping it at launch) shows too.
    void* engine = dlopen(KV_WEB_ENGINE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (engine) dlclose(engine);
    return engine != nullptr;
}

}  // namespace kv::webkit
