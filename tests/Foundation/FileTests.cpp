/*
 * Checks the app container, the path string helpers, NSFileManager and the atomic writer on real
 * files. The FileTest fixture puts the container inside a temporary directory before each test,
 * and p() names files beside it. Failing calls are judged by their error code as well as their
 * result; one error variable is often reused, and it is reset where an old value could hide what a
 * call did. The path helpers are tested on strings alone and need no fixture.
 */
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { KVAppContainer::setRoot(dir.str() + "/container"); }

    kvtest::TempDir dir;
    std::shared_ptr<NSFileManager> fm = NSFileManager::defaultManager();
    // Paths made here lie next to the "container" folder, which is why that folder appears in
    // listings of the whole directory.
    std::string p(const std::string& rel) const { return dir.str() + "/" + rel; }
};

TEST_F(FileTest, ContainerLayoutAndSearchPaths) {
    const std::string home = dir.str() + "/container";
    EXPECT_EQ(NSHomeDirectory(), home);
    EXPECT_EQ(NSTemporaryDirectory(), home + "/tmp/");
    // Nothing in the test creates these folders; they come with setting or using the container
    // root.
    for (const char* sub : {"Documents", "Library", "Library/Caches", "Library/Preferences", "tmp"})
        EXPECT_TRUE(fs::is_directory(home + "/" + sub)) << sub;
    using V = std::vector<std::string>;
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true), V{home + "/Documents"});
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, true), V{home + "/Library"});
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true),
              V{home + "/Library/Caches"});
    // Without tilde expansion the path stays relative to the home folder, whatever the container
    // root is.
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, false), V{"~/Library/Caches"});
    // A mask of 0 selects no domain, so there is nothing to return.
    EXPECT_TRUE(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, 0, true).empty());

    // The trailing slash is dropped from the home path, and a changed root gets its own set of
    // folders.
    KVAppContainer::setRoot(dir.str() + "/other/");
    EXPECT_EQ(NSHomeDirectory(), dir.str() + "/other");
    EXPECT_TRUE(fs::is_directory(dir.str() + "/other/Library/Preferences"));
}

TEST(PathStringTest, Helpers) {
    EXPECT_EQ(NSStringByAppendingPathComponent("/tmp", "x"), "/tmp/x");
    // Slashes at the joint collapse into one, and a trailing slash is dropped.
    EXPECT_EQ(NSStringByAppendingPathComponent("/tmp/", "/x/"), "/tmp/x");
    EXPECT_EQ(NSStringByAppendingPathComponent("/", "x"), "/x");
    EXPECT_EQ(NSStringByAppendingPathComponent("", "x"), "x");
    EXPECT_EQ(NSStringByAppendingPathComponent("a", ""), "a");
    EXPECT_EQ(NSStringLastPathComponent("/tmp/scratch.tiff"), "scratch.tiff");
    EXPECT_EQ(NSStringLastPathComponent("/tmp/lock/"), "lock");
    // The root is its own last component and, further down, its own parent, so a loop that walks
    // upwards must stop when the path no longer changes.
    EXPECT_EQ(NSStringLastPathComponent("/"), "/");
    EXPECT_EQ(NSStringLastPathComponent("name"), "name");
    EXPECT_EQ(NSStringByDeletingLastPathComponent("/tmp/scratch.tiff"), "/tmp");
    EXPECT_EQ(NSStringByDeletingLastPathComponent("/tmp/lock/"), "/tmp");
    EXPECT_EQ(NSStringByDeletingLastPathComponent("/tmp"), "/");
    EXPECT_EQ(NSStringByDeletingLastPathComponent("/"), "/");
    // A bare name has no folder part and gives an empty string, whereas the parent of "/tmp" is
    // "/".
    EXPECT_EQ(NSStringByDeletingLastPathComponent("scratch.tiff"), "");
    // Only the part after the last dot counts. A leading dot as in ".profile" starts a name and no
    // extension, and a dot in a folder name is ignored.
    EXPECT_EQ(NSStringPathExtension("/a/b.tar.gz"), "gz");
    EXPECT_EQ(NSStringPathExtension("/a/.profile"), "");
    EXPECT_EQ(NSStringPathExtension("/a.d/b"), "");
    EXPECT_EQ(NSStringByDeletingPathExtension("/a/b.tar.gz"), "/a/b.tar");
    // There is no extension to remove here, but the trailing slash still goes.
    EXPECT_EQ(NSStringByDeletingPathExtension("/a/b/"), "/a/b");
}

TEST_F(FileTest, CreateListMoveCopyRemove) {
    NSErrorPtr error;
    // The second argument is false, so missing parents are not created: "a/b" does not exist and
    // the call fails with ENOENT underneath.
    EXPECT_FALSE(fm->createDirectoryAtPath(p("a/b/c"), false, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, NSCocoaErrorDomain);
    EXPECT_EQ(error->code, NSFileNoSuchFileError);
    EXPECT_EQ(std::any_cast<std::string>(error->userInfo.at(NSFilePathErrorKey)), p("a/b/c"));
    // userInfo holds std::any values. The cast must name the exact stored type, and it throws if
    // the type differs.
    auto underlying = std::any_cast<NSErrorPtr>(error->userInfo.at(NSUnderlyingErrorKey));
    EXPECT_EQ(underlying->domain, NSPOSIXErrorDomain);
    EXPECT_EQ(underlying->code, ENOENT);

    // Cleared so that the check after the next call shows that success sets no error.
    error.reset();
    ASSERT_TRUE(fm->createDirectoryAtPath(p("a/b/c"), true, &error));
    EXPECT_FALSE(error);
    EXPECT_TRUE(fm->createDirectoryAtPath(p("a/b/c"), true));  // existing is fine with intermediates
    EXPECT_FALSE(fm->createDirectoryAtPath(p("a/b/c"), false, &error));
    EXPECT_EQ(error->code, NSFileWriteFileExistsError);

    ASSERT_TRUE(fm->createFileAtPath(p("a/one.txt"), NSData{'1'}));
    ASSERT_TRUE(fm->createFileAtPath(p("a/b/two.txt"), NSData{'2', '2'}));
    // Allowing intermediates excuses an existing folder, not a regular file at the same path.
    EXPECT_FALSE(fm->createDirectoryAtPath(p("a/one.txt"), true));
    // Starts with the wrong answer, so the check below proves that the call wrote to it.
    bool isDir = true;
    EXPECT_TRUE(fm->fileExistsAtPath(p("a/one.txt"), &isDir));
    EXPECT_FALSE(isDir);
    EXPECT_TRUE(fm->fileExistsAtPath(p("a/b"), &isDir));
    EXPECT_TRUE(isDir);
    EXPECT_FALSE(fm->fileExistsAtPath(p("nope")));
    EXPECT_FALSE(fm->fileExistsAtPath(""));
    // Direct children only, as bare names in sorted order: "two.txt" inside "b" is not listed.
    EXPECT_EQ(fm->contentsOfDirectoryAtPath(p("a")), (std::vector<std::string>{"b", "one.txt"}));
    error.reset();
    EXPECT_TRUE(fm->contentsOfDirectoryAtPath(p("missing"), &error).empty());
    // An empty list could also mean an empty folder, so the error is what tells them apart.
    // Reading calls report a missing file with a code of their own, different from the one that
    // copy and remove use.
    EXPECT_EQ(error->code, NSFileReadNoSuchFileError);

    // Copy a tree; the destination must not exist.
    ASSERT_TRUE(fm->copyItemAtPath(p("a"), p("copy")));
    EXPECT_EQ(fm->contentsAtPath(p("copy/b/two.txt")), (NSData{'2', '2'}));
    EXPECT_FALSE(fm->copyItemAtPath(p("a"), p("copy"), &error));
    EXPECT_EQ(error->code, NSFileWriteFileExistsError);
    EXPECT_FALSE(fm->copyItemAtPath(p("missing"), p("x"), &error));
    EXPECT_EQ(error->code, NSFileNoSuchFileError);

    // Move refuses to overwrite, and leaves both sides untouched.
    EXPECT_FALSE(fm->moveItemAtPath(p("a/one.txt"), p("copy/one.txt"), &error));
    EXPECT_EQ(error->code, NSFileWriteFileExistsError);
    EXPECT_TRUE(fm->fileExistsAtPath(p("a/one.txt")));
    ASSERT_TRUE(fm->moveItemAtPath(p("a/one.txt"), p("moved.txt")));
    EXPECT_FALSE(fm->fileExistsAtPath(p("a/one.txt")));
    EXPECT_EQ(fm->contentsAtPath(p("moved.txt")), NSData{'1'});

    ASSERT_TRUE(fm->removeItemAtPath(p("copy")));
    EXPECT_FALSE(fm->fileExistsAtPath(p("copy")));
    EXPECT_FALSE(fm->removeItemAtPath(p("copy"), &error));
    EXPECT_EQ(error->code, NSFileNoSuchFileError);
    EXPECT_FALSE(error->localizedDescription().empty());
}

TEST_F(FileTest, ContentsAndAttributes) {
    EXPECT_EQ(fm->contentsAtPath(p("missing")), std::nullopt);
    EXPECT_EQ(fm->contentsAtPath(dir.str()), std::nullopt);  // a folder has no contents
    NSData big(200000);
    // The low byte of i * 31 runs through all 256 values before it repeats (i = 9 gives 279,
    // stored as 23), so lost or swapped bytes would show.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31);
    ASSERT_TRUE(fm->createFileAtPath(p("big.bin"), big));
    EXPECT_EQ(fm->contentsAtPath(p("big.bin")), big);
    ASSERT_TRUE(fm->createFileAtPath(p("empty"), {}));
    // An empty file gives empty data, while a missing one gives nullopt.
    EXPECT_EQ(fm->contentsAtPath(p("empty")), NSData{});

    // Five seconds of slack, as time() counts whole seconds and file times can lag slightly behind
    // the clock.
    const double before = static_cast<double>(::time(nullptr)) - 5;
    auto attrs = fm->attributesOfItemAtPath(p("big.bin"));
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->fileSize, big.size());
    EXPECT_EQ(attrs->fileType, NSFileTypeRegular);
    EXPECT_GT(attrs->modificationDate, before);
    EXPECT_GT(attrs->creationDate, before);
    EXPECT_EQ(fm->attributesOfItemAtPath(dir.str())->fileType, NSFileTypeDirectory);
    fs::create_symlink(p("big.bin"), p("link"));
    // The attributes describe the link itself, although its target is a regular file.
    EXPECT_EQ(fm->attributesOfItemAtPath(p("link"))->fileType, NSFileTypeSymbolicLink);
    NSErrorPtr error;
    EXPECT_FALSE(fm->attributesOfItemAtPath(p("missing"), &error));
    EXPECT_EQ(error->code, NSFileReadNoSuchFileError);
}

TEST_F(FileTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporaries) {
    const std::string target = p("state.json");
    ASSERT_TRUE(writeToFileAtomically(target, std::string_view("first version, rather long")));
    ASSERT_TRUE(writeToFileAtomically(target, std::string_view("v2")));
    EXPECT_EQ(kvtest::readFile(target), "v2");  // no tail of the longer old content
    // Lists the whole directory, so a temporary file left next to the target would be seen under
    // any name.
    EXPECT_EQ(fm->contentsOfDirectoryAtPath(dir.str()), (std::vector<std::string>{"container", "state.json"}));

    // A new file is private to the app.
    ASSERT_TRUE(writeToFileAtomically(p("new.bin"), NSData{1, 2, 3}));
    // Compares for equality, so a permission bit for the group or for others would fail just as a
    // missing owner bit would.
    EXPECT_EQ(fs::status(p("new.bin")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A failed write leaves the old file and no temporary behind.
    NSErrorPtr error;
    EXPECT_FALSE(writeToFileAtomically(p("no/such/dir/x"), std::string_view("x"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, NSFileNoSuchFileError);
    fs::create_directory(p("blocked"));
    EXPECT_FALSE(writeToFileAtomically(p("blocked"), std::string_view("x"), &error));  // a folder is in the way
    EXPECT_TRUE(fs::is_directory(p("blocked")));
    // Final listing after two failed writes: just the names made on purpose remain.
    EXPECT_EQ(fm->contentsOfDirectoryAtPath(dir.str()),
              (std::vector<std::string>{"blocked", "container", "new.bin", "state.json"}));
}

}  // namespace
