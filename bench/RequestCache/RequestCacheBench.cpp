// What the request framework's response cache costs over SQLite itself: a
// cached GET answered from the database (memory cache emptied first, so the
// row is read, unarchived and checked) against a bare prepared select of the
// same row on a second connection to the same file. Reported: ref_per_s (bare
// select), per_s (the cache), x_ref (cache time over select time; the goal
// is 1.5 or less) and x_ref_cpu (the same in this thread's CPU time).
// MemoryHit is the same lookup answered from memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <time.h>

#include "Dispatch/KVClock.h"
#include "Foundation/NSPathUtilities.h"
#include "LWNetworking/Cache/LWCacheDBHelper.h"
#include "LWNetworking/Cache/LWCacheManager.h"

namespace {

constexpr int kSlice = 256;

struct Fixture {
    std::filesystem::path root;
    std::shared_ptr<LWCacheManager> manager;
    std::shared_ptr<LWURLRequest> request;
    sqlite3* raw = nullptr;
    sqlite3_stmt* select = nullptr;

    Fixture() {
        char pattern[] = "/tmp/kv-requestcache-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        KVAppContainer::setRoot(root.string());
        manager = LWCacheManager::create();
        LWCacheManager::setSharedManager(manager);
        request = LWURLRequest::create(NSURL::URLWithString("https://127.0.0.1/xhr/front/goods?page=1"));
        auto record = std::make_shared<LWCachedResponse>();
        std::string body(1024, 'x');
        record->response = std::make_shared<NSCachedURLResponse>(
            std::make_shared<NSHTTPURLResponse>(request->URL(), 200, "HTTP/1.1",
                                                NSHTTPURLResponse::HeaderLines{{"Content-Type", "application/json"},
                                                                               {"ETag", "\"v1\""}}),
            NSData(body.begin(), body.end()));
        manager->storeCachedResponse(record, *request);
        manager->waitForPendingWrites();
        sqlite3_open(LWCacheDBHelper::sharedInstance().defaultDBFilePath().c_str(), &raw);
        sqlite3_prepare_v2(raw, "SELECT * FROM TBL_LW_CACHE_RESPONSE WHERE requestkey = ?", -1, &select, nullptr);
    }
    ~Fixture() {
        sqlite3_finalize(select);
        sqlite3_close(raw);
        manager->waitForPendingWrites();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    // Reset after the row is read, as a well-behaved reader (and the cache)
    // does: a statement left on its row keeps its read transaction open, and
    // the cache's reads would then skip the file locking that opening one
    // costs.
    size_t bareSelect(const std::string& key) {
        sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        size_t bytes = 0;
        if (sqlite3_step(select) == SQLITE_ROW) bytes = static_cast<size_t>(sqlite3_column_bytes(select, 2));
        sqlite3_reset(select);
        return bytes;
    }
};

// Wall time and this thread's CPU time of one slice. Both sides run on the
// benchmark thread, so the CPU ratio is the same comparison without the time
// other processes of a loaded machine take.
struct Seconds {
    double wall = 0, cpu = 0;
    Seconds& operator+=(const Seconds& other) {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

double threadCPUSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class F>
Seconds secondsFor(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCPUSeconds();
    for (int i = 0; i < kSlice; ++i) work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            threadCPUSeconds() - cpuStart};
}

void report(benchmark::State& state, const Seconds& reference, const Seconds& measured, int64_t count) {
    state.counters["ref_per_s"] = count / reference.wall;
    state.counters["per_s"] = count / measured.wall;
    state.counters["x_ref"] = measured.wall / reference.wall;
    state.counters["x_ref_cpu"] = measured.cpu / reference.cpu;
}

// Alternates slices of bare selects and cache lookups, so both meet the same
// load on the machine.
void compare(benchmark::State& state, bool fromDatabase) {
    Fixture fixture;
    const std::string key = fixture.request->lw_cacheKey();
    Seconds reference, measured;
    int64_t count = 0;
    for (auto _ : state) {
        reference += secondsFor([&] { benchmark::DoNotOptimize(fixture.bareSelect(key)); });
        measured += secondsFor([&] {
            if (fromDatabase) fixture.manager->clearMemoryCache();
            benchmark::DoNotOptimize(fixture.manager->cachedResponseForRequest(*fixture.request));
        });
        count += kSlice;
    }
    // The figure counts only if the lookups answered the stored row.
    fixture.manager->clearMemoryCache();
    auto answer = fixture.manager->cachedResponseForRequest(*fixture.request);
    if (!answer || answer->response->data().size() != 1024 || fixture.bareSelect(key) == 0)
        state.SkipWithError("the cached answer was not found");
    report(state, reference, measured, count);
}

void BM_CachedGetFromDatabase(benchmark::State& state) { compare(state, true); }
BENCHMARK(BM_CachedGetFromDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CachedGetMemoryHit(benchmark::State& state) { compare(state, false); }
BENCHMARK(BM_CachedGetMemoryHit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
