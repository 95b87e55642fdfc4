// The standard and third-party headers that nearly every file of the tree
// includes, compiled once per build into a precompiled header that the
// libraries share (and, with GoogleTest added, one that the tests share).
// Only headers from outside the tree belong here: a header of ours would make
// every file rebuild when it changes.
#pragma once

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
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
