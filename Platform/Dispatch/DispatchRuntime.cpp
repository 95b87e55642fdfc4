/*
 * Builds the shared runtime on first use, stops its threads at exit and settles which thread
 * counts as the main one. The clock calls in here after its time has moved or its source was
 * swapped. The scheduler is then brought up to date before the run loop is woken, so that the loop
 * finds the new state.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Dispatch/DispatchRuntime.h"

namespace kv::dispatch {

void fatal(const std::string& message) {
    std::fprintf(stderr, "Dispatch: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {

unsigned poolSize() {
    // The floor of 4 also covers hardware_concurrency() answering 0, which it may do when the
    // count is unknown.
    return std::max(4u, std::thread::hardware_concurrency());
}

struct ShutdownAtExit {
    ~ShutdownAtExit() { runtime().shutdown(); }
};

}  // namespace

Runtime::Runtime()
    : pool(poolSize()),
      mainQueue(std::make_shared<DispatchQueue>(DispatchQueue::Kind::Main, "com.apple.main-thread")),
      globalQueues{
          std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "com.apple.root.user-initiated-qos", Band::High),
          std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "com.apple.root.default-qos", Band::Default),
          std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "com.apple.root.utility-qos", Band::Low),
          std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "com.apple.root.background-qos",
                                          Band::Background),
      } {}

void Runtime::backgroundWorkDone() {
    // fetch_sub returns the value before the subtraction: 1 means that this was the last pending
    // block, while going from 3 to 2 wakes nobody.
    if (backgroundPending.fetch_sub(1) == 1) loop.wakeIdleWaiters();
}

void Runtime::shutdown() {
    scheduler.shutdown();
    pool.shutdown(std::chrono::milliseconds(250));
}

Runtime& runtime() {
    // Never destroyed (see DispatchRuntime.h); the guard, constructed right after,
    // stops the threads when static objects are destroyed at exit.
    static NoDestroy<Runtime> instance;
    static ShutdownAtExit guard;
    return instance.get();
}

void requireMainThread(const char* what) {
    auto& rt = runtime();
    const auto self = std::this_thread::get_id();
    std::thread::id expected{};
    // No thread adopted yet: the thread that runs the loop becomes the main
    // one, unless it is a worker of the pool.
    if (rt.mainThread.load() == expected && !WorkerPool::onWorkerThread() &&
        rt.mainThread.compare_exchange_strong(expected, self)) {
        return;
    }
    // Also reached by a thread that lost the exchange above, and by a pool worker while no thread
    // is adopted.
    if (rt.mainThread.load() != self) fatal(std::string(what) + " must be called on the main thread");
}

void clockAdvanced() {
    auto& rt = runtime();
    rt.scheduler.releaseDue();
    rt.scheduler.clockChanged();
    rt.loop.wake();
}

void clockSwapped(double monotonicDelta) {
    auto& rt = runtime();
    rt.scheduler.rebase(monotonicDelta);
    rt.loop.wake();
}

}  // namespace kv::dispatch

bool KVIsMainThread() {
    const auto main = kv::dispatch::runtime().mainThread.load();
    // Until a thread is adopted, the process's first thread counts as the main one; on Linux its
    // thread id equals the process id.
    if (main == std::thread::id{}) return ::gettid() == ::getpid();
    return main == std::this_thread::get_id();
}
