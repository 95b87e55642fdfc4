#include "JQWebImage/Loader/KVImageCache.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSPathUtilities.h"
#include "Graphics/ImageIO.h"

namespace fs = std::filesystem;

// What the disk side of a cache and the work it queued share.
struct KVImageCache::DiskState {
    std::atomic<uint64_t> maxSize{0};

    // The index of the folder's files, front: least recently used. Held for
    // a whole trim, so a trim queued by a new limit and one after a store
    // never remove files for the same excess.
    std::mutex indexMutex;
    struct Entry {
        uint64_t size = 0;
        std::list<std::string>::iterator at;
    };
    bool indexed = false;
    std::string directory;
    dev_t device = 0;
    ino_t inode = 0;
    std::list<std::string> order;
    std::unordered_map<std::string, Entry> files;
    uint64_t total = 0;

    // The writes waiting, the turns running, and the exit's stop.
    mutable std::mutex mutex;
    std::condition_variable idle;
    struct Write {
        std::string directory, name;
        NSData data;
    };
    std::deque<Write> waiting;
    uint64_t waitingBytes = 0;
    bool drainQueued = false;
    bool closed = false;
    int running = 0;

    // The index of `dir`, made again from a listing when it is of another
    // folder or the folder is not the one it was made of.
    void indexLocked(const std::string& dir) {
        struct stat st {};
        const bool exists = ::stat(dir.c_str(), &st) == 0;
        if (indexed && dir == directory && exists && st.st_dev == device && st.st_ino == inode) return;
        order.clear();
        files.clear();
        total = 0;
        indexed = exists;
        directory = dir;
        device = exists ? st.st_dev : 0;
        inode = exists ? st.st_ino : 0;
        if (!exists) return;
        struct Found {
            std::string name;
            uint64_t size;
            fs::file_time_type time;
        };
        std::vector<Found> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (!e.is_regular_file(ec)) continue;
            found.push_back({e.path().filename().string(), e.file_size(ec), e.last_write_time(ec)});
        }
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time < b.time; });
        for (const auto& f : found) {
            order.push_back(f.name);
            files[f.name] = {f.size, std::prev(order.end())};
            total += f.size;
        }
    }
    void storedLocked(const std::string& name, uint64_t size) {
        if (auto it = files.find(name); it != files.end()) {
            total -= it->second.size;
            order.erase(it->second.at);
            files.erase(it);
        }
        order.push_back(name);
        files[name] = {size, std::prev(order.end())};
        total += size;
    }
    void usedLocked(const std::string& name) {
        if (auto it = files.find(name); it != files.end()) order.splice(order.end(), order, it->second.at);
    }
    void trimLocked() {
        const uint64_t limit = maxSize.load();
        while (limit && total > limit && !order.empty()) {
            const std::string name = order.front();
            std::error_code ec;
            fs::remove(fs::path(directory) / name, ec);  // gone already: no longer counted either
            total -= files[name].size;
            files.erase(name);
            order.pop_front();
        }
    }

    void store(const std::string& dir, const std::string& name, const NSData& data) {
        kvCreatePrivateDirectories(dir);
        const bool written = kvWritePrivateFileQuickly(
            dir + "/" + name, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        std::lock_guard lock(indexMutex);
        indexLocked(dir);
        if (written) storedLocked(name, data.size());
        trimLocked();
    }
    void trim(const std::string& dir) {
        std::lock_guard lock(indexMutex);
        indexLocked(dir);
        trimLocked();
    }
    void used(const std::string& dir, const std::string& name) {
        std::lock_guard lock(indexMutex);
        indexLocked(dir);
        usedLocked(name);
    }

    // Writes what waits, oldest first.
    void writeWaiting() {
        for (;;) {
            Write next;
            {
                std::lock_guard lock(mutex);
                if (waiting.empty() || closed) return;
                next = std::move(waiting.front());
                waiting.pop_front();
                waitingBytes -= next.data.size();
            }
            store(next.directory, next.name, next.data);
        }
    }
};

namespace {

thread_local int turnsOnThisThread = 0;

// Every cache's disk state, for the stop at exit. Never destroyed: it is
// read by the exit handler, after static objects may have gone.
struct Caches {
    std::mutex mutex;
    std::vector<std::weak_ptr<KVImageCache::DiskState>> all;
};
Caches& caches() {
    static auto* made = new Caches;
    return *made;
}

void stopAtExit() {
    std::vector<std::shared_ptr<KVImageCache::DiskState>> states;
    {
        std::lock_guard lock(caches().mutex);
        for (const auto& w : caches().all)
            if (auto s = w.lock()) states.push_back(std::move(s));
    }
    for (const auto& disk : states) {
        std::unique_lock lock(disk->mutex);
        disk->closed = true;
        disk->waiting.clear();
        disk->waitingBytes = 0;
        // An exit from inside a turn does not wait for itself.
        disk->idle.wait(lock, [&] { return disk->running <= turnsOnThisThread; });
    }
}

// Registered with the first look-up or write a cache queues (not with the
// trim of the launch's disk limit): by then the container, the digest, the
// coders and the downloader the loader's work uses exist, and a handler runs
// before the static objects made before it are destroyed.
void stopAtExitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(stopAtExit); });
}

// One turn of a disk state's queue: the writes waiting, then the work;
// nothing once the process has begun to exit.
void runTurn(const std::shared_ptr<KVImageCache::DiskState>& disk,
             const std::function<void(KVImageCache::DiskState&)>& work) {
    {
        std::lock_guard lock(disk->mutex);
        if (disk->closed) return;
        ++disk->running;
    }
    ++turnsOnThisThread;
    disk->writeWaiting();
    if (work) work(*disk);
    --turnsOnThisThread;
    std::lock_guard lock(disk->mutex);
    --disk->running;
    if (disk->closed) disk->idle.notify_all();
}

std::optional<NSData> readWhole(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    NSData data;
    unsigned char buf[64 * 1024];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    // Touch the file: a later launch's index orders files by their times.
    std::error_code ec;
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    return data;
}

}  // namespace

std::shared_ptr<KVImageCache> KVImageCache::sharedImageCache() {
    static const auto cache = std::make_shared<KVImageCache>();
    return cache;
}

KVImageCache::KVImageCache()
    : disk_(std::make_shared<DiskState>()), ioQueue_(dispatch_queue_create("com.kv.webimage.cache")) {
    std::lock_guard lock(caches().mutex);
    auto& all = caches().all;
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& w) { return w.expired(); }), all.end());
    all.push_back(disk_);
}

void KVImageCache::queueTurn(std::function<void(DiskState&)> work) {
    dispatch_async(ioQueue_, [disk = disk_, work = std::move(work)] { runTurn(disk, work); });
}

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
    queueTurn([directory = diskCachePath()](DiskState& disk) { disk.trim(directory); });
}

uint64_t KVImageCache::costOfImage(const std::shared_ptr<UIImage>& image) {
    if (!image) return 0;
    auto pixels = [](const std::shared_ptr<UIImage>& i) {
        return static_cast<uint64_t>(std::max(0, i->pixelWidth())) *
               static_cast<uint64_t>(std::max(0, i->pixelHeight())) * 4;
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
std::string KVImageCache::fileNameForKey(const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(key.data(), key.size(), digest, &length, EVP_md5(), nullptr);
    std::string name;
    char buf[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        name += buf;
    }
    return name;
}

std::string KVImageCache::cachePathForKey(const std::string& key) const {
    return NSStringByAppendingPathComponent(diskCachePath(), fileNameForKey(key));
}

std::optional<NSData> KVImageCache::diskImageDataForKey(const std::string& key) const {
    if (key.empty()) return std::nullopt;
    const std::string directory = diskCachePath(), name = fileNameForKey(key);
    auto data = readWhole(directory + "/" + name);
    if (data) disk_->used(directory, name);
    return data;
}

void KVImageCache::queryDiskDataForKey(const std::string& key, std::function<void(std::optional<NSData>)> found) {
    if (!found) return;
    std::string directory = diskCachePath(), name = key.empty() ? std::string() : fileNameForKey(key);
    stopAtExitOnce();
    queueTurn([directory = std::move(directory), name = std::move(name), found = std::move(found)](DiskState& disk) {
        std::optional<NSData> data;
        if (!name.empty()) data = readWhole(directory + "/" + name);
        if (data) disk.used(directory, name);
        found(std::move(data));
    });
}

bool KVImageCache::queueImageDataToDisk(NSData data, const std::string& key) {
    if (key.empty()) return false;
    if (const uint64_t limit = maxDiskSize(); limit && data.size() > limit) return false;
    DiskState::Write write{diskCachePath(), fileNameForKey(key), std::move(data)};
    stopAtExitOnce();
    bool drain = false;
    {
        std::lock_guard lock(disk_->mutex);
        if (disk_->closed) return false;
        const uint64_t size = write.data.size();
        if (!disk_->waiting.empty() &&
            (disk_->waiting.size() >= kMaxWaitingDiskWrites || disk_->waitingBytes + size > kMaxWaitingDiskWriteBytes))
            return false;
        disk_->waiting.push_back(std::move(write));
        disk_->waitingBytes += size;
        drain = !disk_->drainQueued;
        disk_->drainQueued = true;
    }
    if (drain) {
        queueTurn([](DiskState& disk) {
            // Writes that come while this one writes are its own too.
            for (;;) {
                disk.writeWaiting();
                std::lock_guard lock(disk.mutex);
                if (disk.waiting.empty() || disk.closed) {
                    disk.drainQueued = false;
                    return;
                }
            }
        });
    }
    return true;
}

size_t KVImageCache::waitingDiskWriteCount() const {
    std::lock_guard lock(disk_->mutex);
    return disk_->waiting.size();
}

uint64_t KVImageCache::waitingDiskWriteBytes() const {
    std::lock_guard lock(disk_->mutex);
    return disk_->waitingBytes;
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
    disk_->store(diskCachePath(), fileNameForKey(key), data);
}

uint64_t KVImageCache::totalDiskSize() const {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(diskCachePath(), ec)) {
        if (e.is_regular_file(ec)) total += e.file_size(ec);
    }
    return total;
}

void KVImageCache::clearDisk() {
    std::lock_guard lock(disk_->indexMutex);
    std::error_code ec;
    fs::remove_all(diskCachePath(), ec);
    disk_->indexed = false;
}
