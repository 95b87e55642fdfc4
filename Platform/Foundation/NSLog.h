// NSLog: one line per message. By default it goes to stderr with a time
// stamp and the process name; a sink installed with KVSetLogSink receives the
// bare formatted message instead (tests capture logs this way).
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

using KVLogSink = std::function<void(const std::string& message)>;

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NSLogv(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Installs a sink (an empty function restores stderr) and answers the sink
// that was installed before, so a caller can put it back. Thread-safe.
KVLogSink KVSetLogSink(KVLogSink sink);
