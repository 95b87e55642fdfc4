// The image cache: decoded images in memory, bounded by cost (the bytes of
// their pixels, kDefaultMaxMemoryCost until set), least recently used going
// first, one entry per URL and size drawn at (the loader's keys carry the
// size); the downloaded bytes on disk under Library/Caches, bounded by size,
// least recently used files going first.
//
// Disk work runs on the cache's own serial queue, in turns. The bytes of a
// finished download wait for their write in a line of their own, at most
// kMaxWaitingDiskWrites files and kMaxWaitingDiskWriteBytes between them (one
// write always may wait, whatever its size): a write that finds the line full
// is not kept on disk (its picture is in memory, and a later load downloads
// it again), so a flood of downloads never piles their bytes up. Every turn
// (a look-up, a trim) first writes what waits, so look-ups queued by the
// thousand never hold writes back.
//
// The disk limit is kept with an index of the folder's files (their sizes,
// least recently used first), made from one listing when the cache first
// works in a folder (again once the folder is another, or was removed and
// made again) and kept up as files are written, read and removed: a write
// never lists the folder.
//
// Work the cache queues holds what it needs (the disk state, the folder and
// file it was queued for), not the cache, so the cache may go first; it
// never reads the container's root or anything static. At exit the queued
// turns stop: waiting writes are dropped, a queued look-up or trim never
// starts, and the exit waits for the turn running.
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

    // Disk: the bytes as downloaded. Reads and writes block the caller.
    std::optional<NSData> diskImageDataForKey(const std::string& key) const;
    void storeImageDataToDisk(const NSData& data, const std::string& key);

    // The loader's disk work, on ioQueue(). The bytes stored under `key` are
    // handed to `found` (nullopt when there are none) in a turn of the queue,
    // after the writes waiting; at exit `found` is never called.
    void queryDiskDataForKey(const std::string& key, std::function<void(std::optional<NSData>)> found);
    // Queues the write of a download's bytes; false when they are not kept
    // (no key, larger than the disk limit, the line full, the process
    // exiting).
    bool queueImageDataToDisk(NSData data, const std::string& key);
    static constexpr size_t kMaxWaitingDiskWrites = 64;
    static constexpr uint64_t kMaxWaitingDiskWriteBytes = uint64_t{16} * 1024 * 1024;
    size_t waitingDiskWriteCount() const;
    uint64_t waitingDiskWriteBytes() const;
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

    struct DiskState;

private:
    // The file name of a key (its digest).
    static std::string fileNameForKey(const std::string& key);
    void queueTurn(std::function<void(DiskState&)> work);
    void trimMemoryLocked();

    mutable std::mutex mutex_;
    const std::shared_ptr<DiskState> disk_;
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
