// Headers most of the tree's sources parse, compiled once per build and
// handed to every library (cmake/Korvane.cmake, kv_library): the standard
// library and the JSON library, nothing of the tree itself.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>
