// The web engine's share of a launch, and of an idle app:
//   ProcessWithWebView/<mode>  a fresh process (kv-web-probe) that returns at
//       once (floor), makes a web view as the pool does at launch (make), or
//       also shows a first, blank page (load); median ms a process. "make"
//       near "floor" means a web view made ahead of need starts nothing.
//   IdleLoopWakeups  the engine started and idle, the main loop left to run
//       for a second with no work: how many times it woke (waits a second).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "WebKit/WKWebView.h"

extern char** environ;

namespace {

double runMilliseconds(const char* mode) {
    char* argv[] = {const_cast<char*>(KV_WEB_PROBE), const_cast<char*>(mode), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, KV_WEB_PROBE, &actions, nullptr, argv, environ) != 0) std::abort();
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void ProcessWithWebView(benchmark::State& state) {
    static const char* const modes[] = {"floor", "make", "load"};
    const char* mode = modes[state.range(0)];
    std::vector<double> times;
    for (auto _ : state) times.push_back(runMilliseconds(mode));
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.SetLabel(mode);
}
BENCHMARK(ProcessWithWebView)->Arg(0)->Arg(1)->Arg(2)->Iterations(10)->Unit(benchmark::kMillisecond);

class CountingSource : public RunLoopEventSource {
public:
    explicit CountingSource(std::shared_ptr<RunLoopEventSource> inner) : inner_(std::move(inner)) {}
    bool dispatchPending() override { return inner_->dispatchPending(); }
    void wait(double seconds) override {
        ++waits;
        inner_->wait(seconds);
    }
    void wake() override { inner_->wake(); }
    long waits = 0;

private:
    std::shared_ptr<RunLoopEventSource> inner_;
};

class Finish : public WKNavigationDelegate {
public:
    bool done = false;
    void webViewDidFinishNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) override { done = true; }
};

void IdleLoopWakeups(benchmark::State& state) {
    RunLoop::main().adoptCurrentThreadAsMain();
    auto view = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 667));
    auto finish = std::make_shared<Finish>();
    view->setNavigationDelegate(finish);
    view->loadHTMLString("<html><body></body></html>", nullptr);
    if (!RunLoop::main().runUntil([&] { return finish->done; }, 30)) {
        state.SkipWithError("the engine did not start");
        return;
    }
    RunLoop::main().runFor(0.5);  // whatever the page still has to do
    auto engine = RunLoop::main().eventSource();
    auto counting = std::make_shared<CountingSource>(engine);
    RunLoop::main().setEventSource(counting);
    long seconds = 0;
    for (auto _ : state) {
        RunLoop::main().runFor(1.0);
        ++seconds;
    }
    RunLoop::main().setEventSource(engine);
    state.counters["waits_per_s"] = static_cast<double>(counting->waits) / static_cast<double>(seconds);
}
BENCHMARK(IdleLoopWakeups)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
