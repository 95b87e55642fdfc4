/*
 * Passes the message to NSStringFormatV, which keeps Foundation out of the template's header.
 */
#include "LWLogHook/LWLogHook.h"

#include "Foundation/NSString.h"

std::string LWLogHookFormat(const char* format, va_list args) { return NSStringFormatV(format, args); }
