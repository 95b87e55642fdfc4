// What the app writes is its own: files 0600 and folders 0700, whatever the
// process umask, and files an older version left open are closed on rewrite.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask keeps
// the setuid, setgid and sticky bits, so a stray one fails the comparison too. A path that cannot
// be read gives 0, which equals neither expected mode.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Restores the umask a test changed.
class Umask {
public:
    // umask answers the previous mask while setting the new one, which is how the old value is
    // saved. The mask belongs to the whole process, so it must be put back even if the code under
    // test throws.
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

// A file as an older version, or another program, left it: open to others.
void leaveOpenFile(const std::string& path) {
    // The chmod follows the write because it ignores the umask; the mode given at creation would
    // vary with it.
    kvtest::writeFile(path, "old");
    ::chmod(path.c_str(), 0644);
}

// Runs each writer under each umask and checks the modes of the paths it names. To cover another
// writer, add a row that returns what it made, parent folders included.
TEST(PrivateModesTest, EveryWriterLeavesPrivateFilesAndFoldersWhateverTheUmask) {
    struct Writer {
        const char* name;
        // Writes below root; answers the paths it must have made private.
        std::function<std::vector<std::string>(const std::string& root)> write;
    } writers[] = {
        {"atomic write of a new file",
         [](const std::string& root) {
             writeToFileAtomically(root + "/new.json", std::string_view("{}"));
             return std::vector<std::string>{root + "/new.json"};
         }},
        {"atomic rewrite of a file left 0644",
         [](const std::string& root) {
             leaveOpenFile(root + "/old.json");
             writeToFileAtomically(root + "/old.json", std::string_view("{}"));
             return std::vector<std::string>{root + "/old.json"};
         }},
        {"folders with their parents",
         [](const std::string& root) {
             // The parents are listed too, since a private folder below an open one would
             // otherwise pass.
             NSFileManager::defaultManager()->createDirectoryAtPath(root + "/a/b/c", true);
             return std::vector<std::string>{root + "/a", root + "/a/b", root + "/a/b/c"};
         }},
        {"one folder without parents",
         [](const std::string& root) {
             NSFileManager::defaultManager()->createDirectoryAtPath(root + "/single", false);
             return std::vector<std::string>{root + "/single"};
         }},
        {"copy of a tree left open",
         [](const std::string& root) {
             // Under umask 077 the source would already come out private, so its folders are
             // opened explicitly. The copy must not carry those modes over.
             fs::create_directories(root + "/src/inner");
             ::chmod((root + "/src").c_str(), 0755);
             ::chmod((root + "/src/inner").c_str(), 0755);
             leaveOpenFile(root + "/src/inner/file.txt");
             NSFileManager::defaultManager()->copyItemAtPath(root + "/src", root + "/dst");
             return std::vector<std::string>{root + "/dst", root + "/dst/inner", root + "/dst/inner/file.txt"};
         }},
        {"user defaults in a new folder",
         [](const std::string& root) {
             // Neither the folder nor the file exists yet, so storing one value has to make both.
             NSUserDefaults defaults(root + "/Prefs/app.json");
             defaults.setObject("on", "flag");
             return std::vector<std::string>{root + "/Prefs", root + "/Prefs/app.json"};
         }},
        {"appending to a file left 0644",
         [](const std::string& root) {
             leaveOpenFile(root + "/log.txt");
             kvAppendToPrivateFile(root + "/log.txt", "line\n");
             // Here the folder is missing too, and the append must create it as well as the file.
             kvAppendToPrivateFile(root + "/logs/new.txt", "line\n");
             return std::vector<std::string>{root + "/log.txt", root + "/logs", root + "/logs/new.txt"};
         }},
        {"a file another library opens itself",
         [](const std::string& root) {
             leaveOpenFile(root + "/store.sqlite");
             kvPreparePrivateFile(root + "/store.sqlite");
             // This file does not exist, and the later check expects a regular file, so the call
             // must create it and not just adjust a mode.
             kvPreparePrivateFile(root + "/fresh.sqlite");
             return std::vector<std::string>{root + "/store.sqlite", root + "/fresh.sqlite"};
         }},
    };
    // Mask 0 takes nothing away, so a mode requested too wide shows up; 077 strips group and other
    // bits and could hide it.
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        for (const Writer& writer : writers) {
            // The mask prints in decimal: 022 appears as 18 and 077 as 63.
            SCOPED_TRACE(std::string(writer.name) + ", umask " + std::to_string(mask));
            // A new directory for each pair keeps files from an earlier run from being taken for
            // new ones.
            kvtest::TempDir dir;
            std::vector<std::string> made;
            {
                // Confined to this block, so the old mask is back before the checks and before the
                // next directory is made.
                Umask umask(mask);
                made = writer.write(dir.str());
            }
            for (const std::string& path : made) {
                const bool folder = fs::is_directory(path);
                // A missing path is neither kind and stops the test here, instead of being judged
                // as a file with mode 0.
                ASSERT_TRUE(folder || fs::is_regular_file(path)) << path;
                EXPECT_EQ(modeOf(path), folder ? 0700u : 0600u) << path;
            }
        }
    }
}

TEST(PrivateModesTest, ContainerLayoutIsPrivateAndAnOpenOneIsClosed) {
    kvtest::TempDir dir;
    const std::string root = dir.str() + "/container";
    // The empty entry stands for the container root itself.
    const char* const layout[] = {"", "/Documents", "/Library", "/Library/Caches", "/Library/Preferences", "/tmp"};
    {
        // With nothing masked out, 0700 has to come from the code under test.
        Umask umask(0);
        KVAppContainer::setRoot(root);
    }
    for (const char* sub : layout) EXPECT_EQ(modeOf(root + sub), 0700u) << sub;

    // A container an older version made 0755 is closed at the next start.
    for (const char* sub : layout) ::chmod((root + sub).c_str(), 0755);
    // The folders exist by now, so creating what is missing is not enough; their modes must be
    // reset.
    KVAppContainer::setRoot(root);
    for (const char* sub : layout) EXPECT_EQ(modeOf(root + sub), 0700u) << sub;
}

}  // namespace
