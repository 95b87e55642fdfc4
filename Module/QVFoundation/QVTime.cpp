#include "QVFoundation/QVTime.h"

#include <fstream>
#include <string>

#include "Dispatch/Dispatch.h"

namespace {

// The kernel's boot time in seconds since 1970; 0 when it cannot be read.
long long bootTime() {
    std::ifstream stat("/proc/stat");
    std::string word;
    while (stat >> word) {
        if (word == "btime") {
            long long seconds = 0;
            if (stat >> seconds) return seconds;
            return 0;
        }
    }
    return 0;
}

}  // namespace

double QVTime::systemUptime() {
    const double now = KVClock::wallNow();
    const long long boot = bootTime();
    if (boot == 0) return -1;
    return now - static_cast<double>(boot);
}
