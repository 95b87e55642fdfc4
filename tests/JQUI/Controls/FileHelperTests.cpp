/*
 * Checks the file helper's digests and copies and the folder walker's listings against real files
 * in a temporary folder. The copy tests go through sources and destinations that can fail and then
 * look at what the destination holds: the whole new file after a success, the old one after a
 * failure, and no temporary file beside it. The walker test gives its entries fixed ages and
 * follows one walker through several folders, since it keeps earlier listings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <unistd.h>

#include "JQFoundation/NSData+JQEncode.h"
#include "JQUI/Files/JQFileHelper.h"
#include "JQUI/Files/JQFileWalker.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class FileHelperTest : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return dir.path() / name; }
    kvtest::TempDir dir{"jq-files"};
};

// A larger number means an older entry. Anything written to the file, or added to the folder,
// afterwards would set the time to now again, so this must come last.
void setModified(const fs::path& p, int secondsAgo) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

}  // namespace

TEST_F(FileHelperTest, DigestsReadTheWholeFileAndChecksIgnoreCase) {
    std::string bytes(600, '\0');
    // 7 is odd, so i * 7 runs through all 256 byte values before it repeats, zero bytes and line
    // ends among them. A read that stops at such a byte, or before the 600th, gives another
    // digest.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    kvtest::writeFile(at("600.bin"), bytes);
    kvtest::writeFile(at("empty"), std::string());
    fs::create_directories(at("folder"));
    // The well-known MD5 of no bytes: an empty file has a digest, while a missing file or a folder
    // gives no value.
    EXPECT_EQ(JQFileHelper::md5ForFilepath(at("empty").string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(JQFileHelper::md5ForFilepath(at("600.bin").string()),
              jq_dataToMd5(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    EXPECT_FALSE(JQFileHelper::md5ForFilepath(at("missing").string()));
    EXPECT_FALSE(JQFileHelper::md5ForFilepath(at("folder").string()));

    // The empty file's digest again, in upper case. The comparison ignores case but needs the
    // whole text: an empty digest or the first 31 of its 32 characters must not match.
    const std::string upper = "D41D8CD98F00B204E9800998ECF8427E";
    struct Case {
        const char* record;
        std::string path, digest;
        bool equal;
    } cases[] = {
        {"upper case matches", at("empty").string(), upper, true},
        {"another digest", at("600.bin").string(), upper, false},
        {"an empty digest", at("empty").string(), "", false},
        {"an empty path", "", upper, false},
        {"a missing file", at("missing").string(), upper, false},
        {"a prefix of the digest", at("empty").string(), upper.substr(0, 31), false},
    };
    for (const auto& c : cases) EXPECT_EQ(JQFileHelper::md5IsEqualFor(c.path, c.digest), c.equal) << c.record;
}

TEST_F(FileHelperTest, ACopyReplacesTheDestinationOnlyWhenItCanAndLosesNothingOtherwise) {
    kvtest::writeFile(at("bundle/config.json"), "new");
    fs::create_directories(at("bundle/folder"));
    fs::create_symlink(at("bundle/config.json"), at("bundle/link.json"));
    // Two links that point at each other, so resolving either one never reaches a file. A link can
    // be created before its target exists.
    fs::create_symlink(at("bundle/loop-b"), at("bundle/loop-a"));
    fs::create_symlink(at("bundle/loop-a"), at("bundle/loop-b"));
    struct Case {
        const char* record;
        std::string source;
        bool copies;
    } cases[] = {
        {"a file", at("bundle/config.json").string(), true},
        {"a link to a file", at("bundle/link.json").string(), true},
        {"a missing source", at("bundle/missing.json").string(), false},
        {"a folder", at("bundle/folder").string(), false},
        {"a link cycle", at("bundle/loop-a").string(), false},
        {"no source", "", false},
    };
    for (const auto& c : cases) {
        // Written afresh for each case, so an earlier copy cannot pass for this one's result and a
        // failure must leave "old" behind.
        kvtest::writeFile(at("sandbox/config.json"), "old");
        EXPECT_EQ(JQFileHelper::copyFileInBundle(c.source, at("sandbox/config.json").string()), c.copies) << c.record;
        EXPECT_EQ(kvtest::readFile(at("sandbox/config.json")), c.copies ? "new" : "old") << c.record;
    }
    EXPECT_TRUE(JQFileHelper::copyFileInBundle(at("bundle/config.json").string(), at("sandbox/fresh.json").string()));
    EXPECT_EQ(kvtest::readFile(at("sandbox/fresh.json")), "new");
    EXPECT_FALSE(JQFileHelper::copyFileInBundle(at("bundle/config.json").string(), ""));
    // The destination's folder must already exist; a copy does not create it.
    EXPECT_FALSE(JQFileHelper::copyFileInBundle(at("bundle/config.json").string(), at("nowhere/x/config.json").string()));
    for (const auto& entry : fs::directory_iterator(at("sandbox")))
        EXPECT_EQ(entry.path().extension(), ".json") << "no temporary file left behind: " << entry.path();
}

TEST_F(FileHelperTest, ACopyOntoItselfAFolderOrALinkKeepsWhatIsThere) {
    kvtest::writeFile(at("data.json"), "keep");
    EXPECT_FALSE(JQFileHelper::copyFileInBundle(at("data.json").string(), at("data.json").string()));
    fs::create_symlink(at("data.json"), at("alias.json"));
    // The alias leads to the destination itself, so comparing the two paths as text would not
    // notice. Replacing the file from itself could lose its only content.
    EXPECT_FALSE(JQFileHelper::copyFileInBundle(at("alias.json").string(), at("data.json").string()));
    EXPECT_EQ(kvtest::readFile(at("data.json")), "keep");

    kvtest::writeFile(at("folder/inside.txt"), "inside");
    EXPECT_FALSE(JQFileHelper::copyFileInBundle(at("data.json").string(), at("folder").string()));
    EXPECT_EQ(kvtest::readFile(at("folder/inside.txt")), "inside");

    // A destination that is a link is replaced by a file; its target stays.
    kvtest::writeFile(at("target.json"), "target");
    fs::create_symlink(at("target.json"), at("dest.json"));
    EXPECT_TRUE(JQFileHelper::copyFileInBundle(at("data.json").string(), at("dest.json").string()));
    EXPECT_FALSE(fs::is_symlink(at("dest.json")));
    EXPECT_EQ(kvtest::readFile(at("dest.json")), "keep");
    EXPECT_EQ(kvtest::readFile(at("target.json")), "target");
}

TEST_F(FileHelperTest, ReadOnlyPlacesGiveAWholeCopyOrLeaveTheOldFile) {
    kvtest::writeFile(at("bundle/config.json"), "new");
    fs::permissions(at("bundle/config.json"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    kvtest::writeFile(at("sandbox/locked.json"), "old");
    fs::permissions(at("sandbox/locked.json"), fs::perms::owner_read);
    kvtest::writeFile(at("shut/config.json"), "old");
    const auto readAndEnter = fs::perms::owner_read | fs::perms::owner_exec;
    // The folder can be listed and its files read, but no entry can be added, replaced or removed
    // in it.
    fs::permissions(at("shut"), readAndEnter);
    struct Case {
        const char* record;
        std::string destination;
        // An empty value leaves the answer open because root is not held back by folder
        // permissions. For other users the copy must fail, which the check on geteuid adds.
        std::optional<bool> copies;  // nullopt: up to the user's rights on the folder
    } cases[] = {
        {"a read-only source into a fresh place", at("sandbox/fresh.json").string(), true},
        {"over a read-only file in a writable folder", at("sandbox/locked.json").string(), true},
        {"into a folder that cannot be written", at("shut/config.json").string(), std::nullopt},
    };
    for (const auto& c : cases) {
        const bool copied = JQFileHelper::copyFileInBundle(at("bundle/config.json").string(), c.destination);
        if (c.copies) EXPECT_EQ(copied, *c.copies) << c.record;
        if (!c.copies && ::geteuid() != 0) EXPECT_FALSE(copied) << c.record;
        // Whatever the answer, the destination holds one whole file: the new
        // one after a copy, the old one after a failure.
        EXPECT_EQ(kvtest::readFile(c.destination), copied ? "new" : "old") << c.record;
    }
    for (const char* folder : {"sandbox", "shut"})
        for (const auto& entry : fs::directory_iterator(at(folder)))
            EXPECT_EQ(entry.path().extension(), ".json") << "no temporary file left behind: " << entry.path();
    // Gives the rights back so that the temporary folder can be removed. The checks above are
    // EXPECTs, which do not leave the test, so a failed one does not skip this.
    fs::permissions(at("shut"), fs::perms::owner_all);
}

TEST_F(FileHelperTest, TheWalkerListsFoldersThenFilesNewestFirst) {
    const std::pair<const char*, int> folders[] = {{"old", 300}, {"new", 10}};
    const std::pair<const char*, int> files[] = {{"b.txt", 50}, {"a.txt", 5}, {"c.txt", 500}};
    fs::create_directories(at("old"));
    // Put in before the ages are set, because adding an entry changes the folder's modification
    // time.
    fs::create_directory_symlink(dir.path(), at("old/up"));  // a cycle, never followed
    for (const auto& [name, age] : folders) {
        fs::create_directories(at(name));
        setModified(at(name), age);
    }
    for (const auto& [name, age] : files) {
        // The age also serves as the file's size, so c.txt, 500 seconds old, is 500 bytes long.
        kvtest::writeFile(at(name), std::string(static_cast<size_t>(age), 'x'));
        setModified(at(name), age);
    }

    JQFileWalker walker;
    EXPECT_EQ(walker.numberOfSetions(), 0);
    walker.setCurrentDir(dir.str());
    ASSERT_EQ(walker.numberOfSetions(), 2);
    // Section 0 holds the folders and section 1 the files, each newest first: new (10 seconds)
    // before old (300), and a.txt (5), b.txt (50), c.txt (500). itemAtIndex takes the index first,
    // then the section, and gives nothing for either out of range.
    ASSERT_EQ(walker.itemCountAtSection(0), 2);
    ASSERT_EQ(walker.itemCountAtSection(1), 3);
    EXPECT_EQ(walker.itemAtIndex(0, 0)->name, "new");
    EXPECT_TRUE(walker.itemAtIndex(0, 0)->isDir);
    EXPECT_EQ(walker.itemAtIndex(1, 0)->name, "old");
    const char* order[] = {"a.txt", "b.txt", "c.txt"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(walker.itemAtIndex(i, 1)->name, order[i]);
    EXPECT_EQ(walker.itemAtIndex(2, 1)->size, 500u);
    EXPECT_EQ(walker.itemAtIndex(0, 1)->path, dir.str() + "/a.txt");
    EXPECT_FALSE(walker.itemAtIndex(3, 1));
    EXPECT_FALSE(walker.itemAtIndex(0, 2));

    // The same folder again is not listed again; reloadData lists it.
    kvtest::writeFile(at("d.txt"), "d");
    walker.setCurrentDir(dir.str());
    EXPECT_EQ(walker.itemCountAtSection(1), 3);
    walker.reloadData();
    EXPECT_EQ(walker.itemCountAtSection(1), 4);

    // Into the folder with the link back up: the link is an entry, not a folder.
    walker.setCurrentDir(at("old").string());
    EXPECT_EQ(walker.itemCountAtSection(0), 0);
    ASSERT_EQ(walker.itemCountAtSection(1), 1);
    EXPECT_EQ(walker.itemAtIndex(0, 1)->name, "up");
    // One listing for each folder visited so far; reloading the first folder replaced its listing
    // and did not add another.
    EXPECT_EQ(walker.dirContents().size(), 2u) << "the first listing is kept";

    walker.setCurrentDir(at("missing").string());
    // A folder that cannot be listed still has its two sections, both empty, whereas a walker with
    // no folder set has none.
    EXPECT_EQ(walker.numberOfSetions(), 2);
    EXPECT_EQ(walker.itemCountAtSection(0) + walker.itemCountAtSection(1), 0);
}
