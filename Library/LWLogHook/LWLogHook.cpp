#include "LWLogHook.h"

#include "NSString.h"

std::string LWLogHookFormat(const char* format, va_list args) { return NSStringFormatV(format, args); }
