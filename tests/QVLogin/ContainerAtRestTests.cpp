// After a member logs in and the app asks for the member record, what the app
// left in its container is private to it, and holds none of the member's
// secrets (session token, cookie, mobile number) in clear.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/LoginTestSupport.h"
#include "Net/NSURLCache.h"

using namespace logintest;

namespace {

namespace fs = std::filesystem;

// lstat describes a link itself rather than its target, and the 07777 mask drops the file type but
// keeps the permission, set-id and sticky bits. A failed call gives 0, which equals neither 0700
// nor 0600, so an unreadable path fails the comparison.
unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(LoginTest, ContainerIsPrivateAndKeepsNoSecretInClearAfterALogin) {
    sendCodeAndFillLogin();
    tapLogin();
    ASSERT_TRUE(QVUserManager::isUserLoggedIn());
    auto info = std::make_shared<QVUserInfoRequest>();
    bool answered = false;
    info->startWithSuccess([&](const auto&, const auto&, const auto&) { answered = true; },
                           [&](const auto&, const NSErrorPtr&) { answered = true; });
    settleNetwork();
    ASSERT_TRUE(answered);
    ASSERT_EQ(server().requests(KVServerHost::API, "/xhr/front/user/info").size(), 1u);
    // The walk below sees only what is on disk at that moment, so cache writes have to land first.
    NSURLCache::sharedURLCache()->waitForPendingWrites();

    const nlohmann::json member = KVBrandAccount::member(server(), kMobile);
    const std::vector<std::string> secrets = {member.value("token", ""), member.value("cookie", ""), kMobile};
    // Searching for an empty string succeeds at position 0 in any file, so a missing token or
    // cookie would fail every file for the wrong reason.
    for (const std::string& secret : secrets) ASSERT_FALSE(secret.empty());

    const fs::path container = NSHomeDirectory();
    EXPECT_EQ(modeOf(container), 0700u);
    int files = 0;
    for (auto it = fs::recursive_directory_iterator(container); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        if (it->is_symlink()) continue;
        if (it->is_directory()) {
            EXPECT_EQ(modeOf(path), 0700u) << path;
            continue;
        }
        ++files;
        EXPECT_EQ(modeOf(path), 0600u) << path;
        const std::string bytes = kvtest::readFile(path);
        for (const std::string& secret : secrets)
            EXPECT_EQ(bytes.find(secret), std::string::npos) << path << " holds " << secret;
    }
    // With no files the loop's checks would never run and the test would pass without proof.
    EXPECT_GT(files, 0) << "the run wrote nothing to look at";
}

}  // namespace
