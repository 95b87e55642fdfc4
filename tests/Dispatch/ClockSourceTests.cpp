// The real clock behind KVClock::monotonicNow: the boot-time clock, which
// keeps counting while the machine is suspended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr int kNoTimeNamespace = 3;
constexpr double kSuspendedSeconds = 1'000'000;

// Runs the probe in a new time namespace whose boot-time clock stands
// kSuspendedSeconds ahead of its monotonic clock, as on a machine that has
// spent that long suspended. Its output, or nullopt when the probe could
// not be run that way (exit status in *status).
std::optional<std::string> probeAfterALongSuspend(int* status) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls until the exec.
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        if (unshare(CLONE_NEWTIME) != 0) _exit(kNoTimeNamespace);
        const int fd = open("/proc/self/timens_offsets", O_WRONLY | O_CLOEXEC);
        static const char offsets[] = "boottime 1000000 0\n";
        if (fd < 0 || write(fd, offsets, sizeof offsets - 1) < 0) _exit(kNoTimeNamespace);
        close(fd);
        execl(KV_CLOCK_PROBE, KV_CLOCK_PROBE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    if (child < 0 || waitpid(child, status, 0) != child) return std::nullopt;
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
    return text;
}

TEST(KVClockRealSource, AgesCountTheTimeTheMachineSpentSuspended) {
    int status = 0;
    const auto output = probeAfterALongSuspend(&status);
    if (!output && WIFEXITED(status) && WEXITSTATUS(status) == kNoTimeNamespace) {
        GTEST_SKIP() << "no time namespace here (it needs CAP_SYS_ADMIN and Linux 5.6)";
    }
    ASSERT_TRUE(output) << "the probe failed, status " << status;
    std::istringstream in(*output);
    double monotonic = 0, before = 0, clock = 0, after = 0;
    ASSERT_TRUE(in >> monotonic >> before >> clock >> after) << *output;
    ASSERT_GT(before - monotonic, kSuspendedSeconds - 1) << "the namespace's clocks: " << *output;
    EXPECT_GE(clock, before) << *output;
    EXPECT_LE(clock, after) << *output;
}

}  // namespace
