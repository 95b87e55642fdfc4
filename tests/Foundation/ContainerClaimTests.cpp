// One container, one app process: a second process on a held container is
// refused with one line naming the holder, and the claim ends with the holder
// (killed included).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/NSPathUtilities.h"
#include "support/TestSupport.h"

// POSIX leaves the declaration of this variable to the program. Claimant copies the list to give
// its child the same environment with another container.
extern char** environ;

namespace {

// A claiming process on a container, with its input, output and error piped.
struct Claimant {
    // Above 0 only while there is a child to kill and reap. The check matters because kill with -1
    // signals every process the caller may signal.
    pid_t pid = -1;
    // -1 marks an end that is not open, which the destructor skips.
    int in = -1, out = -1, err = -1;

    explicit Claimant(const std::string& container) {
        int inPipe[2], outPipe[2], errPipe[2];
        if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        // The child must not keep the parent's ends. With its own copy of the write end of inPipe,
        // it would never see its standard input close and finish would wait forever.
        for (int fd : {inPipe[1], outPipe[0], errPipe[0]}) posix_spawn_file_actions_addclose(&actions, fd);
        std::string program = KV_CONTAINER_CLAIM_CHILD;
        std::string env = "KV_CONTAINER=" + container;
        std::vector<char*> envp;
        // An inherited KV_CONTAINER is left out, so the child finds just the one entry added
        // below.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("KV_CONTAINER=", 0) != 0) envp.push_back(*e);
        envp.push_back(env.data());
        envp.push_back(nullptr);
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
        // The parent gives up the child's ends next. While it held a write end itself, reading the
        // output of an ended child would block instead of reaching the end.
        posix_spawn_file_actions_destroy(&actions);
        ::close(inPipe[0]);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        in = inPipe[1];
        out = outPipe[0];
        err = errPipe[0];
    }
    // Also runs when an ASSERT leaves the test early, so no child stays behind holding a
    // container.
    ~Claimant() {
        for (int fd : {in, out, err})
            if (fd >= 0) ::close(fd);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Returns only when every write end is closed, so call it on a child that is ending, not on
    // one that holds its claim.
    static std::string readAll(int fd) {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    // The first line of its output: "claimed" once it holds the container
    // (empty when it ended without).
    std::string firstLine() {
        // Blocks until a whole line or the end of output, so it also serves to wait until the
        // child has claimed or given up.
        std::string line;
        char c;
        while (::read(out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // Closes its input and answers its exit status.
    int finish() {
        ::close(in);
        in = -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The process is reaped and its number may be reused, so the destructor must not signal it
        // again.
        pid = -1;
        // An exit code comes back as it is, a death by signal as the negative signal number, so
        // the two cannot be confused.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
};

TEST(ContainerClaim, ASecondProcessOnAHeldContainerIsRefusedUntilTheHolderEnds) {
    kvtest::TempDir container("kv-claim");
    Claimant holder(container.str());
    ASSERT_GT(holder.pid, 0);
    // The second process starts only after this line arrives; otherwise either one could win the
    // container.
    ASSERT_EQ(holder.firstLine(), "claimed");

    Claimant second(container.str());
    EXPECT_EQ(second.firstLine(), "");
    const std::string refusal = Claimant::readAll(second.err);
    EXPECT_EQ(second.finish(), 1);
    EXPECT_EQ(std::count(refusal.begin(), refusal.end(), '\n'), 1) << refusal;
    EXPECT_NE(refusal.find("is in use by another app process (pid " + std::to_string(holder.pid) + ")"),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find(container.str()), std::string::npos) << refusal;

    // A killed holder's claim goes with it.
    ::kill(holder.pid, SIGKILL);
    // Waits for the killed process to end, so the third does not race it for the container.
    EXPECT_EQ(holder.finish(), -SIGKILL);
    Claimant third(container.str());
    EXPECT_EQ(third.firstLine(), "claimed");
    EXPECT_EQ(third.finish(), 0);
}

TEST(ContainerClaim, ThisProcessKeepsItsClaimAndMovesItWithTheRoot) {
    kvtest::TempDir first("kv-claim-a"), second("kv-claim-b");
    // The root belongs to the whole process, so it is put back at the end for the tests that
    // follow.
    const std::string before = KVAppContainer::root();
    KVAppContainer::setRoot(first.str());
    ASSERT_TRUE(KVAppContainer::claimForProcess());
    EXPECT_TRUE(KVAppContainer::claimForProcess());  // again: still this process's
    {
        Claimant other(first.str());
        EXPECT_EQ(other.firstLine(), "");
        EXPECT_EQ(other.finish(), 1);
    }
    KVAppContainer::setRoot(second.str());
    ASSERT_TRUE(KVAppContainer::claimForProcess());
    // This process is still running, so the first container can be free only because claiming the
    // second one let it go.
    Claimant other(first.str());
    EXPECT_EQ(other.firstLine(), "claimed");
    EXPECT_EQ(other.finish(), 0);
    KVAppContainer::setRoot(before);
}

}  // namespace
