// The running process as Foundation describes it: its name and the
// machine's memory, read from the system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/Runtime.h"

class NSProcessInfo : public NSObject {
    OBJC_CLASS(NSProcessInfo, NSObject)
public:
    static std::shared_ptr<NSProcessInfo> processInfo();

    // The program's file name without its folder.
    std::string processName() const;
    // The machine's physical memory in bytes.
    uint64_t physicalMemory() const;
};
