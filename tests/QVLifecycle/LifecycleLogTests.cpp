/*
 * Launches the whole application with an encrypted configuration that names only the Log module,
 * sends it to the background, and then reads the log file from disk to check its name, tag and
 * state marks.
 */
#include <gtest/gtest.h>

#include "App/AppDelegate.h"
#include "Dispatch/Dispatch.h"
#include "JQPlatform/JQLaunchConfiguration.h"
#include "JQPlatform/JQLifecycleSecurity.h"
#include "Logging/KVLog.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "support/TestSupport.h"

// Must be the same text as the one given to JQLaunchConfiguration::encrypt below, or the launch
// could not read the configuration.
JQ_LIFECYCLE_PASSWORD("TestPw0123456789");

namespace {

// The error_code overload does not throw for a missing directory but yields an empty list, so the
// test fails on its count instead of on an exception.
std::vector<std::filesystem::path> logFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path());
    return out;
}

TEST(LogModule, TheLaunchStartsTheFileLogsAndMarksTheAppsStates) {
    kvtest::TempDir container("kv-container"), bundle("kv-bundle");
    KVAppContainer::setRoot(container.str());
    ::setenv("KV_KEYCHAIN", (container.path() / "keychain.json").c_str(), 1);
    kvtest::writeFile(bundle.path() / "Info.json", std::string(R"({"CFBundleIdentifier": "com.korvane.mall"})"));
    // Container, Info.json and this configuration must all be in place before the launch, which
    // reads them.
    kvtest::writeFile(bundle.path() / "*", JQLaunchConfiguration::encrypt("- Log:\n", "TestPw0123456789"));
    NSBundle::setMainBundlePath(bundle.str());
    RunLoop::main().adoptCurrentThreadAsMain();

    auto app = UIApplication::launch("AppDelegate");
    ASSERT_TRUE(app);
    app->enterBackground();
    // Brings pending lines to disk before the file is read back.
    KVLog::flushAll();

    const auto dir = container.path() / "Library" / "JQLogs";
    auto files = logFiles(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("com.korvane.mall ", 0), 0u) << files[0];
    const std::string text = kvtest::readFile(files[0]);
    // The module's prefix is the tag; the file and line are the module's own.
    EXPECT_NE(text.find(" QVLifecycle info "), std::string::npos) << text;
    EXPECT_NE(text.find(" JQLifecycleLog:"), std::string::npos) << text;
    for (const char* mark : {"application:didFinishLaunchingWithOptions:", "applicationDidBecomeActive:",
                             "applicationDidEnterBackground:"}) {
        // Each mark has to follow the "]:" that ends the line's header and be followed by an empty
        // line.
        EXPECT_NE(text.find(std::string("]:#################### ") + mark + "\n\n"), std::string::npos) << text;
    }
    KVLog::removeAll();
    UIApplication::resetForTesting();
    NSBundle::setMainBundlePath("");
}

}  // namespace
