#pragma once

#include <cstdint>
#include <vector>

// Bytes. NSDate values are seconds since 1970 as double.
using NSData = std::vector<uint8_t>;
