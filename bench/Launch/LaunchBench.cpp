// The app's headless launch, from exec to exit, next to its floor: a program
// linked with the same libraries that returns at once. Each iteration runs
// both; the counters are the medians in milliseconds and their ratio.
//
// The app keeps one container and keychain for the whole run (a member's
// usual launch, not the first one), in a folder made for the run; it talks to
// no server, so its requests fail at once on the loopback. KV_LAUNCH_APP names
// another build of the app to time instead (one beside the first, so that it
// finds the same bundle).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

double runMilliseconds(const char* program, char** environment) {
    char* argv[] = {const_cast<char*>(program), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environment) != 0) std::abort();
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status)) std::abort();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_HeadlessLaunch(benchmark::State& state) {
    char folderTemplate[] = "/tmp/kv-launch-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) std::abort();
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("KV_CONTAINER=") && !entry.starts_with("KV_KEYCHAIN=") &&
            !entry.starts_with("KV_SERVER_URLS=") && !entry.starts_with("KV_LAUNCH_APP="))
            variables.push_back(entry);
    }
    variables.push_back(std::string("KV_CONTAINER=") + folder + "/container");
    variables.push_back(std::string("KV_KEYCHAIN=") + folder + "/keychain.json");
    std::vector<char*> environment;
    for (std::string& v : variables) environment.push_back(v.data());
    environment.push_back(nullptr);
    std::filesystem::create_directories(std::string(folder) + "/container");

    const char* override = std::getenv("KV_LAUNCH_APP");
    const char* app = override && *override ? override : KV_APP_PROGRAM;
    runMilliseconds(app, environment.data());  // the container's first launch sets it up
    std::vector<double> launches, floors;
    for (auto _ : state) {
        launches.push_back(runMilliseconds(app, environment.data()));
        floors.push_back(runMilliseconds(KV_FLOOR_PROGRAM, environment.data()));
    }
    std::filesystem::remove_all(folder);

    state.counters["launch_ms"] = median(launches);
    state.counters["floor_ms"] = median(floors);
    state.counters["launch/floor"] = median(launches) / median(floors);
}

}  // namespace

BENCHMARK(BM_HeadlessLaunch)->Iterations(30)->Unit(benchmark::kMillisecond);
