/*
 * Answers the process's name and the machine's memory from one shared object, made on first use
 * and never destroyed.
 */
#include "Foundation/NSProcessInfo.h"

#include <errno.h>
#include <unistd.h>

OBJC_REGISTER(NSProcessInfo);

std::shared_ptr<NSProcessInfo> NSProcessInfo::processInfo() {
    static const auto* info = new std::shared_ptr<NSProcessInfo>(std::make_shared<NSProcessInfo>());
    return *info;
}

std::string NSProcessInfo::processName() const {
    return program_invocation_short_name ? program_invocation_short_name : "";
}

uint64_t NSProcessInfo::physicalMemory() const {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which the casts below would turn into a huge count, so 0
    // stands for unknown.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}
