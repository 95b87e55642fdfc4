// Where the keychain's device key lives: the kernel keyring (user keyring,
// one key named for the app) where there is one, else a file beside the
// keychain. Each case writes and reads back in fresh processes
// (keychain-probe), so nothing held in memory can answer for the key.
#include <keyutils.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "KeychainTestSupport.h"

namespace {

namespace fs = std::filesystem;

struct ProbeResult {
    int exitCode = -1;
    std::string output;
};

ProbeResult probe(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv{const_cast<char*>(KV_KEYCHAIN_PROBE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KV_KEYCHAIN_PROBE, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    ProbeResult result;
    char buffer[1024];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// Why this process cannot use the kernel keyring (a container may filter
// the calls); "" when it can.
std::string keyringUnavailable() {
    if (::keyctl_get_keyring_ID(KEY_SPEC_USER_KEYRING, 1) >= 0) return {};
    return std::strerror(errno);
}

// The bytes of the named key in the user keyring; empty when there is none.
std::string keyringKey(const std::string& name) {
    const long key = ::keyctl_search(KEY_SPEC_USER_KEYRING, "user", name.c_str(), 0);
    if (key < 0) return {};
    std::array<char, 64> buffer{};
    const long n = ::keyctl_read(static_cast<key_serial_t>(key), buffer.data(), buffer.size());
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

void removeKeyringKey(const std::string& name) {
    const long key = ::keyctl_search(KEY_SPEC_USER_KEYRING, "user", name.c_str(), 0);
    if (key >= 0) ::keyctl_unlink(static_cast<key_serial_t>(key), KEY_SPEC_USER_KEYRING);
}

// A keychain in a temporary folder for the probes, and a key name of this
// process and case alone, removed from the user keyring afterwards.
class DeviceKeySource : public ::testing::Test {
protected:
    void SetUp() override {
        keychain_ = dir_.path() / "keychain.json";
        keyName_ = "kv-test-keychain-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::setenv("KV_KEYCHAIN", keychain_.c_str(), 1);
        ::setenv("KV_KEYCHAIN_KEY_NAME", keyName_.c_str(), 1);
        if (const char* v = std::getenv("KV_KEYCHAIN_KEYRING")) savedKeyring_ = v;
        useKeyring(true);
    }
    void TearDown() override {
        removeKeyringKey(keyName_);
        ::unsetenv("KV_KEYCHAIN");
        ::unsetenv("KV_KEYCHAIN_KEY_NAME");
        if (savedKeyring_)
            ::setenv("KV_KEYCHAIN_KEYRING", savedKeyring_->c_str(), 1);
        else
            ::unsetenv("KV_KEYCHAIN_KEYRING");
    }
    // The probes started from here inherit the setting.
    static void useKeyring(bool on) { ::setenv("KV_KEYCHAIN_KEYRING", on ? "on" : "off", 1); }
    fs::path keyFile() const { return keychain_.string() + ".key"; }

    kvtest::TempDir dir_{"kv-device-key"};
    fs::path keychain_;
    std::string keyName_;
    std::optional<std::string> savedKeyring_;
};

TEST_F(DeviceKeySource, TheKeyringKeepsTheKeyAndNoKeyFileIsLeft) {
    if (const std::string why = keyringUnavailable(); !why.empty())
        GTEST_SKIP() << "the kernel keyring is not available here (" << why << "); the key file is used instead";
    ASSERT_EQ(probe({"write", "member", "tok-8812"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(keyFile()));
    EXPECT_EQ(keyringKey(keyName_).size(), 32u);
    EXPECT_EQ(kvtest::readFile(keychain_).find("tok-8812"), std::string::npos);  // sealed, not plain

    const ProbeResult read = probe({"read", "member"});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.output, "tok-8812");
    EXPECT_FALSE(fs::exists(keyFile()));

    // Without that key the data cannot be opened: the key really is the keyring's.
    removeKeyringKey(keyName_);
    EXPECT_NE(probe({"read", "member"}).exitCode, 0);
}

TEST_F(DeviceKeySource, AKeyFileOfAnEarlierVersionMovesIntoTheKeyring) {
    if (const std::string why = keyringUnavailable(); !why.empty())
        GTEST_SKIP() << "the kernel keyring is not available here (" << why << "); the key file is used instead";
    useKeyring(false);
    ASSERT_EQ(probe({"write", "member", "tok-8812"}).exitCode, 0);
    ASSERT_TRUE(fs::exists(keyFile()));
    const std::string fileKey = kvtest::readFile(keyFile());
    EXPECT_EQ(keyringKey(keyName_), "");

    useKeyring(true);
    const ProbeResult read = probe({"read", "member"});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.output, "tok-8812");
    EXPECT_FALSE(fs::exists(keyFile()));
    EXPECT_EQ(keyringKey(keyName_), fileKey);
    // Later writes go on with the moved key.
    ASSERT_EQ(probe({"write", "second", "two"}).exitCode, 0);
    EXPECT_EQ(probe({"read", "member"}).output, "tok-8812");
    EXPECT_EQ(probe({"read", "second"}).output, "two");
    EXPECT_FALSE(fs::exists(keyFile()));
}

// The keyring already holds another key (another keychain file's): the file
// key stays where it is, and its keychain still opens.
TEST_F(DeviceKeySource, AKeyFileThatDiffersFromTheKeyringsStaysInUse) {
    if (const std::string why = keyringUnavailable(); !why.empty())
        GTEST_SKIP() << "the kernel keyring is not available here (" << why << "); the key file is used instead";
    const std::string other(32, 'o');
    ASSERT_GE(::add_key("user", keyName_.c_str(), other.data(), other.size(), KEY_SPEC_USER_KEYRING), 0);
    useKeyring(false);
    ASSERT_EQ(probe({"write", "member", "tok-8812"}).exitCode, 0);

    useKeyring(true);
    EXPECT_EQ(probe({"read", "member"}).output, "tok-8812");
    EXPECT_TRUE(fs::exists(keyFile()));
    EXPECT_EQ(keyringKey(keyName_), other);
}

// Switched off (as where the kernel keyring is missing), the key is the
// file's, and the keyring is left alone.
TEST_F(DeviceKeySource, WithoutTheKeyringTheKeyIsKeptInAFile) {
    useKeyring(false);
    ASSERT_EQ(probe({"write", "member", "tok-8812"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(keyFile()));
    EXPECT_EQ(fs::file_size(keyFile()), 32u);
    EXPECT_EQ(keyringKey(keyName_), "");

    const ProbeResult read = probe({"read", "member"});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.output, "tok-8812");
    EXPECT_EQ(keyringKey(keyName_), "");
}

}  // namespace
