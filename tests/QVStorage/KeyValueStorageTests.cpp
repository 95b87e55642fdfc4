// The key-value storage facades and the cache under them, on real SQLite
// files in a temporary app container.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "QVStorage/KVCache.h"
#include "QVStorage/QVStorage.h"
#include "Runtime/Runtime.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every test works on the process-wide shared cache and prefix, so both are reset before and after
// it. The clock is a manual one, which lets expiry be tested by moving time instead of waiting.
class KeyValueStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is set before the cache is reset, so the next access to the shared cache opens
        // its database in this test's container.
        KVAppContainer::setRoot(container_.str());
        KVCache::resetSharedCacheForTesting();
        QVStorageConfig::sharedInstance()->setPrefixKey(std::nullopt);
        // An arbitrary fixed start; the tests only use times relative to it.
        KVClock::useManualClock(1'700'000'000);
    }
    void TearDown() override {
        // Work still queued on the main loop runs first, while the test's cache and manual clock
        // are still in place.
        RunLoop::main().runUntilIdle(10);
        KVCache::resetSharedCacheForTesting();
        QVStorageConfig::sharedInstance()->setPrefixKey(std::nullopt);
        KVClock::useRealClock();
    }

    // Simulates a relaunch: the next access opens the database file again.
    static void relaunch() { KVCache::resetSharedCacheForTesting(); }
    // Looks up the cache by its final key, past the facades, so a test can check the rewritten key
    // itself.
    static std::optional<json> raw(const std::string& cacheKey) {
        return KVCache::sharedCache()->objectForKey(cacheKey);
    }
    static void prefix(std::optional<std::string> p) { QVStorageConfig::sharedInstance()->setPrefixKey(std::move(p)); }

    kvtest::TempDir container_{"kv-storage"};
};

TEST_F(KeyValueStorageTest, KeysAreRewrittenWithTheGlobalAndUserPrefixes) {
    struct Case {
        const char* name;
        std::optional<std::string> prefix;
        bool perUser;
        std::optional<std::string> key;
        std::string cacheKey;
    };
    // The cache key is "qv__" plus the key, with the user prefix and another "__" between them for
    // per-user entries. A nil key counts as empty, but a nil prefix is written out as "(null)". An
    // empty prefix adds only its separator: "qv__" + "" + "__" + "k" gives "qv____k".
    const Case cases[] = {
        {"global", std::nullopt, false, "kLastBindedDeviceToken", "qv__kLastBindedDeviceToken"},
        {"global nil key", std::nullopt, false, std::nullopt, "qv__"},
        {"member 8812", "8812", true, "kQVSearchRecordsKey", "qv__8812__kQVSearchRecordsKey"},
        {"no prefix yet", std::nullopt, true, "k", "qv__(null)__k"},
        {"empty prefix", "", true, "k", "qv____k"},
        {"member, nil key", "8812", true, std::nullopt, "qv__8812__"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefix(c.prefix);
        // Each case stores a different number, so a value left by an earlier case cannot satisfy a
        // later one.
        const json value = {{"n", ++n}};
        if (c.perUser) {
            QVUserStorage::setObjectForKey(value, c.key);
            EXPECT_EQ(QVUserStorage::objectForKey(c.key), value);
            EXPECT_TRUE(QVUserStorage::containsObjectForKey(c.key));
        } else {
            QVStorage::setObjectForKey(value, c.key);
            EXPECT_EQ(QVStorage::objectForKey(c.key), value);
        }
        EXPECT_EQ(raw(c.cacheKey), value);
    }

    // A per-user entry is a global entry under "<prefix>__<key>".
    prefix("8812");
    QVUserStorage::setObjectForKey("history", "k");
    // The global facade adds "qv__" to "8812__k" and so arrives at the same cache key,
    // "qv__8812__k".
    EXPECT_EQ(QVStorage::objectForKey("8812__k"), "history");
    // The prefix is read at each call: another member sees nothing, and the
    // former member's entry stays where it was.
    prefix("9001");
    EXPECT_FALSE(QVUserStorage::objectForKey("k"));
    EXPECT_FALSE(QVUserStorage::containsObjectForKey("k"));
    prefix("8812");
    EXPECT_EQ(QVUserStorage::objectForKey("k"), "history");
}

TEST_F(KeyValueStorageTest, ValuesSurviveARelaunchWithTheirTypes) {
    // One value of each JSON kind that could lose its type on the way to disk. The last is a
    // string that happens to contain JSON text and must come back as a string, not as an object.
    const json values[] = {"text",
                           42,
                           -7.25,
                           true,
                           json::array({1, "two", nullptr}),
                           json{{"a", {{"b", 1}}}},
                           "茶叶",
                           R"({"json":"text"})"};
    for (size_t i = 0; i < std::size(values); ++i) QVStorage::setObjectForKey(values[i], "v" + std::to_string(i));
    prefix("8812");
    QVUserStorage::setObjectForKeyWithCost(json::array({"shop1", "shop2"}), "kShops", 10);

    // Dropping the shared cache discards its memory, so the reads below have to be answered from
    // the database file.
    relaunch();
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(QVStorage::objectForKey("v" + std::to_string(i)), values[i]) << i;
    EXPECT_EQ(QVUserStorage::objectForKey("kShops"), json::array({"shop1", "shop2"}));

    // Storing nil removes; so does removeObjectForKey.
    QVStorage::setObjectForKey(std::nullopt, "v0");
    QVStorage::removeObjectForKey("v1");
    relaunch();
    EXPECT_FALSE(QVStorage::containsObjectForKey("v0"));
    EXPECT_FALSE(QVStorage::objectForKey("v1"));
    // A neighbour that was not removed shows that the two removals took only their own keys.
    EXPECT_TRUE(QVStorage::containsObjectForKey("v2"));
}

TEST_F(KeyValueStorageTest, MemoryEvictionKeepsEntriesOnDisk) {
    auto cache = KVCache::sharedCache();
    // With room for two entries in memory, five stores leave two there. All five must still read
    // back, so the others have to come from disk.
    cache->setMemoryCountLimit(2);
    for (int i = 0; i < 5; ++i) QVStorage::setObjectForKey(i, "k" + std::to_string(i));
    EXPECT_EQ(cache->memoryCount(), 2u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(QVStorage::objectForKey("k" + std::to_string(i)), i);
    // A cost of 500 is over the whole limit of 100, so memory cannot keep this entry within its
    // limit, yet the read must still find it.
    cache->setMemoryCostLimit(100);
    QVStorage::setObjectForKeyWithCost("big", "big", 500);
    EXPECT_EQ(QVStorage::objectForKey("big"), "big");
}

TEST_F(KeyValueStorageTest, AgeLimitsExpireEntriesSyncAndAsync) {
    QVStorage::setObjectForKeyWithAgeLimit("sync", "s", 60);
    QVStorage::setObjectForKeyWithCostAgeLimit("costly", "c", 5, 60);
    // The completion runs off the main thread, so the test blocks on a promise until it has been
    // called. The wait also makes sure the entry is stored before the clock moves.
    std::promise<void> stored;
    QVStorage::setObjectAsyncForKeyWithAgeLimitCompletion(
        "async", "a", 60, [&](const std::shared_ptr<KVCache>& cache, const std::string& key, const auto& object) {
            EXPECT_EQ(cache, KVCache::sharedCache());
            EXPECT_EQ(key, "qv__a");
            EXPECT_EQ(object, json("async"));
            EXPECT_FALSE(KVIsMainThread());
            stored.set_value();
        });
    stored.get_future().wait();
    QVStorage::setObjectForKey("forever", "f");
    // A limit of 0 means the entry does not expire, not that it expires at once.
    QVStorage::setObjectForKeyWithAgeLimit("no limit", "z", 0);

    // The limits are 60 s: at 59 s all three entries are still there, and the further 2 s below
    // bring them to 61 s and past the limit.
    KVClock::advance(59);
    for (const char* key : {"s", "c", "a"}) EXPECT_TRUE(QVStorage::containsObjectForKey(key)) << key;
    KVClock::advance(2);
    for (const char* key : {"s", "c", "a"}) {
        // Both calls are checked because an expired entry must be neither reported as present nor
        // handed out.
        EXPECT_FALSE(QVStorage::containsObjectForKey(key)) << key;
        EXPECT_FALSE(QVStorage::objectForKey(key)) << key;
    }
    EXPECT_EQ(QVStorage::objectForKey("f"), "forever");
    EXPECT_EQ(QVStorage::objectForKey("z"), "no limit");

    // Expiry also holds for entries read back from disk after a relaunch.
    QVStorage::setObjectForKeyWithAgeLimit("later", "l", 10);
    relaunch();
    KVClock::advance(11);
    EXPECT_FALSE(QVStorage::objectForKey("l"));

    QVStorage::setObjectForKeyWithAgeLimit("old", "o", 5);
    KVClock::advance(6);
    // The entry is 6 s old with a limit of 5 s. The relaunch that follows makes the check look at
    // the reopened database instead of memory.
    QVStorage::removeExpiredObjects();
    relaunch();
    EXPECT_FALSE(QVStorage::containsObjectForKey("o"));
    EXPECT_EQ(QVStorage::objectForKey("f"), "forever");
}

// A device clock set back after an entry was stored neither makes it fresh
// again nor keeps it alive, in this process or after a relaunch.
TEST_F(KeyValueStorageTest, AgeLimitsCountOnAClockThatDoesNotGoBack) {
    // An entry is fresh only if both clocks agree. Setting the wall clock back cannot hide 61 s
    // that really passed, and a wall clock well before the time of storing makes the entry stale
    // after just 1 s. In the last row the clocks show 19 s and 20 s since storing, both within 60,
    // so a small correction does no harm.
    struct Case {
        const char* record;
        double before;   // seconds on both clocks after storing, before the change
        double setBack;  // seconds the wall clock alone goes back
        double after;    // seconds on both clocks after the change
        bool fresh;
    } cases[] = {
        {"30 s, no change", 30, 0, 0, true},
        {"61 s pass, then the clock goes back an hour", 61, 3600, 0, false},
        {"the clock goes back an hour, then 61 s pass", 0, 3600, 61, false},
        {"the clock goes back an hour at once", 0, 3600, 1, false},
        {"the clock goes back a second within the minute", 10, 1, 10, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each row runs once against the live cache and once after a relaunch, because the age has
        // to be judged correctly from the stored record too.
        for (const bool relaunched : {false, true}) {
            const std::string key = "e" + std::to_string(n++);
            const double start = KVClock::wallNow();
            QVStorage::setObjectForKeyWithAgeLimit("v", key, 60);
            KVClock::advance(c.before);
            // Moves the wall clock alone, while the advances before and after it move both clocks.
            KVClock::setWall(KVClock::wallNow() - c.setBack);
            KVClock::advance(c.after);
            if (relaunched) relaunch();
            EXPECT_EQ(QVStorage::containsObjectForKey(key), c.fresh) << c.record << (relaunched ? ", relaunched" : "");
            EXPECT_EQ(QVStorage::objectForKey(key).has_value(), c.fresh)
                << c.record << (relaunched ? ", relaunched" : "");
            // The counter has already gone up, so the first pass jumps 10000 s ahead of its start.
            // That outweighs the largest step back of 3600 s.
            KVClock::setWall(start + 10000 * n);  // each case starts later than the last one stored
        }
    }

    // Removing expired entries drops one stored in the wall clock's future
    // from the disk: it stays gone when the clock is right again.
    const double start = KVClock::wallNow();
    QVStorage::setObjectForKeyWithAgeLimit("v", "future", 60);
    // The entry now carries a storing time an hour ahead of the wall clock.
    KVClock::setWall(start - 3600);
    QVStorage::removeExpiredObjects();
    // One second after storing, the entry would be well within its 60 s if it were still on disk,
    // so its absence shows it was really deleted and not just hidden.
    KVClock::setWall(start + 1);
    relaunch();
    EXPECT_FALSE(QVStorage::containsObjectForKey("future"));
}

TEST_F(KeyValueStorageTest, TrimRemovesWhatWasNotUsedSinceTheDate) {
    const double start = KVClock::wallNow();
    QVStorage::setObjectForKey(1, "read");
    QVStorage::setObjectForKey(2, "untouched");
    KVClock::advance(100);
    EXPECT_EQ(QVStorage::objectForKey("read"), 1);  // a read counts as use
    // The trim must work from use times kept on disk, so the read above has to have been recorded
    // there and not only in memory.
    relaunch();
    // The cutoff lies between the two uses: "untouched" was last used at 0 s and "read" at 100 s,
    // so only the first is older than 50 s. The call goes through the per-user facade, yet it
    // trims global entries as well.
    QVUserStorage::trimToDate(start + 50);
    EXPECT_TRUE(QVStorage::containsObjectForKey("read"));
    EXPECT_FALSE(QVStorage::containsObjectForKey("untouched"));

    std::promise<void> trimmed;
    // The clock stands at 100 s after the start, so a cutoff at 1000 s is later than any use and
    // even the entry just read must go.
    QVStorage::trimToDateAsync(start + 1000, [&](const std::shared_ptr<KVCache>&) { trimmed.set_value(); });
    trimmed.get_future().wait();
    EXPECT_FALSE(QVStorage::containsObjectForKey("read"));
}

TEST_F(KeyValueStorageTest, WholeCacheOperationsReachEveryEntry) {
    QVStorage::setObjectForKey("token", "kLastBindedDeviceToken");
    prefix("8812");
    QVUserStorage::setObjectForKey("a", "k");
    prefix("9001");
    QVUserStorage::setObjectForKey("b", "k");

    // The prefix is 9001 at this point, but the call empties the whole cache: the global token and
    // the entry of member 8812 go too.
    QVUserStorage::removeAllObjects();
    EXPECT_FALSE(QVStorage::objectForKey("kLastBindedDeviceToken"));
    EXPECT_FALSE(QVStorage::objectForKey("8812__k"));
    EXPECT_FALSE(QVUserStorage::objectForKey("k"));

    // The network layer empties the store by class name at logout.
    QVStorage::setObjectForKey("again", "g");
    // Finds the class by its name at run time, so renaming or unregistering it would still compile
    // and only show up here.
    objc::Class* cls = objc::lookUpClass("QVStorage");
    ASSERT_NE(cls, nullptr);
    objc::sendClass<void()>(cls, "removeAllObjects");
    relaunch();
    EXPECT_FALSE(QVStorage::containsObjectForKey("g"));

    // And the asynchronous forms.
    QVStorage::setObjectForKey("x", "x");
    std::promise<void> emptied;
    QVUserStorage::removeAllObjectsAsync([&](const std::shared_ptr<KVCache>&) { emptied.set_value(); });
    emptied.get_future().wait();
    EXPECT_FALSE(QVStorage::containsObjectForKey("x"));
}

TEST_F(KeyValueStorageTest, AsynchronousKeyOperationsUseTheSameKeys) {
    prefix("8812");
    // Each step waits for its promise before the next begins, because every operation relies on
    // the result of the one before. The completions hold the promises by reference, so the test
    // must not return while one is outstanding.
    std::promise<void> stored, read, contained, removed;
    QVUserStorage::setObjectAsyncForKeyCompletion(
        json{{"id", 1}}, "r", [&](const std::shared_ptr<KVCache>&, const std::string& key, const auto&) {
            EXPECT_EQ(key, "qv__8812__r");
            stored.set_value();
        });
    stored.get_future().wait();
    QVUserStorage::objectForKeyAsync("r", [&](const std::shared_ptr<KVCache>&, const std::string&, const auto& object) {
        EXPECT_EQ(object, (json{{"id", 1}}));
        read.set_value();
    });
    read.get_future().wait();
    QVUserStorage::containsObjectForKeyAsync("r", [&](bool contains) {
        EXPECT_TRUE(contains);
        contained.set_value();
    });
    contained.get_future().wait();
    QVUserStorage::removeObjectForKeyAsync(
        "r", [&](const std::shared_ptr<KVCache>&, const std::string& key, const auto& object) {
            EXPECT_EQ(key, "qv__8812__r");
            // The removal's completion gets the key but no object.
            EXPECT_FALSE(object);
            removed.set_value();
        });
    removed.get_future().wait();
    // Read through the global facade, "8812__r" is the same cache key, so this confirms the
    // removal without the per-user calls.
    EXPECT_FALSE(QVStorage::containsObjectForKey("8812__r"));
    // Nil completions are allowed.
    QVUserStorage::setObjectAsyncForKeyWithCostCompletion(1, "n", 1, nullptr);
    QVUserStorage::setObjectAsyncForKeyWithCostAgeLimitCompletion(2, "m", 1, 100, nullptr);
    QVStorage::removeExpiredObjectsAsync(nullptr);
    // With no completions there is nothing to wait on, so the loop is run until idle before the
    // two values are read.
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(QVUserStorage::objectForKey("n"), 1);
    EXPECT_EQ(QVUserStorage::objectForKey("m"), 2);
}

TEST_F(KeyValueStorageTest, AnUnreadableDatabaseIsSetAsideAndReplaced) {
    // The path is taken now because the files are replaced only after the cache has been dropped.
    const std::string path = KVCache::sharedCache()->path();
    QVStorage::setObjectForKey("lost", "k");
    KVCache::resetSharedCacheForTesting();
    // SQLite keeps recent writes in the -wal file and its index in -shm. Both go with the main
    // file, so nothing of the old database is left beside the junk.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
    // A page of plain x characters lacks the header a SQLite file starts with, so it cannot be
    // opened as a database.
    kvtest::writeFile(path, std::string(4096, 'x'));

    std::vector<std::string> logs;
    // The sink writes into a local vector, so the previous sink is put back as soon as the cache
    // has been opened. The open happens in the call between the two, which is where the message is
    // expected.
    KVLogSink previous = KVSetLogSink([&](const std::string& line) { logs.push_back(line); });
    auto cache = KVCache::sharedCache();
    KVSetLogSink(previous);
    EXPECT_TRUE(cache->hasDiskStore());
    EXPECT_TRUE(fs::exists(path + ".corrupt"));
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                            [](const std::string& line) { return line.find("is corrupt") != std::string::npos; }));
    // The old entry is simply missing from the new database; the lookup gives no value instead of
    // failing.
    EXPECT_FALSE(QVStorage::objectForKey("k"));
    QVStorage::setObjectForKey("kept", "k");
    relaunch();
    // Reading the value after a relaunch proves that the replacement is a working file on disk and
    // not a cache held in memory only.
    EXPECT_EQ(QVStorage::objectForKey("k"), "kept");
}

}  // namespace
