// Headers most of the tree's sources parse, compiled once per build and
// handed to every library (cmake/Korvane.cmake, kv_library): the standard
// library and the JSON library, nothing of the tree itself. The libraries
// that reach the platform's UI take KorvanePrecompiledUI.h instead, those
// that reach the app's base screens KorvanePrecompiledApp.h.
#pragma once

#include <algorithm>
#include <any>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
