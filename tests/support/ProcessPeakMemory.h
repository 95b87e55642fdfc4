// The process's peak resident memory, for tests that bound what an input may
// cost: reset the peak, do the work, read how far above the start it went.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace kvtest {

// A resident size field of /proc/self/status ("VmHWM", "VmRSS") in bytes.
inline uint64_t procStatusBytes(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        return std::stoull(line.substr(field.size() + 1)) * 1024;  // "...:   1234 kB"
    }
    return 0;
}

// Measures the peak resident size reached from its making on, above the
// resident size it started at. The kernel's peak is reset first (writing 5
// to clear_refs), so earlier tests' peaks do not count.
class PeakMemory {
public:
    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = procStatusBytes("VmRSS");
    }
    uint64_t aboveStart() const {
        const uint64_t peak = procStatusBytes("VmHWM");
        return peak > start_ ? peak - start_ : 0;
    }

private:
    uint64_t start_ = 0;
};

}  // namespace kvtest
