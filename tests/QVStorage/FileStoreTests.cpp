// The document file store, on real files under a temporary app container.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Foundation/NSPathUtilities.h"
#include "QVStorage/QVFileMnager.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// GoogleTest builds a new fixture object for each test, so each one gets its own temporary
// container and can reuse file names without seeing another test's files.
class FileStoreTest : public ::testing::Test {
protected:
    // The root has to be in place before a test body constructs a store, because the expected
    // paths are all built under this container.
    void SetUp() override { KVAppContainer::setRoot(container_.str()); }

    fs::path documents() const { return container_.path() / "Documents"; }
    // Reads the file directly instead of through the store, so a test can tell what is on disk
    // from what the store reports. Content that is not JSON makes the parse throw, which fails the
    // test.
    json readJSON(const fs::path& p) const { return json::parse(kvtest::readFile(p)); }

    kvtest::TempDir container_{"kv-files"};
};

TEST_F(FileStoreTest, FilesLiveInTheDocumentFolderOfTheContainer) {
    QVFileMnager store("QVWebLocal");
    const fs::path folder = documents() / "QVWebLocal";
    // Nothing has been saved yet, so the constructor alone must have made the folder.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(store.getDocumentsPath(), folder.string());
    EXPECT_EQ(store.filePathWithName("page.json"), (folder / "page.json").string());

    // Nil, empty and non-plain names give the default folder.
    for (const std::optional<std::string>& name :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("../escape")}) {
        QVFileMnager fallback(name);
        EXPECT_EQ(fallback.getDocumentsPath(), (documents() / "QVDefaultDocument").string());
    }
    EXPECT_TRUE(fs::is_directory(documents() / "QVDefaultDocument"));
    // From the Documents folder, "../escape" would resolve to a sibling of Documents, so this is
    // where a folder would turn up if the name were joined unchecked.
    EXPECT_FALSE(fs::exists(container_.path() / "escape"));
}

TEST_F(FileStoreTest, DictionariesMergeKeyByKey) {
    QVFileMnager store("QVWebLocal");
    const fs::path file = documents() / "QVWebLocal" / "kv";
    EXPECT_TRUE(store.saveDictInfoWithFileName("kv", {{"a", 1}, {"b", 1}}));
    EXPECT_TRUE(store.saveDictInfoWithFileName("kv", {{"a", 2}}));
    // The second save overwrites a and keeps b, so {a:1, b:1} followed by {a:2} gives {a:2, b:1}.
    // The extra parentheses stop the macro from splitting the braces at their commas.
    EXPECT_EQ(readJSON(file), (json{{"a", 2}, {"b", 1}}));
    EXPECT_EQ(store.readFileDictContentWithFileName("kv"), (json{{"a", 2}, {"b", 1}}));
    EXPECT_TRUE(store.isExistdocumentFile("kv"));

    EXPECT_TRUE(store.deleteDictInfoWithKey("b", "kv"));
    EXPECT_EQ(readJSON(file), (json{{"a", 2}}));
    // Removing from a missing file succeeds and creates nothing.
    EXPECT_TRUE(store.deleteDictInfoWithKey("a", "missing"));
    EXPECT_FALSE(store.isExistdocumentFile("missing"));
    // An empty or nil key is refused even though the file exists, unlike a missing file, which
    // counts as success.
    EXPECT_FALSE(store.deleteDictInfoWithKey("", "kv"));
    EXPECT_FALSE(store.deleteDictInfoWithKey(std::nullopt, "kv"));

    // Refused values and names leave everything as it was.
    EXPECT_FALSE(store.saveDictInfoWithFileName("kv", json::array({1})));
    // The nullptr turns into a JSON null, which is refused like the array above: only an object
    // can be merged.
    EXPECT_FALSE(store.saveDictInfoWithFileName("kv", nullptr));
    EXPECT_FALSE(store.saveDictInfoWithFileName("", {{"a", 3}}));
    EXPECT_FALSE(store.saveDictInfoWithFileName("../kv", {{"a", 3}}));
    // From the QVWebLocal folder, "../kv" would land here, one level up.
    EXPECT_FALSE(fs::exists(documents() / "kv"));
    EXPECT_EQ(readJSON(file), (json{{"a", 2}}));
}

TEST_F(FileStoreTest, ArraysAppendInOrder) {
    QVFileMnager store("lists");
    EXPECT_TRUE(store.saveArrayWithFileName("l", json::array({1, 2})));
    EXPECT_TRUE(store.saveArrayWithFileName("l", json::array({3})));
    // The elements of the second array are appended one by one; the array is not nested as a
    // single element.
    EXPECT_EQ(store.readFileArrayContentWithFileName("l"), json::array({1, 2, 3}));
    EXPECT_FALSE(store.readFileDictContentWithFileName("l"));
    EXPECT_FALSE(store.saveArrayWithFileName("l", json{{"k", 1}}));
}

TEST_F(FileStoreTest, AFileOfTheWrongKindIsLeftAlone) {
    QVFileMnager store("mixed");
    const fs::path dir = documents() / "mixed";
    ASSERT_TRUE(store.saveArrayWithFileName("array", json::array({1})));
    ASSERT_TRUE(store.saveDictInfoWithFileName("dict", {{"k", 1}}));
    kvtest::writeFile(dir / "text", std::string("plain words ✓"));
    // The raw bytes are kept so that the check after the refused calls also catches a rewrite with
    // equal content but different formatting.
    const std::string arrayBefore = kvtest::readFile(dir / "array");

    EXPECT_FALSE(store.saveDictInfoWithFileName("array", {{"a", 2}}));
    EXPECT_FALSE(store.deleteDictInfoWithKey("a", "array"));
    EXPECT_EQ(kvtest::readFile(dir / "array"), arrayBefore);
    EXPECT_FALSE(store.saveArrayWithFileName("dict", json::array({2})));
    // The text is not JSON at all, and the save must refuse it instead of starting a new
    // dictionary over it.
    EXPECT_FALSE(store.saveDictInfoWithFileName("text", {{"a", 2}}));
    EXPECT_EQ(kvtest::readFile(dir / "text"), "plain words ✓");

    EXPECT_EQ(store.readFileStringContentWithFileName("text"), "plain words ✓");
    EXPECT_FALSE(store.readFileStringContentWithFileName("missing"));
    EXPECT_FALSE(store.readFileStringContentWithFileName(""));
    // The byte 0xff never occurs in UTF-8, so this file exists and can be read but has no string
    // form.
    kvtest::writeFile(dir / "binary", std::string("\xff\xfe", 2));
    EXPECT_FALSE(store.readFileStringContentWithFileName("binary"));
}

TEST_F(FileStoreTest, FilesAndTheFolderCanBeRemoved) {
    QVFileMnager store("gone");
    ASSERT_TRUE(store.saveDictInfoWithFileName("a", {{"k", 1}}));
    EXPECT_TRUE(store.deleteFile("a"));
    EXPECT_FALSE(store.isExistdocumentFile("a"));
    // Deleting a file that is already gone still succeeds, whereas deleting the folder a second
    // time below reports false.
    EXPECT_TRUE(store.deleteFile("a"));
    EXPECT_FALSE(store.deleteFile(""));
    // The name ".." would mean the Documents folder itself.
    EXPECT_FALSE(store.deleteFile(".."));

    ASSERT_TRUE(store.saveArrayWithFileName("b", json::array({1})));
    EXPECT_TRUE(store.deleteDocument());
    EXPECT_FALSE(fs::exists(documents() / "gone"));
    EXPECT_FALSE(store.deleteDocument());
    // Only the store's own folder goes; its parent, which other stores share, stays.
    EXPECT_TRUE(fs::exists(documents()));
    // Saving again brings the folder back.
    EXPECT_TRUE(store.saveDictInfoWithFileName("c", {{"k", 2}}));
    EXPECT_EQ(store.readFileDictContentWithFileName("c"), (json{{"k", 2}}));
}

}  // namespace
