// A small test program run by ResolverGuardTests in a child process: each
// case looks up names the way the suite's programs might, and the resolver
// guard linked into it decides whether the program passes.
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/socket.h>

#include <thread>

#include "support/ResolverGuard.h"

namespace {

int lookUp(const char* name) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = ::getaddrinfo(name, "443", &hints, &result);
    if (result) ::freeaddrinfo(result);
    return rc;
}

// Each case passes on its own: a failing program means the guard's check.
TEST(Probe, OutsideName) {
    EXPECT_EQ(lookUp("outside-probe.example.com"), EAI_FAIL);
}

TEST(Probe, OutsideNameFromAnotherThread) {
    int rc = 0;
    std::thread([&rc] { rc = lookUp("threaded-probe.example.com"); }).join();
    EXPECT_EQ(rc, EAI_FAIL);
}

// Not the hosts file's spelling: a name server would be asked.
TEST(Probe, LoopbackNameWithATrailingDot) {
    EXPECT_EQ(lookUp("localhost."), EAI_FAIL);
}

TEST(Probe, OutsideNameByTheOldCall) {
    EXPECT_EQ(::gethostbyname("legacy-probe.example.com"), nullptr);
}

TEST(Probe, LocalNames) {
    for (const char* name : {"localhost", "127.0.0.1", "::1", "LOCALHOST"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lookUp(name), 0);
    }
    EXPECT_EQ(lookUp(nullptr), 0);
}

TEST(Probe, ExpectedRefusal) {
    kvtest::expectRefusedLookup("expected-probe.example.com");
    EXPECT_EQ(lookUp("expected-probe.example.com"), EAI_FAIL);
}

}  // namespace
