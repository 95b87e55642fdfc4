/*
 * Runs the sandbox path, backup mark, folder listing and folder creation helpers against real
 * files in a temporary directory. The fixture points the app container into that directory,
 * catches log lines and lets a test pose as an older system. Container root, log sink and device
 * profile are process-wide, so SetUp and TearDown bracket each test. Results are checked on disk
 * as well as by return value.
 */
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <filesystem>
#include <string>
#include <vector>

#include "JQFoundation/NSFileManager+JQUtil.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "support/TestSupport.h"
#include "UIKit/UIDevice.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture object for each test, so console starts empty each time.
class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVAppContainer::setRoot(dir.str() + "/container");
        // The sink captures this and must not outlive the fixture; TearDown puts the earlier sink
        // back before the object is destroyed.
        previousSink = KVSetLogSink([this](const std::string& line) { console.push_back(line); });
    }
    void TearDown() override {
        KVSetLogSink(previousSink);
        KVDeviceProfile::resetCurrent();
    }
    // Starts from the current profile so that only the version changes and the other device values
    // stay as they were.
    void useSystemVersion(const std::string& version) {
        KVDeviceProfile profile = KVDeviceProfile::current();
        profile.systemVersion = version;
        KVDeviceProfile::setCurrent(profile);
    }

    kvtest::TempDir dir{"kv-jqfile"};
    std::vector<std::string> console;
    KVLogSink previousSink;
};

TEST_F(FileUtilTest, SandboxFolders) {
    const std::string home = dir.str() + "/container";
    EXPECT_EQ(NSFileManager_appPath(), home + "/Applications");
    EXPECT_EQ(NSFileManager_docPath(), home + "/Documents");
    EXPECT_EQ(NSFileManager_libPath(), home + "/Library");
    EXPECT_EQ(NSFileManager_libCachePath(), home + "/Library/Caches");
    EXPECT_EQ(NSFileManager_tmpPath(), NSTemporaryDirectory());
}

TEST_F(FileUtilTest, AppSupportReplacesAFileByAMarkedFolderAndIsComputedOnce) {
    const fs::path support = dir.path() / "container/Library/Application Support";
    // Puts a plain file where the folder belongs; the call must replace it by a directory and mark
    // that as excluded from backup.
    kvtest::writeFile(support, "a file in the way");

    const std::string path = NSFileManager_appSupportPath();
    EXPECT_EQ(path, support.string());
    EXPECT_TRUE(fs::is_directory(support));
    EXPECT_TRUE(KVIsItemExcludedFromBackup(path));

    // Removing the folder shows whether a second call does the work again. It returns the same
    // path without recreating anything, so these expectations hold only if no earlier test in the
    // same process has already made the first call.
    fs::remove_all(support);
    EXPECT_EQ(NSFileManager_appSupportPath(), path);
    EXPECT_FALSE(fs::exists(support));  // the second call touches nothing
}

// Walks through three outcomes chosen by system version: the exclusion mark under the default
// profile, a one-byte extended attribute on 5.0.1, and on 4.3 a refusal with a log line.
TEST_F(FileUtilTest, SkipBackupMarkByVersion) {
    const fs::path file = dir.path() / "item.bin";
    kvtest::writeFile(file, "x");

    EXPECT_TRUE(NSFileManager_addSkipBackupAttributeToItemAtPath(file.string()));
    EXPECT_TRUE(KVIsItemExcludedFromBackup(file.string()));
    EXPECT_FALSE(NSFileManager_addSkipBackupAttributeToItemAtPath((dir.path() / "missing").string()));

    const fs::path old = dir.path() / "old.bin";
    kvtest::writeFile(old, "x");
    useSystemVersion("5.0.1");
    EXPECT_TRUE(NSFileManager_addSkipBackupAttributeToItemAtPath(old.string()));
    unsigned char byte = 0;
    // getxattr returns the length of the value, so 1 means the attribute exists and holds one
    // byte.
    EXPECT_EQ(::getxattr(old.c_str(), "user.com.apple.MobileBackup", &byte, 1), 1);
    EXPECT_EQ(byte, 1);
    // The two marks are separate: the attribute written for 5.0.1 does not count as the newer
    // exclusion mark.
    EXPECT_FALSE(KVIsItemExcludedFromBackup(old.string()));

    useSystemVersion("4.3");
    // Drops earlier lines so the comparison sees only what this call logs.
    console.clear();
    EXPECT_FALSE(NSFileManager_addSkipBackupAttributeToItemAtPath(old.string()));
    EXPECT_EQ(console, std::vector<std::string>{"Can not add 'do no back up' attribute at systems before 5.0.1"});
}

TEST_F(FileUtilTest, ClearingTheMarkAndMissingItems) {
    const fs::path file = dir.path() / "f";
    kvtest::writeFile(file, "x");
    ASSERT_TRUE(KVSetItemExcludedFromBackup(file.string(), true));
    ASSERT_TRUE(KVSetItemExcludedFromBackup(file.string(), false));
    EXPECT_FALSE(KVIsItemExcludedFromBackup(file.string()));

    // Passing the error pointer is optional, as the calls above show; for a missing item it
    // receives the Cocoa domain and the no-such-file code.
    NSErrorPtr error;
    EXPECT_FALSE(KVSetItemExcludedFromBackup((dir.path() / "none").string(), true, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, NSCocoaErrorDomain);
    EXPECT_EQ(error->code, NSFileNoSuchFileError);
}

TEST_F(FileUtilTest, RegularFilesOfAFolder) {
    const fs::path folder = dir.path() / "files";
    // b.txt is written before a.txt, so the expected order is by name, not by creation. The result
    // holds full paths, and neither the subfolder nor the file inside it appears.
    kvtest::writeFile(folder / "b.txt", "b");
    kvtest::writeFile(folder / "a.txt", "a");
    kvtest::writeFile(folder / "sub/inner.txt", "i");
    NSErrorPtr error;
    EXPECT_EQ(NSFileManager_allFilesOfDirectoryAtPath(folder.string(), &error),
              (std::vector<std::string>{(folder / "a.txt").string(), (folder / "b.txt").string()}));
    EXPECT_FALSE(error);

    // An unreadable folder also gives an empty list, so only the error tells it from a folder
    // without files.
    EXPECT_TRUE(NSFileManager_allFilesOfDirectoryAtPath((dir.path() / "nowhere").string(), &error).empty());
    EXPECT_TRUE(error);
}

TEST_F(FileUtilTest, CreatedFoldersAreMarkedUnlessBackedUp) {
    auto manager = NSFileManager::defaultManager();
    const std::string local = (dir.path() / "local/deep").string();
    const std::string backed = (dir.path() / "backed").string();
    // The third argument permits creating missing parents, needed here because "local" does not
    // exist yet. The last one means "may be backed up": false adds the exclusion mark, true leaves
    // it off.
    EXPECT_TRUE(createDirectoryAtPath(*manager, local, true, nullptr, false));
    EXPECT_TRUE(KVIsItemExcludedFromBackup(local));
    EXPECT_TRUE(createDirectoryAtPath(*manager, backed, false, nullptr, true));
    EXPECT_FALSE(KVIsItemExcludedFromBackup(backed));

    NSErrorPtr error;
    // "x" is missing and creating parents is not allowed, so the call fails and fills the error.
    EXPECT_FALSE(createDirectoryAtPath(*manager, (dir.path() / "x/y").string(), false, &error, false));
    EXPECT_TRUE(error);
}

}  // namespace
