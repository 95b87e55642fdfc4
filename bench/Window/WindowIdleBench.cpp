// What the app in a window costs while nobody touches it: korvane-mall
// --window, against the local server, on a private X server (Xvfb), left on
// the screen its first launch stops at (the privacy agreement) once its
// launch work has settled, then measured for KV_IDLE_SECONDS (10 by default):
// the CPU time of its main thread, of the network engine's thread and of the
// whole process, next to a bare GTK window of the same size idle for the same
// time (the reference: what a window alone costs). Counters in milliseconds
// of CPU per idle period, and the app's main thread over the reference.
//
// Times come from the scheduler's accounting (/proc/<pid>/task/<tid>/schedstat,
// nanoseconds on the CPU), so a thread that never wakes costs exactly 0.
#include <benchmark/benchmark.h>

#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "WindowIdleBench: %s\n", why.c_str());
    std::exit(1);
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment, int stdoutFd = -1,
            int fd3 = -1) {
    const pid_t pid = kvtest::spawnProcess(args, extraEnvironment, {.stdoutFd = stdoutFd, .fd3 = fd3});
    if (pid == 0) fail("cannot start " + args[0]);
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Reads from `fd` until `marker` has arrived (or the writer has gone).
std::string readUntil(int fd, const std::string& marker, int seconds) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (text.find(marker) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Nanoseconds each thread of `pid` has run, by thread id, with its name.
struct ThreadTime {
    std::string name;
    uint64_t ns = 0;
};
std::map<pid_t, ThreadTime> threadTimes(pid_t pid) {
    std::map<pid_t, ThreadTime> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const pid_t tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
        ThreadTime t;
        std::ifstream(entry.path() / "comm") >> t.name;
        std::ifstream(entry.path() / "schedstat") >> t.ns;
        out[tid] = t;
    }
    return out;
}

struct IdleCost {
    double mainMs = 0, engineMs = 0, processMs = 0;
    bool engineSeen = false;
};

// CPU time spent between two readings, by the main thread, the network
// engine's thread and all threads present at both.
IdleCost between(pid_t pid, const std::map<pid_t, ThreadTime>& a, const std::map<pid_t, ThreadTime>& b) {
    IdleCost cost;
    for (const auto& [tid, after] : b) {
        auto it = a.find(tid);
        const uint64_t before = it == a.end() ? 0 : it->second.ns;
        const double ms = static_cast<double>(after.ns - before) / 1e6;
        cost.processMs += ms;
        if (tid == pid) cost.mainMs = ms;
        if (after.name == "kv-curl-engine") {
            cost.engineMs += ms;
            cost.engineSeen = true;
        }
    }
    return cost;
}

// Waits until X maps a top-level window (the program's first).
void waitForMap(Display* display, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (true) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) fail("no window was mapped");
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

// Lets a program's start settle: until three seconds in a row pass with
// under a millisecond of CPU each (the app's launch has pauses of a second
// between its steps), or 60 s.
void settle(pid_t pid) {
    auto last = threadTimes(pid);
    int quiet = 0;
    for (int i = 0; i < 60 && quiet < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        auto now = threadTimes(pid);
        quiet = between(pid, last, now).processMs < 1.0 ? quiet + 1 : 0;
        last = std::move(now);
    }
}

IdleCost measureIdle(pid_t pid, double seconds) {
    const auto before = threadTimes(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return between(pid, before, threadTimes(pid));
}

struct XServer {
    pid_t pid = 0;
    std::string display;
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) fail("no pipe");
        pid = spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-noreset"}, {}, -1,
                    fds[1]);
        close(fds[1]);
        const std::string number = readUntil(fds[0], "\n", 20);
        close(fds[0]);
        if (number.empty()) fail("Xvfb did not start");
        display = ":" + number.substr(0, number.find('\n'));
    }
    ~XServer() { stop(pid); }
};

void BM_WindowIdle(benchmark::State& state) {
    const char* secondsText = std::getenv("KV_IDLE_SECONDS");
    const double seconds = secondsText && *secondsText ? std::atof(secondsText) : 10.0;
    char folderTemplate[] = "/tmp/kv-idle-bench-XXXXXX";
    const char* made = mkdtemp(folderTemplate);
    if (!made) fail("no temporary folder");
    const fs::path folder = made;
    fs::create_directories(folder / "container");

    XServer x;
    Display* display = XOpenDisplay(x.display.c_str());
    if (!display) fail("cannot open " + x.display);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    int serverOut[2];
    if (pipe(serverOut) != 0) fail("no pipe");
    const pid_t server = spawn({KV_SERVER_PROGRAM, "--port", "0", "--urls", (folder / "urls.json").string()}, {}, serverOut[1]);
    close(serverOut[1]);
    if (readUntil(serverOut[0], "ready", 30).find("ready") == std::string::npos) fail("the local server did not start");

    const std::vector<std::string> common = {"DISPLAY=" + x.display, "GDK_BACKEND=x11", "WAYLAND_DISPLAY="};
    IdleCost app, reference;
    for (auto _ : state) {
        const pid_t bare = spawn({KV_BARE_WINDOW_PROGRAM}, common);
        waitForMap(display, 30);
        settle(bare);
        reference = measureIdle(bare, seconds);
        stop(bare);

        auto environment = common;
        environment.push_back("KV_CONTAINER=" + (folder / "container").string());
        environment.push_back("KV_KEYCHAIN=" + (folder / "keychain.json").string());
        environment.push_back("KV_SERVER_URLS=" + (folder / "urls.json").string());
        environment.push_back("TZ=Asia/Shanghai");
        const pid_t windowed = spawn({KV_APP_PROGRAM, "--window"}, environment);
        waitForMap(display, 60);
        settle(windowed);
        app = measureIdle(windowed, seconds);
        stop(windowed);
        state.SetIterationTime(seconds);
    }
    stop(server);
    close(serverOut[0]);
    XCloseDisplay(display);
    fs::remove_all(folder);

    state.counters["idle_s"] = seconds;
    state.counters["main_ms"] = app.mainMs;
    state.counters["engine_ms"] = app.engineMs;
    state.counters["process_ms"] = app.processMs;
    state.counters["bare_window_ms"] = reference.processMs;
    state.counters["main_vs_bare"] = reference.processMs > 0 ? app.mainMs / reference.processMs : 0;
    std::printf("idle %.0f s: app main thread %.1f ms, network engine %.1f ms%s, whole app %.1f ms; "
                "bare GTK window %.1f ms (reference)\n",
                seconds, app.mainMs, app.engineMs, app.engineSeen ? "" : " (no engine thread)", app.processMs,
                reference.processMs);
}
BENCHMARK(BM_WindowIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
