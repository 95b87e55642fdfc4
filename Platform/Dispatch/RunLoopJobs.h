// How much work the main run loop has done, for those that must tell a wake
// that ran something from one that ran nothing.
#pragma once

#include <cstdint>

// The blocks, timers and delayed work the main run loop has run so far. Read
// on the main thread. A wake of the loop that ran none (background work
// ending without posting anything) changed nothing the main thread owns.
uint64_t KVRunLoopJobsRun();
