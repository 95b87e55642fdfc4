#include "Net/NSURLCache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Dispatch/Dispatch.h"  // KVClock
#include "Foundation/NSPathUtilities.h"
#include "Net/NSHTTPURLResponse.h"

OBJC_REGISTER(NSURLCache);

namespace fs = std::filesystem;

namespace {

// A response larger than this share of a tier's capacity is not kept in that
// tier, as the platform does for its disk cache.
constexpr uint64_t kLargestShare = 20;  // 1/20 = 5 %

std::mutex gSharedMutex;
std::shared_ptr<NSURLCache> gShared;

std::string keyFor(const NSURLRequest& request) {
    if (!request.URL()) return "";
    std::string s = request.URL()->absoluteString();
    if (auto hash = s.find('#'); hash != std::string::npos) s.erase(hash);
    return s;
}

std::string fileStem(const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(key.data(), key.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < len; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

uint64_t sizeOf(const NSCachedURLResponse& cached) {
    uint64_t size = cached.data().size() + 256;
    if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached.response())) {
        for (const auto& [name, value] : http->headerLines()) size += name.size() + value.size() + 4;
    }
    return size;
}

std::optional<NSData> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return NSData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes through a temporary file and a rename, so a reader never sees half a
// file. No fsync: a cache may lose entries in a crash, and the size check on
// reading catches a body that did not make it.
bool writeFile(const std::string& path, const char* data, size_t size) {
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(data, static_cast<std::streamsize>(size))) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

uint64_t directorySize(const std::string& dir) {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file(ec)) total += entry.file_size(ec);
    }
    return total;
}

}  // namespace

std::shared_ptr<NSURLCache> NSURLCache::sharedURLCache() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_shared<NSURLCache>(4u * 1024 * 1024, 20u * 1024 * 1024, "KVURLCache");
    return gShared;
}

void NSURLCache::setSharedURLCache(std::shared_ptr<NSURLCache> cache) {
    std::lock_guard lock(gSharedMutex);
    gShared = std::move(cache);
}

NSURLCache::NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity), diskPath_(std::move(diskPath)) {}

NSURLCache::~NSURLCache() = default;

std::string NSURLCache::diskDirectory() const {
    std::lock_guard lock(mutex_);
    return diskDirectoryLocked();
}

std::string NSURLCache::diskDirectoryLocked() const {
    if (diskPath_.empty() || diskCapacity_ == 0) return "";
    if (diskPath_.starts_with('/')) return diskPath_;
    auto caches = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    if (caches.empty()) return "";
    return NSStringByAppendingPathComponent(caches.front(), diskPath_);
}

std::shared_ptr<const NSCachedURLResponse> NSURLCache::cachedResponseForRequest(const NSURLRequest& request) {
    std::string key = keyFor(request);
    if (key.empty()) return nullptr;
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->cached;
    }
    std::string dir = diskDirectoryLocked();
    if (dir.empty()) return nullptr;
    fs::path stem = fs::path(dir) / fileStem(key);
    auto meta = readAll(stem.string() + ".meta");
    auto body = readAll(stem.string() + ".body");
    if (!meta || !body) return nullptr;
    auto json = nlohmann::json::parse(meta->begin(), meta->end(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || json.value("url", "") != key ||
        json.value("size", uint64_t{0}) != body->size()) {
        return nullptr;  // a torn or foreign entry reads as a miss
    }
    NSHTTPURLResponse::HeaderLines lines;
    for (const auto& pair : json.value("headers", nlohmann::json::array())) {
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
            lines.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    auto response =
        std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString(key), json.value("status", 200L),
                                            json.value("version", std::string("HTTP/1.1")), std::move(lines));
    auto cached = std::make_shared<NSCachedURLResponse>(response, std::move(*body));
    cached->storedDate_ = json.value("stored", 0.0);
    uint64_t size = sizeOf(*cached);
    if (size <= memoryCapacity_ / kLargestShare) {
        lru_.push_front(Entry{key, cached, size});
        index_[key] = lru_.begin();
        memoryUsage_ += size;
        trimMemoryLocked();
    }
    return cached;
}

void NSURLCache::storeCachedResponse(const NSCachedURLResponse& cachedResponse, const NSURLRequest& request) {
    std::string key = keyFor(request);
    if (key.empty() || cachedResponse.storagePolicy() == NSURLCacheStorageNotAllowed || !cachedResponse.response())
        return;
    auto cached = std::make_shared<NSCachedURLResponse>(cachedResponse);
    cached->storedDate_ = KVClock::wallNow();
    uint64_t size = sizeOf(*cached);

    std::lock_guard lock(mutex_);
    removeMemoryLocked(key);
    if (size <= memoryCapacity_ / kLargestShare) {
        lru_.push_front(Entry{key, cached, size});
        index_[key] = lru_.begin();
        memoryUsage_ += size;
        trimMemoryLocked();
    }

    std::string dir = diskDirectoryLocked();
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached->response());
    if (dir.empty() || !http) return;
    removeDiskLocked(dir, key);
    if (cached->storagePolicy() != NSURLCacheStorageAllowed || size > diskCapacity_ / kLargestShare) return;
    fs::path stem = fs::path(dir) / fileStem(key);
    std::error_code ec;
    fs::create_directories(dir, ec);
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : http->headerLines()) headers.push_back({name, value});
    nlohmann::json meta = {{"url", key},         {"status", http->statusCode()},   {"version", http->HTTPVersion()},
                           {"headers", headers}, {"stored", cached->storedDate()}, {"size", cached->data().size()}};
    // Body first: a meta file only ever describes a complete body.
    std::string metaText = meta.dump();
    const auto& data = cached->data();
    if (!writeFile(stem.string() + ".body", reinterpret_cast<const char*>(data.data()), data.size()) ||
        !writeFile(stem.string() + ".meta", metaText.data(), metaText.size())) {
        fs::remove(stem.string() + ".meta", ec);
        fs::remove(stem.string() + ".body", ec);
        return;
    }
    uint64_t& usage = diskUsageLocked(dir);
    usage += data.size() + metaText.size();
    if (usage > diskCapacity_) trimDiskLocked(dir);
}

void NSURLCache::removeCachedResponseForRequest(const NSURLRequest& request) {
    std::string key = keyFor(request);
    if (key.empty()) return;
    std::lock_guard lock(mutex_);
    removeMemoryLocked(key);
    if (std::string dir = diskDirectoryLocked(); !dir.empty()) removeDiskLocked(dir, key);
}

void NSURLCache::removeAllCachedResponses() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    index_.clear();
    memoryUsage_ = 0;
    std::string dir = diskDirectoryLocked();
    if (dir.empty()) return;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        auto ext = entry.path().extension();
        if (ext == ".meta" || ext == ".body" || ext == ".tmp") fs::remove(entry.path(), ec);
    }
    diskUsageDirectory_ = dir;
    diskUsage_ = directorySize(dir);
}

uint64_t NSURLCache::memoryCapacity() const {
    std::lock_guard lock(mutex_);
    return memoryCapacity_;
}

uint64_t NSURLCache::diskCapacity() const {
    std::lock_guard lock(mutex_);
    return diskCapacity_;
}

void NSURLCache::setMemoryCapacity(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    memoryCapacity_ = bytes;
    trimMemoryLocked();
}

void NSURLCache::setDiskCapacity(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    diskCapacity_ = bytes;
    if (std::string dir = diskDirectoryLocked(); !dir.empty()) trimDiskLocked(dir);
}

uint64_t NSURLCache::currentMemoryUsage() const {
    std::lock_guard lock(mutex_);
    return memoryUsage_;
}

uint64_t NSURLCache::currentDiskUsage() const {
    std::lock_guard lock(mutex_);
    std::string dir = diskDirectoryLocked();
    return dir.empty() ? 0 : const_cast<NSURLCache*>(this)->diskUsageLocked(dir);
}

uint64_t& NSURLCache::diskUsageLocked(const std::string& dir) {
    if (diskUsageDirectory_ != dir) {
        diskUsageDirectory_ = dir;
        diskUsage_ = directorySize(dir);
    }
    return diskUsage_;
}

void NSURLCache::removeDiskLocked(const std::string& dir, const std::string& key) {
    fs::path stem = fs::path(dir) / fileStem(key);
    uint64_t& usage = diskUsageLocked(dir);
    std::error_code ec;
    for (const char* ext : {".meta", ".body"}) {
        std::string path = stem.string() + ext;
        uint64_t size = fs::file_size(path, ec);
        if (!ec && fs::remove(path, ec)) usage -= std::min(usage, size);
    }
}

void NSURLCache::removeMemoryLocked(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    memoryUsage_ -= it->second->size;
    lru_.erase(it->second);
    index_.erase(it);
}

void NSURLCache::trimMemoryLocked() {
    while (memoryUsage_ > memoryCapacity_ && !lru_.empty()) removeMemoryLocked(lru_.back().key);
}

void NSURLCache::trimDiskLocked(const std::string& dir) {
    struct File {
        fs::path stem;
        fs::file_time_type time;
        uint64_t size;
    };
    std::vector<File> files;
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".meta") continue;
        fs::path stem = entry.path();
        stem.replace_extension();
        uint64_t size = entry.file_size(ec) + fs::file_size(stem.string() + ".body", ec);
        if (ec) size = entry.file_size(ec);
        files.push_back({stem, entry.last_write_time(ec), size});
        total += size;
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
    for (const auto& f : files) {
        if (total <= diskCapacity_) break;
        fs::remove(f.stem.string() + ".meta", ec);
        fs::remove(f.stem.string() + ".body", ec);
        total -= std::min(total, f.size);
    }
    diskUsageDirectory_ = dir;
    diskUsage_ = total;
}
