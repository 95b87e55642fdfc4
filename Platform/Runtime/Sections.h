// Reading named ELF sections of the loaded images: the executable carries
// data placed by __attribute__((section(...))) that the system looks up by
// section name at run time.
#pragma once

#include <cstddef>
#include <string>

namespace objc {

struct ImageSection {
    const void* start = nullptr;  // address in memory (load bias applied)
    size_t size = 0;
    explicit operator bool() const { return start != nullptr; }
};

// The section of that name in the loaded image (executable or shared object)
// that contains `addressInImage`, read from the image's own section headers.
// Empty when the image has no such section or cannot be read.
ImageSection sectionInImageContaining(const void* addressInImage, const std::string& sectionName);

// The section of that name in the main executable.
ImageSection sectionInMainExecutable(const std::string& sectionName);

}  // namespace objc
