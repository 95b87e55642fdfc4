/*
 * Passes the reason for a misuse, with the call stack, to the module's log hook. Without an
 * installed block it returns before the costly step of collecting and naming up to 32 frames.
 */
#include "JQAddressPicker/JQAddressPickerSafeCollection.h"

#include <execinfo.h>

#include <cstdlib>

#include "JQAddressPicker/JQAdditionalLogger.h"

namespace {

std::string callStack() {
    void* frames[32];
    const int count = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, count);
    std::string out;
    for (int i = 0; symbols && i < count; ++i) {
        out += symbols[i];
        out += '\n';
    }
    // backtrace_symbols returns the array and its texts in one allocation, so the single texts
    // must not be freed.
    std::free(symbols);
    return out;
}

}  // namespace

void JQAddressPickerReportMisuse(const std::string& reason) {
    if (!JQAdditionalLogger::block()) return;
    JQAdditionalLogger::logWithLevel(5, "Module/JQAddressPicker/JQAddressPicker/include/SafeCollection", 21, "JQ",
                                     "***Terminating app due to uncaught exception\r\n***reason:-%s\r\n"
                                     "*** First throw call stack:\n%s",
                                     reason.c_str(), callStack().c_str());
}
