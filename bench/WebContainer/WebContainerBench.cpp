// What a web page screen pays for its web view: taking a rested one from
// the pool (and handing it back) against making a new one.
#include <benchmark/benchmark.h>

#include <memory>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "JQWebViewKit/JQWKWebViewPool.h"
#include "UIKit/KVTestDriver.h"

namespace {

void prepare() {
    static const bool ready = [] {
        KVTestDriver::prepareEnvironment();
        return true;
    }();
    (void)ready;
}

void BM_NewWebView(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        auto view = JQBaseWebView::webView();
        benchmark::DoNotOptimize(view.get());
        view.reset();
        RunLoop::main().runUntilIdle();
    }
}
BENCHMARK(BM_NewWebView)->Unit(benchmark::kMillisecond);

void BM_PooledWebView(benchmark::State& state) {
    prepare();
    auto pool = std::make_shared<JQWKWebViewPool>();
    auto holder = std::make_shared<NSObject>();
    // One view that rests between screens, as after a screen closes.
    pool->recycleReusedWebView(pool->getReusedWebViewForHolder(holder));
    for (auto _ : state) {
        state.PauseTiming();
        KVClock::advance(2.5);  // rested long enough to be handed out again
        RunLoop::main().runUntilIdle();
        state.ResumeTiming();
        auto view = pool->getReusedWebViewForHolder(holder);
        benchmark::DoNotOptimize(view.get());
        pool->recycleReusedWebView(view);
        RunLoop::main().runUntilIdle();
    }
    state.counters["idle views"] = static_cast<double>(pool->reusableWebViewSet().size());
}
BENCHMARK(BM_PooledWebView)->Unit(benchmark::kMillisecond);

}  // namespace
