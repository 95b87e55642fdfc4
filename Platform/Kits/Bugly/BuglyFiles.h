// Internal to the crash-reporting kit: where it keeps its JSON-lines files,
// and the bounds on what it keeps.
//
// A failure that repeats (an upload failing every period) reports again and
// again for as long as the app runs, and the files outlive the process. So
// the kit keeps, in memory and in each file, only the newest records: at most
// kBuglyMaxKeptRecords of them and kBuglyMaxKeptBytes of their JSON, the
// oldest dropped first. The newest record is always kept, whatever its size.
#pragma once

#include <cstddef>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace kv::bugly {

inline constexpr size_t kBuglyMaxKeptRecords = 500;
inline constexpr size_t kBuglyMaxKeptBytes = 512 * 1024;

// "<container>/Library/Caches/bugly/<name>" (the home folder's
// Library/Caches when no container is set up).
std::string filePath(const std::string& name);

// A record as one line of JSON, newline included. Text that is not valid
// UTF-8 is replaced rather than losing the line.
std::string jsonLine(const nlohmann::json& record);

// One JSON-lines file kept within the bounds. Appending is cheap; once the
// file holds more than the bounds, it is rewritten with the newest lines
// that fill three quarters of them, so that a long run of appends rewrites
// it only now and then. A file left by an earlier run counts from the
// first append. Not thread-safe: the kit calls it under its own lock.
class BoundedJSONLinesFile {
public:
    // Appends the line (ending in a newline) to the file at path, making
    // the folder first.
    void append(const std::string& path, const std::string& line);
    // Deletes the file and forgets what was counted.
    void remove(const std::string& path);

private:
    void trim(size_t fileBytes, size_t newestBytes);

    std::string path_;  // the file the counts belong to
    size_t lines_ = 0;  // lines in it, as far as known
    bool counted_ = false;
};

// The records a kit keeps in memory, within the same bounds; `size` is what
// the caller counts for each (its JSON line's length).
template <class T>
class BoundedRecords {
public:
    void push(T record, size_t size) {
        records_.emplace_back(std::move(record), size);
        bytes_ += size;
        while (records_.size() > 1 && (records_.size() > kBuglyMaxKeptRecords || bytes_ > kBuglyMaxKeptBytes)) {
            bytes_ -= records_.front().second;
            records_.pop_front();
        }
    }
    std::vector<T> items() const {
        std::vector<T> out;
        out.reserve(records_.size());
        for (const auto& [record, size] : records_) out.push_back(record);
        return out;
    }
    void clear() {
        records_.clear();
        bytes_ = 0;
    }

private:
    std::deque<std::pair<T, size_t>> records_;
    size_t bytes_ = 0;
};

}  // namespace kv::bugly
