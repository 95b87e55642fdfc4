/*
 * Gives the log tests one scratch folder for the run and points the app code at it. A gtest
 * environment, registered during static initialisation, sets the container root, the main bundle
 * and the log folder to paths under root() before the first test. The first root() call reuses a
 * path found in the environment or makes a folder and exports its path, so a death-test child
 * lands in the same place.
 */
#include "LogTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "Dispatch/Dispatch.h"
#include "JQLog/JQLogConfig.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "support/TestSupport.h"

namespace logtest {

namespace {

constexpr const char* kRootVariable = "JQLOG_TESTS_ROOT";
bool gOwnsRoot = false;

class LogTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Death tests run their statement in a fresh run of this program, not
        // in a fork of a process whose queue threads are running.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        RunLoop::main().adoptCurrentThreadAsMain();
        KVAppContainer::setRoot(root() + "/container");
        const std::string bundle = root() + "/bundle";
        kvtest::writeFile(bundle + "/Info.json", std::string(R"({"CFBundleIdentifier": ")") + kBundleIdentifier + "\"}");
        NSBundle::setMainBundlePath(bundle);
        // Before anything asks for the shared log-file manager, which keeps
        // the folder it is first made with.
        JQLogConfig::sharedInstance()->setFileLoggerDirectory(root() + "/JQLogs");
    }
    void TearDown() override {
        // A child that took its path from the environment has gOwnsRoot false and leaves the
        // folder to the parent, which is still using it.
        if (!gOwnsRoot) return;
        std::error_code ec;
        std::filesystem::remove_all(root(), ec);
    }
};

// The initialiser runs before main, so gtest knows the environment before the tests start; gtest
// takes ownership of the pointer.
[[maybe_unused]] const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new LogTestEnvironment);
    return true;
}();

}  // namespace

const std::string& root() {
    static const std::string path = [] {
        if (const char* inherited = std::getenv(kRootVariable); inherited && *inherited) return std::string(inherited);
        std::string pattern = (std::filesystem::temp_directory_path() / "jqlog-tests-XXXXXX").string();
        // mkdtemp writes the final name into pattern's own buffer.
        const std::string made = ::mkdtemp(pattern.data());
        ::setenv(kRootVariable, made.c_str(), 1);
        gOwnsRoot = true;
        return made;
    }();
    return path;
}

std::string freshDirectory(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(root()) / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

std::vector<std::string> fileNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths) names.push_back(std::filesystem::path(path).filename().string());
    return names;
}

}  // namespace logtest
