/*
 * Drives the adjacent-image prefetcher against a local test server and judges it by its map of
 * started operations, by how many requests the server saw for a file name, and by the error lines
 * a recording logger caught. Loads finish asynchronously, so the tests pump the main run loop
 * until an expected count is reached, then run it until idle before asserting that nothing further
 * arrived. The environment, the cache manager and the log mask are shared between tests. The
 * fixture therefore resets the environment and installs a new logger first, and restores the mask
 * last.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include "JQLog/JQLogConfig.h"
#include "JQUI/Media/JQImagePrefetcherStrategy.h"
#include "support/RecordingLogger.h"
#include "support/WebImageTestEnvironment.h"

namespace {

class PrefetcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        env().reset();
        logger = std::make_shared<kvtest::RecordingLogger>();
        KVLog::add(logger);
    }
    // Pending main-loop work runs while this test's logger is still registered. The log mask lives
    // in a singleton and one test narrows it, so it is put back here, where it is restored even if
    // an assertion ends that test early.
    void TearDown() override {
        RunLoop::main().runUntilIdle(10);
        KVLog::remove(logger);
        JQLogConfig::sharedInstance()->setCommenLogLevel(7);
    }
    static kvtest::WebImageTestEnvironment& env() { return kvtest::WebImageTestEnvironment::shared(); }

    // n published pictures "<prefix>p<i>.png" (a new prefix for each use:
    // the disk cache outlives the tests' fresh memory caches).
    std::vector<std::string> publish(int n, const std::string& prefix = "") {
        std::vector<std::string> urls;
        for (int i = 0; i < n; ++i) {
            urls.push_back(env().publish(prefix + "p" + std::to_string(i) + ".png",
                                         kvtest::WebImageTestEnvironment::picture(4, 4, 10 * i, 0, 0)));
        }
        return urls;
    }
    // Flushes first so that queued messages have reached the logger. The result holds the error
    // lines since SetUp, not since the last call, so callers compare counts or index into the
    // growing list.
    std::vector<std::string> errorLines() {
        KVLog::flushAll();
        std::vector<std::string> lines;
        for (const auto& record : logger->records()) {
            if (record.flag == KVLogFlagError) lines.push_back(record.message);
        }
        return lines;
    }

    std::shared_ptr<kvtest::RecordingLogger> logger;
};

}  // namespace

TEST_F(PrefetcherTest, NeighboursFollowTheModeAndTheEndsOfTheList) {
    // The expected pages form a set because next and previous can be the same page: with two pages
    // in cyclic mode at index 0, the next is 1 and the previous wraps round to 1, which must give
    // one load.
    struct Case {
        int count;
        long mode;
        long index;
        std::set<int> requested;
        bool logged;
        const char* record;
    } cases[] = {
        {1, 1, 0, {}, false, "one page has no neighbour"},
        {2, 1, 0, {1}, false, "cyclic, two pages: the next is also the previous"},
        {2, 1, 1, {0}, false, "cyclic, two pages, from the last"},
        {5, 1, 0, {1, 4}, false, "cyclic from the first wraps back"},
        {5, 1, 4, {0, 3}, false, "cyclic from the last wraps forward"},
        {5, 0, 2, {3}, false, "next only"},
        {5, 0, 4, {}, false, "next only stops at the last page"},
        {5, 7, 1, {2}, false, "any other mode is next only"},
        {5, 0, -1, {}, true, "below the list"},
        {5, 1, 5, {}, true, "past the list"},
    };
    int round = 0;
    for (const auto& c : cases) {
        env().reset();
        const std::string prefix = "case" + std::to_string(++round) + "-";
        // Five pictures are published even when the list given to the strategy is shorter, so that
        // a request for a page beyond its end would be counted too.
        const auto all = publish(5, prefix);
        JQImagePrefetcherStrategy strategy;
        strategy.setAdjacentStrategy(c.mode);
        strategy.setImageUrls(std::vector<std::string>(all.begin(), all.begin() + c.count));
        // The logger lives for the whole test, so error lines from earlier rows are still in it
        // and only the difference belongs to this row.
        const size_t errorsBefore = errorLines().size();
        strategy.prefetchAdjacentImagesAtIndex(c.index);

        std::set<std::string> expected;
        for (int i : c.requested) expected.insert(all[i]);
        std::set<std::string> started;
        // The map is read before the run loop turns, which requires prefetchAdjacentImagesAtIndex
        // to enter its operations, keyed by URL string, before it returns.
        for (const auto& entry : strategy.prefetchMap()) started.insert(entry.first);
        EXPECT_EQ(started, expected) << c.record;
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] {
                size_t seen = 0;
                for (int i = 0; i < 5; ++i) seen += env().requestsFor(prefix + "p" + std::to_string(i) + ".png").size();
                return seen == c.requested.size();
            },
            15))
            << c.record;
        // The sum above could also be reached by two requests for one page and none for another,
        // so the expected pages are checked one by one.
        for (int i : c.requested) {
            EXPECT_EQ(env().requestsFor(prefix + "p" + std::to_string(i) + ".png").size(), 1u) << c.record;
        }
        EXPECT_EQ(errorLines().size() - errorsBefore, c.logged ? 1u : 0u) << c.record;
    }
}

TEST_F(PrefetcherTest, AnIndexOutsideTheListLogsTheListAtErrorLevelOnlyWhenTheMaskAllowsIt) {
    JQImagePrefetcherStrategy strategy;
    strategy.setImageUrls({"https://a.example/1.png", "https://a.example/2.png"});
    strategy.prefetchAdjacentImagesAtIndex(2);
    const auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "index 2 is out of bounds of array (\n    \"https://a.example/1.png\",\n    \"https://a.example/2.png\"\n)");

    // This mask lacks the error bit, so index -3, although outside the list, must add no line and
    // the count stays at 1.
    JQLogConfig::sharedInstance()->setCommenLogLevel(KVLogFlagInfo | KVLogFlagDebug);
    strategy.prefetchAdjacentImagesAtIndex(-3);
    EXPECT_EQ(errorLines().size(), 1u);

    JQImagePrefetcherStrategy empty;  // no list at all: every index is outside it
    JQLogConfig::sharedInstance()->setCommenLogLevel(7);
    empty.prefetchAdjacentImagesAtIndex(0);
    ASSERT_EQ(errorLines().size(), 2u);
    EXPECT_EQ(errorLines()[1], "index 0 is out of bounds of array ()");
    EXPECT_TRUE(empty.prefetchMap().empty());
}

TEST_F(PrefetcherTest, AStringIsRequestedOncePerStrategyEvenAfterItFailed) {
    const auto urls = publish(2);
    const std::string missing = env().server().baseURL(KVServerHost::CDN) + "/qv-backend/images/missing.png";
    JQImagePrefetcherStrategy strategy;
    // The mode is left at its default, which acts as next only: index 0 asks for the missing
    // picture and index 1 for p1. The final map size of 2 confirms that p0 was not requested.
    strategy.setImageUrls({urls[0], missing, urls[1]});
    strategy.prefetchAdjacentImagesAtIndex(0);
    strategy.prefetchAdjacentImagesAtIndex(0);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return env().requestsFor("missing.png").size() == 1; }, 15));
    // The server has seen the request by now, but the client may not have handled the failure yet.
    // Running until idle lets it do so, so the next call really comes after the failure.
    RunLoop::main().runUntilIdle(10);
    strategy.prefetchAdjacentImagesAtIndex(0);  // the failed one stays in the map
    strategy.prefetchAdjacentImagesAtIndex(1);
    strategy.prefetchAdjacentImagesAtIndex(1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return env().requestsFor("p1.png").size() == 1; }, 15));
    RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(env().requestsFor("missing.png").size(), 1u);
    EXPECT_EQ(env().requestsFor("p1.png").size(), 1u);
    EXPECT_EQ(strategy.prefetchMap().size(), 2u);

    // A new list means a new strategy, which asks again for the failed one
    // (the loader's own list of failed URLs does not hold it back).
    JQImagePrefetcherStrategy next;
    next.setImageUrls({urls[0], missing});
    next.prefetchAdjacentImagesAtIndex(0);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return env().requestsFor("missing.png").size() == 2; }, 15));
    RunLoop::main().runUntilIdle(10);
    // The prefetched picture is in the memory cache under its URL string (at
    // the size of a load that names none), and its bytes on disk.
    const std::string key = KVWebImageManager::sharedManager()->cacheKeyForURL(NSURL::URLWithString(urls[1]));
    EXPECT_TRUE(KVWebImageManager::sharedManager()->imageCache()->imageFromMemoryCacheForKey(
        KVWebImageManager::memoryCacheKey(key, KVImageTargetSize{})));
    EXPECT_TRUE(KVWebImageManager::sharedManager()->imageCache()->diskImageDataExistsWithKey(key));
}

TEST_F(PrefetcherTest, ReleasingTheStrategyCancelsALoadStillRunning) {
    // The handler runs on a server thread and may still be waking when the
    // test ends, so what it touches is shared, and the test waits for it
    // to leave before its route goes.
    struct Gate {
        // The mutex and condition variable guard the open flag. The two atomics are polled from
        // the test's thread without the lock.
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<bool> entered{false};
        std::atomic<bool> left{false};
    };
    auto gate = std::make_shared<Gate>();
    env().server().route(KVServerHost::CDN, "GET", "/qv-backend/images/slow.png", [gate](const KVServerRequest&) {
        gate->entered = true;
        {
            std::unique_lock lock(gate->mutex);
            // The predicate covers spurious wake-ups and also the case where the gate is opened
            // before this thread starts to wait.
            gate->opened.wait(lock, [&] { return gate->open; });
        }
        KVServerResponse response;
        response.body = kvtest::WebImageTestEnvironment::picture(4, 4, 0, 0, 255);
        response.contentType = "image/png";
        gate->left = true;
        return response;
    });
    const auto urls = publish(1);
    // Declared outside the inner scope so that the operation can still be inspected after the
    // strategy has been destroyed.
    std::shared_ptr<KVWebImageCombinedOperation> operation;
    {
        JQImagePrefetcherStrategy strategy;
        strategy.setImageUrls({urls[0], env().server().baseURL(KVServerHost::CDN) + "/qv-backend/images/slow.png"});
        strategy.prefetchAdjacentImagesAtIndex(0);
        ASSERT_EQ(strategy.prefetchMap().size(), 1u);
        operation = strategy.prefetchMap().begin()->second;
        // Waiting until the handler has been entered proves that the load is in flight. Without
        // this the strategy could be released before the request had reached the server.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return gate->entered.load(); }, 15));
        EXPECT_FALSE(operation->isCancelled());
    }
    EXPECT_TRUE(operation->isCancelled());
    {
        // The flag changes under the mutex so that the handler cannot test it, find it false and
        // then miss the notification before it sleeps.
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return gate->left.load(); }, 15));
    RunLoop::main().runUntilIdle(10);
}
