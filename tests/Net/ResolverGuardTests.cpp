// The resolver guard every test program links (support/ResolverGuard.h):
// seen from outside, on a probe program run as a child process, and from
// inside, on a request whose host is not on this machine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "NetTestSupport.h"
#include "support/ResolverGuard.h"

namespace {

using nettest::NetTest;
using nettest::Outcome;

struct ChildResult {
    int exitCode = -1;
    std::string output;
};

// Runs the probe program with one case and collects what it printed.
ChildResult runProbe(const std::string& testCase) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        const std::string filter = "--gtest_filter=Probe." + testCase;
        ::execl(KV_RESOLVER_GUARD_PROBE, KV_RESOLVER_GUARD_PROBE, filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

TEST(ResolverGuard, AProgramThatLooksUpAnOutsideNameFails) {
    struct Case {
        const char* testCase;
        const char* name;  // the name the failure must show; nullptr: the program passes
    };
    const Case cases[] = {
        {"OutsideName", "outside-probe.example.com"},
        {"OutsideNameFromAnotherThread", "threaded-probe.example.com"},
        {"OutsideNameByTheOldCall", "legacy-probe.example.com"},
        {"LoopbackNameWithATrailingDot", "localhost."},
        {"LocalNames", nullptr},
        {"ExpectedRefusal", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.testCase);
        const ChildResult child = runProbe(c.testCase);
        // The probe's own case passed: the lookup was refused, not sent.
        EXPECT_NE(child.output.find("[       OK ] Probe." + std::string(c.testCase)), std::string::npos)
            << child.output;
        if (c.name) {
            EXPECT_EQ(child.exitCode, 1) << child.output;
            EXPECT_NE(child.output.find(std::string("\"") + c.name + "\" was looked up"), std::string::npos)
                << child.output;
        } else {
            EXPECT_EQ(child.exitCode, 0) << child.output;
            EXPECT_EQ(child.output.find("was looked up"), std::string::npos) << child.output;
        }
    }
}

// libcurl resolves on a thread of its own; the guard sees that lookup too and
// the request fails as an unknown host, with nothing sent.
TEST_F(NetTest, ARequestToAnOutsideHostIsRefusedByTheResolverGuard) {
    const std::string host = "curl-probe.example.com";
    kvtest::expectRefusedLookup(host);
    Outcome outcome = run(mainQueueSession(), NSURLRequest(NSURL::URLWithString("https://" + host + "/x")));
    EXPECT_EQ(outcome.errorCode(), NSURLErrorCannotFindHost);
    const auto refused = kvtest::refusedLookups();
    EXPECT_NE(std::find(refused.begin(), refused.end(), host), refused.end());
}

}  // namespace
