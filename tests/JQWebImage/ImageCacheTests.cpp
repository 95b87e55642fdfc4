#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "ImageFixtures.h"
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
