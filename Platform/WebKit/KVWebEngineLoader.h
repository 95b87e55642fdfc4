// The web engine's libraries are not linked into the programs: the WebKit
// library calls the engine through stubs (KVWebEngineStubs.cmake) that load
// it on the first call, which the first web view makes. A launch that shows
// no web page never maps the engine and its hundred-odd libraries.
#pragma once

#include <cstdint>

namespace kv::webkit {

// Whether this build links the engine, mapping it at launch: sanitized builds
// do (see Platform/WebKit/CMakeLists.txt); the others load it with the first
// web view.
bool engineLinked();

// Whether the engine's libraries are mapped into the process (by the stubs,
// or by anything else that links them).
bool engineLoaded();

// The engine's library, opened on the first call (its dependencies, GTK among
// them, come with it); a failure to open it ends the process with the reason.
void* engineHandle();

// Fills count slots with the engine's functions of those names: what a set of
// stubs (KVWebEngineStubs.cmake) calls on its first use. A missing function
// ends the process with its name.
void fillEngineSlots(void** slots, const char* const* names, uint64_t count);

}  // namespace kv::webkit
