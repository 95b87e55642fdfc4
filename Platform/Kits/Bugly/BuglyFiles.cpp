/*
 * Keeps a JSON-lines file from growing without limit. An append writes one line, raises a line
 * count held in memory and asks the file system for the size; once either bound is passed, the
 * file is rewritten from its tail. The count belongs to one path and is rebuilt by reading the
 * file when the path changes or nothing has been counted yet. The path and line helpers hold no
 * state.
 */
#include "Kits/Bugly/BuglyFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"

namespace kv::bugly {

namespace {

bool fileSize(const std::string& path, size_t* size) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    *size = static_cast<size_t>(info.st_size);
    return true;
}

size_t countLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(64 * 1024);
    size_t lines = 0;
    // The last read usually comes up short and ends the loop, but gcount() still covers its bytes.
    // A file that cannot be opened counts as 0 lines.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        lines += static_cast<size_t>(std::count(buffer.data(), buffer.data() + in.gcount(), '\n'));
    }
    return lines;
}

}  // namespace

std::string filePath(const std::string& name) {
    const std::vector<std::string> caches =
        NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    const std::string base =
        caches.empty() ? NSStringByAppendingPathComponent(NSHomeDirectory(), "Library/Caches") : caches.front();
    return NSStringByAppendingPathComponent(NSStringByAppendingPathComponent(base, "bugly"), name);
}

std::string jsonLine(const nlohmann::json& record) {
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

void BoundedJSONLinesFile::append(const std::string& path, const std::string& line) {
    if (!counted_ || path != path_) {
        // Another container, or the first append of the run: count what an
        // earlier run left.
        path_ = path;
        lines_ = countLines(path);
        counted_ = true;
    }
    // A failed append leaves the count as it was, so lines_ rises only for lines that were
    // written.
    if (!kvAppendToPrivateFile(path, line)) return;
    ++lines_;
    size_t bytes = 0;
    if (!fileSize(path, &bytes)) return;
    if (bytes <= kBuglyMaxKeptBytes && lines_ <= kBuglyMaxKeptRecords) return;
    trim(bytes, line.size());
}

void BoundedJSONLinesFile::trim(size_t fileBytes, size_t newestBytes) {
    // Only the file's tail can be kept: a file an earlier run let grow is
    // not read whole. The line the tail starts inside is not kept.
    std::ifstream in(path_, std::ios::binary);
    // Widened to the newest line when that alone exceeds the bound, so the line just appended is
    // always read whole.
    const size_t tail = std::max(kBuglyMaxKeptBytes, newestBytes);
    if (fileBytes > tail) {
        // Starts one byte before the tail: if the tail begins exactly at a line start, getline
        // consumes just the preceding newline and no whole line is lost.
        in.seekg(static_cast<std::streamoff>(fileBytes - tail - 1));
        std::string partial;
        std::getline(in, partial);
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
    in.close();
    // The newest lines that fill three quarters of the bounds.
    constexpr size_t kKeepRecords = kBuglyMaxKeptRecords * 3 / 4;
    constexpr size_t kKeepBytes = kBuglyMaxKeptBytes * 3 / 4;
    size_t first = lines.size(), bytes = 0;
    // Walks back from the newest line, which is taken whatever its size. The limits are 375 lines
    // and 393216 bytes: 501 short lines shrink to 375, and the next rewrite comes 126 appends
    // later.
    while (first > 0) {
        const size_t size = lines[first - 1].size() + 1;
        const bool newest = first == lines.size();
        if (!newest && (lines.size() - first >= kKeepRecords || bytes + size > kKeepBytes)) break;
        bytes += size;
        --first;
    }
    std::string kept;
    kept.reserve(bytes);
    for (size_t i = first; i < lines.size(); ++i) kept.append(lines[i]).push_back('\n');
    // If the write fails, the old count stays, so the next append finds the file over its bounds
    // and trims again.
    if (kvWritePrivateFileQuickly(path_, kept)) lines_ = lines.size() - first;
}

void BoundedJSONLinesFile::remove(const std::string& path) {
    NSFileManager::defaultManager()->removeItemAtPath(path);
    counted_ = false;
    lines_ = 0;
}

}  // namespace kv::bugly
