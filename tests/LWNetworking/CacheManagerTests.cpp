// The response cache manager: lifetimes, memory in front of the database,
// purges, trimming, and many threads at once.
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "CacheTestSupport.h"
#include "Foundation/NSNotificationCenter.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"
#include "UIKit/UIApplication.h"

namespace {

using namespace lwtest;

// Stores answers through the cache manager and reads them back, either from memory or from the
// SQLite table behind it, to pin down which layer serves what and for how long. A test builds a
// request and a record with the two static helpers, stores the pair, then asks the manager, or
// goes past memory with fromDisk. Writes may still be pending after a store, so checks that touch
// the table directly drain them first. Time is the manual clock set by CacheContainer: it starts
// at kStartTime and moves only when a test advances it.
class CacheManagerTest : public CacheContainer {
protected:
    // A lifetime of 0 means the request names none, so the manager falls back to its own default.
    // Requests made from the same path share a URL and therefore find the same entry, which is why
    // tests can build a new one for each lookup.
    static std::shared_ptr<LWURLRequest> request(const std::string& path, double lifetime = 0) {
        auto r = LWURLRequest::create(NSURL::URLWithString("https://api.test/" + path));
        r->setLw_cacheExpireTimeInterval(lifetime);
        return r;
    }
    // Leaves createDate and expireDate unset, so the manager fills them in from the request's
    // lifetime; a test that needs particular dates sets them on the record before storing. The
    // path only shapes the response URL, since the request passed to the store call selects the
    // entry.
    static LWCachedResponsePtr answer(const std::string& path, const std::string& body) {
        auto record = std::make_shared<LWCachedResponse>();
        record->response =
            std::make_shared<NSCachedURLResponse>(httpResponse("https://api.test/" + path, 200), bytes(body));
        return record;
    }
    // What the database holds for a request, past the memory cache.
    LWCachedResponsePtr fromDisk(LWURLRequest& r) {
        // A read that bypasses memory could miss a row whose write is still queued, so the queue
        // is drained first.
        manager->waitForPendingWrites();
        return manager->responseFromStoreWithRequest(r);
    }
};

// The lifetime is checked as expireDate minus createDate of the row. A request for 86400 under a
// bound of 3600 yields 3600, while 0.5 is under one second and so is treated like 0, giving
// 604800.
TEST_F(CacheManagerTest, LifetimeOfStoredEntries) {
    struct Case {
        const char* record;
        double requested, maxCacheAge, expectedLifetime;
    } cases[] = {
        {"no lifetime named", 0, 604800, 604800},
        {"below one second counts as none", 0.5, 604800, 604800},
        {"bounded by maxCacheAge", 86400, 3600, 3600},
        {"maxCacheAge 0 is no bound", 86400, 0, 86400},
        {"shorter than the bound", 60, 3600, 60},
        // What a caller or a header may ask for never makes an expiry that
        // is not a finite whole second.
        {"NaN counts as none", NAN, 604800, 604800},
        {"infinity is held to the bound", INFINITY, 3600, 3600},
        {"infinity without a bound is the longest lifetime", INFINITY, 0, kLWDeltaSecondsMax},
        {"1e300 without a bound is the longest lifetime", 1e300, 0, kLWDeltaSecondsMax},
        {"a NaN bound is no bound", 86400, NAN, 86400},
    };
    int i = 0;
    for (const Case& c : cases) {
        manager->maxCacheAge = c.maxCacheAge;
        // The counter gives life0, life1 and so on, so a case cannot pass by reading the entry an
        // earlier case left behind.
        auto r = request("life" + std::to_string(i++), c.requested);
        manager->storeCachedResponse(answer("life", "x"), *r);
        EXPECT_TRUE(r->lw_isCached()) << c.record;
        auto stored = fromDisk(*r);
        ASSERT_TRUE(stored) << c.record;
        EXPECT_EQ(*stored->expireDate - *stored->createDate, c.expectedLifetime) << c.record;
    }
}

TEST_F(CacheManagerTest, NegativeLifetimesStoreNothing) {
    // Stored, an expiry before 1970 would read back from the database as
    // no expiry at all: the answer would never expire.
    for (double lifetime : {-60.0, -1e300, -static_cast<double>(INFINITY)}) {
        // The same path serves for all three lifetimes because none of them may leave an entry.
        // The values cover an ordinary negative, a huge finite one and negative infinity.
        auto r = request("negative", lifetime);
        manager->storeCachedResponse(answer("negative", "x"), *r);
        EXPECT_FALSE(r->lw_isCached()) << lifetime;
        EXPECT_FALSE(manager->cachedResponseForRequest(*r)) << lifetime;
        EXPECT_FALSE(fromDisk(*r)) << lifetime;
    }
}

TEST_F(CacheManagerTest, InvalidDatesAreNotStored) {
    auto r = request("bad-dates");
    auto record = answer("bad-dates", "x");
    record->createDate = kStartTime;
    // An expiry equal to the creation date is the smallest invalid span: the entry would have
    // expired the moment it was made. It must be refused by memory and database alike.
    record->expireDate = kStartTime;
    manager->storeCachedResponse(record, *r);
    EXPECT_FALSE(r->lw_isCached());
    EXPECT_FALSE(manager->cachedResponseForRequest(*r));
    EXPECT_FALSE(fromDisk(*r));
}

TEST_F(CacheManagerTest, StoredEntrySurvivesRelaunchAndIsThenServedFromMemory) {
    auto r = request("feed");
    manager->storeCachedResponse(answer("feed", "payload"), *r);
    // Relaunching drains the writes and then builds a manager with nothing in memory, so the next
    // lookup can only be answered from the file.
    relaunch();
    auto again = request("feed");
    auto found = manager->cachedResponseForRequest(*again);
    ASSERT_TRUE(found);
    EXPECT_EQ(text(found->response->data()), "payload");
    EXPECT_TRUE(manager->hasCacheForRequest(*again));
    // Now in memory: gone from disk does not matter for this run.
    LWCacheDBHelper::sharedInstance().executeUpdate("DELETE FROM TBL_LW_CACHE_RESPONSE");
    // Compares pointers, not bodies: the same record object has to come back, which a second read
    // from the database would not give.
    EXPECT_EQ(manager->cachedResponseForRequest(*again), found);
}

// A write the database refuses (a full disk, say; here a trigger): the
// manager logs it by key only, the memory entry serves this run, and the next
// run finds nothing.
TEST_F(CacheManagerTest, FailedWriteIsLoggedAndServedFromMemoryOnly) {
    std::mutex mutex;
    std::vector<std::string> lines;
    // The block captures the mutex and the vector by reference and may be called from another
    // thread than the test's. Hence the lock, and hence the block has to be unset before these
    // locals go out of scope.
    LWNAdditionalLogger::setBlock([&](int level, const char*, int, const char* prefix, const std::string& message) {
        std::lock_guard lock(mutex);
        lines.push_back(std::to_string(level) + " " + prefix + " " + message);
    });
    // RAISE(ABORT) makes the INSERT fail and undoes what the statement did. Reads are unaffected,
    // so the table stays usable while new rows are refused.
    ASSERT_TRUE(LWCacheDBHelper::sharedInstance().executeUpdate(
        "CREATE TRIGGER refuse_rows BEFORE INSERT ON TBL_LW_CACHE_RESPONSE BEGIN SELECT RAISE(ABORT, 'full'); END"));
    auto r = request("orders?token=secret");
    // The key differs from the URL on purpose: the exact comparison of the log line below then
    // shows that the query string is not logged.
    r->setLw_cacheKey("orders-key");
    manager->storeCachedResponse(answer("orders?token=secret", "payload"), *r);
    // The refusal is logged when the write runs, so the queue must be drained before the block is
    // unset, or the line would be lost.
    manager->waitForPendingWrites();
    LWNAdditionalLogger::setBlock(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"4 LWN cached response could not be written for key orders-key"});
    ASSERT_TRUE(manager->cachedResponseForRequest(*r));
    EXPECT_EQ(text(manager->cachedResponseForRequest(*r)->response->data()), "payload");

    LWCacheDBHelper::sharedInstance().executeUpdate("DROP TRIGGER refuse_rows");
    relaunch();
    EXPECT_FALSE(manager->cachedResponseForRequest(*r)) << "nothing reached the file";
}

// Requests a and b differ in URL but share a key, so b gets the body stored for a. Request c has
// a's URL without the custom key and must miss, which shows that the key replaces the URL instead
// of adding to it.
TEST_F(CacheManagerTest, CustomKeySelectsTheEntry) {
    auto a = request("one");
    a->setLw_cacheKey("shared-feed");
    manager->storeCachedResponse(answer("one", "from one"), *a);
    auto b = request("two");
    b->setLw_cacheKey("shared-feed");
    auto c = request("one");  // same URL, own key
    manager->clearMemoryCache();
    ASSERT_TRUE(manager->cachedResponseForRequest(*b));
    EXPECT_EQ(text(manager->cachedResponseForRequest(*b)->response->data()), "from one");
    EXPECT_FALSE(manager->cachedResponseForRequest(*c));
}

TEST_F(CacheManagerTest, ExpiredPurgeKeepsEntriesWithoutExpiryAndForgetsPurgedOnes) {
    auto forever = request("forever");
    auto never = answer("forever", "kept");
    never->createDate = kStartTime;
    // Both settings have to be 0 here: a default would give the record an expiry, and so would a
    // bound. The second entry still expires because its request names 60 seconds itself, and the
    // clock is then moved 120 ahead.
    manager->defaultExpireTime = 0;  // no lifetime: the entry never expires
    manager->maxCacheAge = 0;
    manager->storeCachedResponse(never, *forever);
    ASSERT_FALSE(never->expireDate);

    auto shortLived = request("short", 60);
    manager->storeCachedResponse(answer("short", "gone"), *shortLived);
    KVClock::advance(120);

    bool done = false;
    manager->removeAllExpiredResponse([&] { done = true; });
    // The purge is drained first and the main run loop is run after it, so that a completion
    // delivered through that loop has been called before it is checked.
    manager->waitForPendingWrites();
    RunLoop::main().runUntilIdle(10);
    EXPECT_TRUE(done);
    EXPECT_TRUE(fromDisk(*forever));
    EXPECT_TRUE(manager->cachedResponseForRequest(*forever));
    EXPECT_FALSE(fromDisk(*shortLived));
    EXPECT_FALSE(manager->cachedResponseForRequest(*shortLived)) << "purged entry still served from memory";
}

TEST_F(CacheManagerTest, PurgeSinceDateAndRemoveAll) {
    auto old = request("old");
    manager->storeCachedResponse(answer("old", "o"), *old);
    KVClock::advance(100);
    auto recent = request("recent");
    manager->storeCachedResponse(answer("recent", "r"), *recent);
    // The cut falls between the two entries: one was created at kStartTime, the other 100 seconds
    // later. With a cut at 50 the newer one goes and the older one stays, so the purge works
    // forward from the date.
    manager->removeCachedResponsesSinceDate(kStartTime + 50, nullptr);
    manager->waitForPendingWrites();
    EXPECT_TRUE(manager->cachedResponseForRequest(*old));
    EXPECT_FALSE(manager->cachedResponseForRequest(*recent));

    int completions = 0;
    manager->removePersistedResponseWithCacheKey("", [&] { ++completions; });
    manager->removeAllCachedResponsesOnCompletion([&] { ++completions; });
    manager->waitForPendingWrites();
    RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(manager->cachedResponseForRequest(*old));
}

TEST_F(CacheManagerTest, ZeroCapacityNeverWipesAndSmallCapacityTrims) {
    auto unbounded = LWCacheManager::create(0);
    // Both managers work on the container's one database file, so the five rows written through
    // this one are still there when the fixture's manager trims below.
    LWCacheManager::setSharedManager(unbounded);
    unbounded->diskCacheCapacity = 0;
    for (int i = 0; i < 5; ++i) unbounded->storeCachedResponse(answer("z", "body"), *request("z" + std::to_string(i)));
    unbounded->waitForPendingWrites();
    unbounded->clearMemoryCache();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(unbounded->cachedResponseForRequest(*request("z" + std::to_string(i))));

    // A capacity of 0 means no limit, whereas 1 is exceeded by any database file. Trimming must
    // then drop older rows such as z0 yet keep the answer just written, or a small capacity would
    // make the cache useless.
    manager->diskCacheCapacity = 1;  // every write finds the file too big
    LWCacheManager::setSharedManager(manager);
    manager->storeCachedResponse(answer("last", "only"), *request("last"));
    manager->clearMemoryCache();
    EXPECT_TRUE(fromDisk(*request("last")));
    EXPECT_FALSE(fromDisk(*request("z0")));
}

// The clock stands still in this test, so an expected expiry is kStartTime plus the lifetime that
// results. The entry starts out with the default lifetime, which is what NaN has to leave in
// place.
TEST_F(CacheManagerTest, SetCacheExpireTimeChangesTheStoredExpiry) {
    struct Case {
        const char* record;
        double seconds, maxCacheAge, expectedExpiry;
    } cases[] = {
        {"thirty seconds", 30, 604800, kStartTime + 30},
        {"infinity is held to the bound", INFINITY, 604800, kStartTime + 604800},
        {"infinity without a bound is the longest lifetime", INFINITY, 0, kStartTime + kLWDeltaSecondsMax},
        {"NaN changes nothing", NAN, 604800, kStartTime + 604800},
    };
    int i = 0;
    for (const Case& c : cases) {
        manager->maxCacheAge = c.maxCacheAge;
        auto r = request("feed" + std::to_string(i++));
        manager->storeCachedResponse(answer("feed", "x"), *r);
        // Called straight after the store, when the insert may still be queued; the new expiry has
        // to end up in the row all the same.
        manager->setCacheExpireTime(c.seconds, *r);
        auto stored = fromDisk(*r);
        ASSERT_TRUE(stored) << c.record;
        EXPECT_EQ(*stored->expireDate, c.expectedExpiry) << c.record;
        // The memory copy is checked as well as the row, because a change that reached only one of
        // them would make the expiry depend on which layer answers.
        EXPECT_EQ(*manager->cachedResponseForRequest(*r)->expireDate, c.expectedExpiry) << c.record;
    }
}

// Six threads use ten paths each, 60 keys in all, against a memory limit of 8, so lookups keep
// falling through to the database. The body equals the path, which lets a thread recognise an
// answer that belongs to another key.
TEST_F(CacheManagerTest, ManyThreadsNeverSeeAnotherRequestsAnswer) {
    manager->setMemoryCacheCountLimit(8);  // force misses to the database
    std::atomic<int> wrong{0}, found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                const std::string path = "t" + std::to_string(t) + "/" + std::to_string(i % 10);
                auto r = request(path);
                // Rounds 0 to 9 store the ten paths and rounds 10 to 39 only read them again. As a
                // path is always stored before its first lookup, all 6 * 40 = 240 lookups must
                // hit.
                if (i < 10) manager->storeCachedResponse(answer(path, path), *r);
                if (auto hit = manager->cachedResponseForRequest(*r)) {
                    ++found;
                    if (text(hit->response->data()) != path) ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(found.load(), 6 * 40);
}

TEST_F(CacheManagerTest, ClearedMemoryLetsGoOfItsRecordsAndRefillsUnderOtherKeys) {
    const std::vector<std::string> paths{"a", "b", "c"};
    std::vector<std::weak_ptr<LWCachedResponse>> held;
    for (const auto& path : paths) {
        auto record = answer(path, "body " + path);
        held.push_back(record);
        manager->storeCachedResponse(record, *request(path));
    }
    // A queued write may hold on to its record. Once the queue is empty the memory cache is the
    // only owner left, so the weak pointers tell exactly whether it keeps or releases the records.
    manager->waitForPendingWrites();
    for (const auto& weak : held) ASSERT_FALSE(weak.expired()) << "kept by the memory cache";
    manager->clearMemoryCache();
    for (const auto& weak : held) EXPECT_TRUE(weak.expired()) << "a cleared cache holds no answer";

    // Read back in another order, so the emptied entries take other keys.
    std::map<std::string, LWCachedResponsePtr> first;
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        first[*path] = manager->cachedResponseForRequest(*request(*path));
        ASSERT_TRUE(first[*path]) << *path;
    }
    for (const auto& path : paths) {
        auto again = manager->cachedResponseForRequest(*request(path));
        EXPECT_EQ(again, first[path]) << path << " is answered from memory";
        EXPECT_EQ(text(again->response->data()), "body " + path);
    }
}

TEST_F(CacheManagerTest, MemoryWarningEmptiesMemoryOnly) {
    auto r = request("warn");
    manager->storeCachedResponse(answer("warn", "x"), *r);
    manager->waitForPendingWrites();
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
    RunLoop::main().runUntilIdle(10);
    // Changes the row behind the manager's back, after the store was drained so that there is a
    // row to change. A lookup still answered from memory would report the old version instead of
    // 9.
    LWCacheDBHelper::sharedInstance().executeUpdate("UPDATE TBL_LW_CACHE_RESPONSE SET version = 9");
    auto reread = manager->cachedResponseForRequest(*r);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->version, 9) << "read again from the database";
}

}  // namespace
