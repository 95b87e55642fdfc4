// A process killed in the middle of an upload loses nothing: the restarted
// process uploads every recorded event, and the tracking host holds each
// exactly once.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "LocalServer/KVBrandTrackServer.h"
#include "LocalServer/KVLocalServer.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1;
};

Child spawnChild(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    std::string program = KV_OVS_KILL_CHILD;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

std::string readLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

int waitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool waitUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace

TEST(KillAndRestart, EveryRecordedEventReachesTheHostExactlyOnce) {
    KVLocalServer server;
    ASSERT_TRUE(server.start());
    KVBrandTrack::install(server);
    kvtest::TempDir container("ovs-kill");
    const std::string url = server.baseURL(KVServerHost::Tracking, false) + KVBrandTrack::kUploadPath;
    const int count = 120;

    // The host stores the first batch and never answers: the child dies
    // holding a batch the host has, and a queue the host does not.
    KVBrandTrack::setMode(server, KVBrandTrack::Mode::AcceptThenStall);
    KVBrandTrack::setStallSeconds(server, 20);
    Child recorder = spawnChild({container.str(), url, "record", std::to_string(count)});
    ASSERT_GT(recorder.pid, 0);
    EXPECT_EQ(readLine(recorder.out), "recorded");
    ASSERT_TRUE(waitUntil([&] { return KVBrandTrack::batches(server).size() == 1; }, 20));
    ::kill(recorder.pid, SIGKILL);
    EXPECT_EQ(waitExit(recorder.pid), -SIGKILL);
    ::close(recorder.out);
    KVBrandTrack::setMode(server, KVBrandTrack::Mode::Accept);

    // A failing host first: the restarted child keeps the batch and retries.
    KVBrandTrack::failNext(server, 2);
    Child drainer = spawnChild({container.str(), url, "drain"});
    ASSERT_GT(drainer.pid, 0);
    EXPECT_EQ(readLine(drainer.out), "drained");
    EXPECT_EQ(waitExit(drainer.pid), 0);
    ::close(drainer.out);

    const auto events = KVBrandTrack::events(server);
    std::multiset<std::string> names;
    for (const auto& event : events) names.insert(event.value("event_name", ""));
    ASSERT_EQ(events.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(names.count("k_" + std::to_string(i)), 1u) << i;
    EXPECT_GE(KVBrandTrack::duplicates(server), 50);  // the first batch came again and was dropped
    EXPECT_GE(KVBrandTrack::attempts(server), 5);
    // Each event still carries its envelope's device fields.
    for (const auto& batch : KVBrandTrack::batches(server)) EXPECT_EQ(batch["uuid"], "kill-device");
    server.stop();
}
