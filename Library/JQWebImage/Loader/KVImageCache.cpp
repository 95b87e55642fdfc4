#include "JQWebImage/Loader/KVImageCache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "Foundation/KVPrivateFiles.h"
#include "Graphics/ImageIO.h"
#include "Foundation/NSPathUtilities.h"

namespace fs = std::filesystem;

std::shared_ptr<KVImageCache> KVImageCache::sharedImageCache() {
    static const auto cache = std::make_shared<KVImageCache>();
    return cache;
}

KVImageCache::KVImageCache() : ioQueue_(dispatch_queue_create("com.kv.webimage.cache")) {}

uint64_t KVImageCache::maxMemoryCost() const {
    std::lock_guard lock(mutex_);
    return maxMemoryCost_;
}
void KVImageCache::setMaxMemoryCost(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    maxMemoryCost_ = bytes;
    trimMemoryLocked();
}
uint64_t KVImageCache::maxDiskSize() const {
    return disk_->maxSize.load();
}
void KVImageCache::setMaxDiskSize(uint64_t bytes) {
    disk_->maxSize.store(bytes);
    dispatch_async(ioQueue_, [disk = disk_, directory = diskCachePath()] { trimDisk(*disk, directory); });
}

uint64_t KVImageCache::costOfImage(const std::shared_ptr<UIImage>& image) {
    if (!image) return 0;
    auto pixels = [](const std::shared_ptr<UIImage>& i) {
        return static_cast<uint64_t>(std::max(0, i->pixelWidth())) * static_cast<uint64_t>(std::max(0, i->pixelHeight())) * 4;
    };
    if (const auto& frames = image->kvDecodedFrames()) return pixels(image) + frames->maxHeldBytes();
    if (image->images().empty()) return pixels(image);
    uint64_t cost = 0;
    for (const auto& frame : image->images()) cost += pixels(frame);
    return cost;
}

std::shared_ptr<UIImage> KVImageCache::imageFromMemoryCacheForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = memory_.find(key);
    if (it == memory_.end()) return nullptr;
    lru_.splice(lru_.begin(), lru_, it->second.order);
    return it->second.image;
}

void KVImageCache::storeImageToMemory(const std::shared_ptr<UIImage>& image, const std::string& key) {
    if (!image || key.empty()) return;
    const uint64_t cost = costOfImage(image);
    std::lock_guard lock(mutex_);
    // An image larger than the whole budget would only push everything else out.
    if (maxMemoryCost_ && cost > maxMemoryCost_) return;
    if (auto it = memory_.find(key); it != memory_.end()) {
        memoryCost_ -= it->second.cost;
        lru_.erase(it->second.order);
        memory_.erase(it);
    }
    lru_.push_front(key);
    memory_[key] = {image, cost, lru_.begin()};
    memoryCost_ += cost;
    trimMemoryLocked();
}

void KVImageCache::trimMemoryLocked() {
    while (maxMemoryCost_ && memoryCost_ > maxMemoryCost_ && !lru_.empty()) {
        const std::string victim = lru_.back();
        lru_.pop_back();
        auto it = memory_.find(victim);
        memoryCost_ -= it->second.cost;
        memory_.erase(it);
    }
}

uint64_t KVImageCache::totalMemoryCost() const {
    std::lock_guard lock(mutex_);
    return memoryCost_;
}
size_t KVImageCache::memoryCount() const {
    std::lock_guard lock(mutex_);
    return memory_.size();
}
void KVImageCache::clearMemory() {
    std::lock_guard lock(mutex_);
    memory_.clear();
    lru_.clear();
    memoryCost_ = 0;
}

std::string KVImageCache::diskCachePath() const {
    const auto dirs = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    return NSStringByAppendingPathComponent(dirs.empty() ? std::string() : dirs.front(), "com.kv.webimage");
}

// Files are named by the MD5 of the key, so no URL text reaches a path.
std::string KVImageCache::cachePathForKey(const std::string& key) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(key.data(), key.size(), digest, &length, EVP_md5(), nullptr);
    std::string name;
    char buf[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        name += buf;
    }
    return NSStringByAppendingPathComponent(diskCachePath(), name);
}

std::optional<NSData> KVImageCache::diskImageDataForKey(const std::string& key) const {
    if (key.empty()) return std::nullopt;
    const std::string path = cachePathForKey(key);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    NSData data;
    unsigned char buf[64 * 1024];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    // Touch the file: the disk limit removes the least recently used first.
    std::error_code ec;
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    return data;
}

bool KVImageCache::diskImageDataExistsWithKey(const std::string& key) const {
    std::error_code ec;
    return !key.empty() && fs::exists(cachePathForKey(key), ec);
}

void KVImageCache::storeImageDataToDisk(const NSData& data, const std::string& key) {
    if (key.empty()) return;
    // A file larger than the whole budget would only push every other file
    // out, and then itself.
    if (const uint64_t limit = maxDiskSize(); limit && data.size() > limit) return;
    kvCreatePrivateDirectories(diskCachePath());
    kvWritePrivateFileQuickly(cachePathForKey(key),
                              std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    trimDisk(*disk_, diskCachePath());
}

uint64_t KVImageCache::totalDiskSize() const {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(diskCachePath(), ec)) {
        if (e.is_regular_file(ec)) total += e.file_size(ec);
    }
    return total;
}

void KVImageCache::trimDisk(DiskState& disk, const std::string& directory) {
    const uint64_t limit = disk.maxSize.load();
    if (!limit) return;
    std::lock_guard trimming(disk.trimMutex);
    struct File {
        fs::path path;
        uint64_t size;
        fs::file_time_type time;
    };
    std::vector<File> files;
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(directory, ec)) {
        if (!e.is_regular_file(ec)) continue;
        files.push_back({e.path(), e.file_size(ec), e.last_write_time(ec)});
        total += files.back().size;
    }
    if (total <= limit) return;
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
    for (const auto& f : files) {
        if (total <= limit) break;
        if (fs::remove(f.path, ec)) total -= f.size;
    }
}

void KVImageCache::clearDisk() {
    std::error_code ec;
    fs::remove_all(diskCachePath(), ec);
}
