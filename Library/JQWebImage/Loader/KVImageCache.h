// The image cache: decoded images in memory, bounded by cost (the bytes of
// their pixels, kDefaultMaxMemoryCost until set), least recently used going
// first, one entry per URL and size drawn at (the loader's keys carry the
// size); the downloaded bytes on disk under Library/Caches, bounded by size,
// oldest files going first.
// Disk work runs on the cache's own serial queue. Work the cache queues for
// itself (the trim after a new disk limit) holds the disk state it needs, not
// the cache, and the folder it was queued for: the cache may go first.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSData.h"
#include "UIKit/UIImage.h"

class KVImageCache {
public:
    static std::shared_ptr<KVImageCache> sharedImageCache();
    static constexpr uint64_t kDefaultMaxMemoryCost = uint64_t{64} * 1024 * 1024;

    // 0: no limit.
    uint64_t maxMemoryCost() const;
    void setMaxMemoryCost(uint64_t bytes);
    uint64_t maxDiskSize() const;
    void setMaxDiskSize(uint64_t bytes);

    std::shared_ptr<UIImage> imageFromMemoryCacheForKey(const std::string& key);
    void storeImageToMemory(const std::shared_ptr<UIImage>& image, const std::string& key);
    uint64_t totalMemoryCost() const;
    size_t memoryCount() const;
    void clearMemory();

    // Disk: the bytes as downloaded. Reads and writes may block; the loader
    // calls them on ioQueue().
    std::optional<NSData> diskImageDataForKey(const std::string& key) const;
    void storeImageDataToDisk(const NSData& data, const std::string& key);
    bool diskImageDataExistsWithKey(const std::string& key) const;
    uint64_t totalDiskSize() const;
    void clearDisk();
    std::string cachePathForKey(const std::string& key) const;
    std::string diskCachePath() const;
    const dispatch_queue_t& ioQueue() const { return ioQueue_; }

    // The memory cost of an image: 4 bytes a pixel, every frame counted (of
    // an animation decoded as it is shown, the frames it may hold).
    static uint64_t costOfImage(const std::shared_ptr<UIImage>& image);

    KVImageCache();

private:
    struct DiskState {
        std::atomic<uint64_t> maxSize{0};
        // Held for a whole trim: a trim started by a new size limit on the IO
        // queue and one after a store must not both remove files for the same
        // excess.
        std::mutex trimMutex;
    };
    static void trimDisk(DiskState& disk, const std::string& directory);
    void trimMemoryLocked();

    mutable std::mutex mutex_;
    const std::shared_ptr<DiskState> disk_ = std::make_shared<DiskState>();
    uint64_t maxMemoryCost_ = kDefaultMaxMemoryCost;
    uint64_t memoryCost_ = 0;
    struct MemoryEntry {
        std::shared_ptr<UIImage> image;
        uint64_t cost;
        std::list<std::string>::iterator order;
    };
    std::map<std::string, MemoryEntry> memory_;
    std::list<std::string> lru_;  // front: most recently used
    dispatch_queue_t ioQueue_;
};
