#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "Dispatch/Dispatch.h"
#include "Foundation/NSPathUtilities.h"
#include "JQWebImage/Loader/KVImageCache.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
std::shared_ptr<UIImage> square(int side) {
    const auto rgba = imagetest::halves(side, side);
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(side, side, rgba.data()));
}
}  // namespace

TEST(ImageCache, MemoryKeepsTheMostRecentlyUsedWithinItsCost) {
    KVImageCache cache;
    cache.setMaxMemoryCost(3 * 10 * 10 * 4);  // three 10 x 10 images
    for (const char* key : {"a", "b", "c"}) cache.storeImageToMemory(square(10), key);
    ASSERT_TRUE(cache.imageFromMemoryCacheForKey("a"));  // a is now the most recent
    cache.storeImageToMemory(square(10), "d");
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey("a"));
    EXPECT_FALSE(cache.imageFromMemoryCacheForKey("b")) << "the least recently used goes first";
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey("c"));
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey("d"));
    EXPECT_EQ(cache.totalMemoryCost(), 3u * 400u);

    cache.storeImageToMemory(square(20), "big");  // 1600 bytes: more than the whole budget
    EXPECT_FALSE(cache.imageFromMemoryCacheForKey("big"));
    EXPECT_EQ(cache.memoryCount(), 3u);
}

TEST(ImageCache, DiskDropsTheOldestFilesBeyondItsSize) {
    kvtest::TempDir dir("kv-imagecache");
    KVAppContainer::setRoot((dir.path() / "container").string());
    KVImageCache cache;
    cache.setMaxDiskSize(2500);
    const NSData kilobyte(1000, 7);
    // Each file is given a time before the next one's store, oldest first,
    // rather than waiting for the clock to tell them apart.
    const auto base = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    int minute = 0;
    for (const char* key : {"https://a/1", "https://a/2", "https://a/3"}) {
        cache.storeImageDataToDisk(kilobyte, key);
        fs::last_write_time(cache.cachePathForKey(key), base + std::chrono::minutes(++minute));
    }
    EXPECT_FALSE(cache.diskImageDataExistsWithKey("https://a/1"));
    EXPECT_TRUE(cache.diskImageDataExistsWithKey("https://a/2"));
    EXPECT_TRUE(cache.diskImageDataExistsWithKey("https://a/3"));
    EXPECT_EQ(cache.diskImageDataForKey("https://a/3"), kilobyte);
    EXPECT_LE(cache.totalDiskSize(), 2500u);
    EXPECT_EQ(fs::path(cache.cachePathForKey("https://a/../../x")).parent_path(), fs::path(cache.diskCachePath()))
        << "file names are digests, never URL text";
}

// The trim a new disk limit queues can still be waiting when its cache goes
// (a screen's own cache, a test's): it must neither read the cache's freed
// memory nor trim any folder but the one it was queued for.
TEST(ImageCache, ATrimStillQueuedWhenItsCacheGoesRunsOnItsOwnState) {
    kvtest::TempDir dir("kv-imagecache");
    KVAppContainer::setRoot((dir.path() / "container").string());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    dispatch_queue_t queue;
    std::vector<std::string> paths;
    {
        KVImageCache cache;
        queue = cache.ioQueue();
        dispatch_async(queue, [released] { released.wait(); });  // holds the queue

        const NSData kilobyte(1000, 7);
        const auto base = fs::file_time_type::clock::now() - std::chrono::minutes(10);
        int minute = 0;
        for (const char* key : {"https://a/1", "https://a/2"}) {
            cache.storeImageDataToDisk(kilobyte, key);
            paths.push_back(cache.cachePathForKey(key));
            fs::last_write_time(paths.back(), base + std::chrono::minutes(++minute));
        }
        cache.setMaxDiskSize(1500);  // its trim waits behind the held block
    }
    release.set_value();
    dispatch_sync(queue, [] {});

    EXPECT_FALSE(fs::exists(paths[0])) << "the queued trim still keeps the folder within the limit it was given";
    EXPECT_TRUE(fs::exists(paths[1]));
}
