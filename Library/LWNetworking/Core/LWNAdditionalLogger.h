// The request framework's single log entry point (prefix "LWN"). Levels: 2 a
// cached answer ignored or disk space released, 3 information, 4 a stale
// answer used after a failure, 5 an undefined model key. Nothing is formatted
// until the app installs a block. Lines never carry headers, bodies or query
// strings: callers log requests through lw_logDescription.
#pragma once

#include "LWLogHook/LWLogHook.h"

class LWNAdditionalLogger : public LWLogHook<LWNAdditionalLogger> {};

#define LWN_LOG(level, ...) LWNAdditionalLogger::logWithLevel((level), __FILE__, __LINE__, "LWN", __VA_ARGS__)
