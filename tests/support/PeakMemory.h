// The growth of the process's peak resident memory over a piece of work,
// read from /proc/self/status: the peak (VmHWM) is first reset to the present
// (clear_refs 5) where the kernel allows it, else the growth counts from the
// earlier peak, which only makes a bound laxer. Whole process: the test and
// the in-process local server together.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kvtest {

// The field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when absent.
inline long processStatusKB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

class PeakMemory {
public:
    PeakMemory() {
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        base_ = processStatusKB("VmRSS");
    }
    // MiB the peak rose above the resident memory at the start.
    double grownMiB() const { return double(processStatusKB("VmHWM") - base_) / 1024.0; }
    // The same in bytes; 0 when the peak did not rise above the start.
    uint64_t aboveStart() const {
        const long peak = processStatusKB("VmHWM");
        return peak > base_ ? static_cast<uint64_t>(peak - base_) * 1024 : 0;
    }

private:
    long base_ = 0;
};

}  // namespace kvtest
