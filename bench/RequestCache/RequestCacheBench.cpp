// What the request framework's response cache costs over SQLite itself: a
// cached GET answered from the database (memory cache emptied first, so the
// row is read, unarchived and checked) against a bare prepared select of the
// same row on a second connection to the same file. Reported: ref_per_s (bare
// select), per_s (the cache) and x_ref (cache time over select time; the goal
// is 1.5 or less). MemoryHit is the same lookup answered from memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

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
    size_t bareSelect(const std::string& key) {
        sqlite3_reset(select);
        sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        size_t bytes = 0;
        if (sqlite3_step(select) == SQLITE_ROW) bytes = static_cast<size_t>(sqlite3_column_bytes(select, 2));
        return bytes;
    }
};

template <class F>
double secondsFor(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSlice; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, double reference, double measured, int64_t count) {
    state.counters["ref_per_s"] = count / reference;
    state.counters["per_s"] = count / measured;
    state.counters["x_ref"] = measured / reference;
}

// Alternates slices of bare selects and cache lookups, so both meet the same
// load on the machine.
void compare(benchmark::State& state, bool fromDatabase) {
    Fixture fixture;
    const std::string key = fixture.request->lw_cacheKey();
    double reference = 0, measured = 0;
    int64_t count = 0;
    for (auto _ : state) {
        reference += secondsFor([&] { benchmark::DoNotOptimize(fixture.bareSelect(key)); });
        measured += secondsFor([&] {
            if (fromDatabase) fixture.manager->clearMemoryCache();
            benchmark::DoNotOptimize(fixture.manager->cachedResponseForRequest(*fixture.request));
        });
        count += kSlice;
    }
    report(state, reference, measured, count);
}

void BM_CachedGetFromDatabase(benchmark::State& state) { compare(state, true); }
BENCHMARK(BM_CachedGetFromDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CachedGetMemoryHit(benchmark::State& state) { compare(state, false); }
BENCHMARK(BM_CachedGetMemoryHit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
