// Internal to the crash-reporting kit: where it keeps its JSON-lines files
// and how a record is appended to one.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kv::bugly {

// "<container>/Library/Caches/bugly/<name>" (the home folder's
// Library/Caches when no container is set up).
std::string filePath(const std::string& name);

// Appends the record as one line of JSON, making the folder first. Text that
// is not valid UTF-8 is replaced rather than losing the line.
void appendJSONLine(const std::string& path, const nlohmann::json& record);

}  // namespace kv::bugly
