// The image cache's disk queue under a flood of downloads: what waits for
// the disk is bounded, look-ups never hold writes back, and no queued work
// runs once the process has begun to exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSPathUtilities.h"
#include "ImageFixtures.h"
#include "JQWebImage/Loader/KVImageCache.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "WebImageTestSupport.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace webimagetest;

namespace {

// Holds a queue until released (at the latest when it goes).
struct QueueHold : kvtest::HeldAnswer {
    explicit QueueHold(const dispatch_queue_t& queue) { dispatch_async(queue, waiter()); }
};

std::string key(int i) {
    return "https://cdn.local/img/flood-" + std::to_string(i) + ".png";
}

}  // namespace

// While the disk is held, downloads keep finishing: at most the line's count
// and bytes of them wait (the first one whatever its size); the others are
// not kept on disk. A look-up queued before the writes finds them written.
TEST(ImageDiskQueue, WhatWaitsForTheDiskIsBoundedAndWrittenBeforeLookUps) {
    kvtest::TempDir dir("kv-diskqueue");
    KVAppContainer::setRoot((dir.path() / "container").string());
    KVImageCache cache;
    struct Case {
        const char* what;
        size_t bytes;
        int count;
        size_t kept;  // how many of them wait
    } cases[] = {
        {"small files: the count bounds", 1000, 100, KVImageCache::kMaxWaitingDiskWrites},
        {"large files: the bytes bound", 3 * 1024 * 1024, 10, 5},
        {"one file past the byte bound waits alone", 20 * 1024 * 1024, 2, 1},
    };
    int next = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> keys;
        std::shared_ptr<std::optional<NSData>> lookedUp;
        {
            QueueHold hold(cache.ioQueue());
            // Queued first, runs after the writes that come behind it.
            keys.push_back(key(next++));
            auto found = std::make_shared<std::optional<NSData>>();
            cache.queryDiskDataForKey(keys.front(), [found](std::optional<NSData> data) { *found = std::move(data); });
            lookedUp = found;
            size_t accepted = 0;
            for (int i = 0; i < c.count; ++i) {
                if (i) keys.push_back(key(next++));
                accepted += cache.queueImageDataToDisk(NSData(c.bytes, uint8_t(i)), keys.back());
                EXPECT_LE(cache.waitingDiskWriteCount(), KVImageCache::kMaxWaitingDiskWrites);
                if (cache.waitingDiskWriteCount() > 1)
                    EXPECT_LE(cache.waitingDiskWriteBytes(), KVImageCache::kMaxWaitingDiskWriteBytes);
            }
            EXPECT_EQ(accepted, c.kept);
        }
        dispatch_sync(cache.ioQueue(), [] {});
        EXPECT_EQ(cache.waitingDiskWriteCount(), 0u);
        ASSERT_TRUE(*lookedUp) << "the look-up ran before the writes waiting behind it";
        EXPECT_EQ((*lookedUp)->size(), c.bytes);
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(cache.diskImageDataExistsWithKey(keys[i]), i < c.kept) << "write " << i;
    }
}

// The disk limit holds write after write without the folder being listed
// for each: the least recently used files go first, a read counts as a use.
TEST(ImageDiskQueue, TheDiskLimitKeepsTheMostRecentlyUsedFiles) {
    kvtest::TempDir dir("kv-diskqueue");
    KVAppContainer::setRoot((dir.path() / "container").string());
    KVImageCache cache;
    cache.setMaxDiskSize(100 * 1000);  // a hundred files
    const NSData kilobyte(1000, 7);
    const auto write = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            ASSERT_TRUE(cache.queueImageDataToDisk(kilobyte, key(i)));
            if (i % 32 == 31) dispatch_sync(cache.ioQueue(), [] {});
        }
        dispatch_sync(cache.ioQueue(), [] {});
    };
    write(0, 200);
    ASSERT_TRUE(cache.diskImageDataForKey(key(120)));
    write(200, 299);
    EXPECT_LE(cache.totalDiskSize(), 100u * 1000u);
    EXPECT_TRUE(cache.diskImageDataExistsWithKey(key(120))) << "read last before the newest";
    EXPECT_TRUE(cache.diskImageDataExistsWithKey(key(200)));
    EXPECT_TRUE(cache.diskImageDataExistsWithKey(key(298)));
    EXPECT_FALSE(cache.diskImageDataExistsWithKey(key(199)));
    EXPECT_FALSE(cache.diskImageDataExistsWithKey(key(121)));

    // A cache made later on the same folder starts from what is there.
    KVImageCache later;
    later.setMaxDiskSize(10 * 1000);
    dispatch_sync(later.ioQueue(), [] {});
    EXPECT_LE(later.totalDiskSize(), 10u * 1000u);
    EXPECT_TRUE(later.diskImageDataExistsWithKey(key(298)));
}

// Downloads that finish while the disk queue is held leave their writes
// queued when the process exits, and the queue is let go only once the exit
// has begun: none of them may run then (they would reach a container, a
// digest and files being torn down). The disk cache's folder is the
// parent's, so it can look at what the exiting process wrote.
TEST_F(WebImageTest, DiskWorkStillQueuedAtExitNeverRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto folderOf = [](pid_t parent) {
        return fs::temp_directory_path() / ("kv-diskqueue-exit-" + std::to_string(parent));
    };
    const fs::path folder = folderOf(::getpid());
    fs::remove_all(folder);
    EXPECT_EXIT(
        {
            KVAppContainer::setRoot(folderOf(::getppid()).string());
            // Made before the loader's first disk work, so it goes after the
            // cache's own handling of the exit.
            static QueueHold* hold = nullptr;
            struct ReleaseAtExit {
                ~ReleaseAtExit() {
                    if (hold) hold->release();
                }
            };
            static ReleaseAtExit releaseAtExit;
            auto manager = KVWebImageManager::sharedManager();
            auto cache = manager->imageCache();
            const std::string bytes = imagetest::png(64, 64);
            int done = 0;
            std::vector<std::shared_ptr<KVWebImageCombinedOperation>> loads;
            for (int i = 0; i < 300; ++i)
                loads.push_back(manager->loadImageWithURL(
                    NSURL::URLWithString(publish("exit-" + std::to_string(i) + ".png", bytes, "image/png")),
                    KVWebImageRetryFailed | KVWebImageLowPriority, nullptr,
                    [&done](const std::shared_ptr<UIImage>&, const std::optional<NSData>&, const NSErrorPtr&,
                            KVImageCacheType, bool, const std::shared_ptr<NSURL>&) { ++done; }));
            // Every look-up ran; the downloads finish behind the held queue.
            dispatch_sync(cache->ioQueue(), [] {});
            hold = new QueueHold(cache->ioQueue());
            RunLoop::main().runUntil([&] { return done == 300; }, 60);
            std::exit(done == 300 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    size_t written = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder / "Library/Caches/com.kv.webimage", ec))
        written += e.is_regular_file(ec);
    EXPECT_EQ(written, 0u) << "files written after the exit began";
    fs::remove_all(folder, ec);
}
