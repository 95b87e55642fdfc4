#include <gtest/gtest.h>

#include <filesystem>

#include "QVWebResource/QVWebResourceArchive.h"
#include "ZipFixture.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct Unzipped {
    bool ok;
    NSErrorPtr error;
};

Unzipped unzipInto(const std::string& zipBytes, const fs::path& folder) {
    const fs::path zipPath = folder.parent_path() / "package.zip";
    kvtest::writeFile(zipPath, zipBytes);
    fs::create_directories(folder);
    NSErrorPtr error;
    const bool ok = QVWebResourceArchive::unzipFileAtPath(zipPath.string(), folder.string(), &error);
    return {ok, error};
}

}  // namespace

TEST(WebResourceArchive, UnpacksFilesAndFoldersWithTheirContent) {
    kvtest::TempDir dir("kv-archive");
    const std::string big(300 * 1024, 'x');  // more than one read buffer
    const auto zip = ziptest::makeZip({{"qvshops.json", R"({"shops":[1,2]})"},
                                       {"pages/", ""},
                                       {"pages/index.html", "<html>hi</html>"},
                                       {"deep/er/big.txt", big},
                                       {"stored.txt", "not compressed"}});
    const auto out = dir.path() / "out";
    auto r = unzipInto(zip, out);
    ASSERT_TRUE(r.ok) << (r.error ? r.error->localizedDescription() : "");
    EXPECT_EQ(kvtest::readFile(out / "qvshops.json"), R"({"shops":[1,2]})");
    EXPECT_EQ(kvtest::readFile(out / "pages/index.html"), "<html>hi</html>");
    EXPECT_EQ(kvtest::readFile(out / "deep/er/big.txt"), big);
    EXPECT_EQ(fs::status(out / "qvshops.json").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(WebResourceArchive, EntriesThatWouldLeaveTheFolderFailThePackageAndWriteNothingOutside) {
    struct Case {
        const char* what;
        std::vector<ziptest::Entry> entries;
        long code;
    };
    const std::vector<Case> cases = {
        {"parent climb", {{"ok.json", "1"}, {"../escaped.json", "evil"}}, QVWebResourceArchiveUnsafeEntry},
        {"climb inside a path", {{"a/../../escaped.json", "evil"}}, QVWebResourceArchiveUnsafeEntry},
        {"absolute path", {{"/tmp/kv-archive-escaped.json", "evil"}}, QVWebResourceArchiveUnsafeEntry},
        {"backslash climb", {{"..\\escaped.json", "evil"}}, QVWebResourceArchiveUnsafeEntry},
        {"symbolic link out", {{"link", "../", true}, {"link/escaped.json", "evil"}}, QVWebResourceArchiveUnsafeEntry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir("kv-archive");
        const auto out = dir.path() / "sub" / "out";
        auto r = unzipInto(ziptest::makeZip(c.entries), out);
        EXPECT_FALSE(r.ok);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->domain, kQVWebResourceArchiveErrorDomain);
        EXPECT_EQ(r.error->code, c.code);
        EXPECT_FALSE(fs::exists(dir.path() / "sub" / "escaped.json"));
        EXPECT_FALSE(fs::exists(dir.path() / "escaped.json"));
        EXPECT_FALSE(fs::exists("/tmp/kv-archive-escaped.json"));
        EXPECT_FALSE(fs::is_symlink(out / "link"));
    }
}

TEST(WebResourceArchive, DamagedArchivesFailWithAReason) {
    // Text that does not compress away, so the damage lands in entry data.
    std::string noisy;
    unsigned seed = 7;
    for (int i = 0; i < 20000; ++i) noisy += static_cast<char>('a' + (seed = seed * 1103515245 + 12345) % 26);
    const auto good = ziptest::makeZip({{"qvshops.json", noisy}});
    std::string flipped = good;
    for (size_t i = 60; i < 120; ++i) flipped[i] ^= 0x5a;  // inside the compressed data
    struct Case {
        const char* what;
        std::string bytes;
        long code;
    };
    const std::vector<Case> cases = {
        {"not a zip", "this is not an archive", QVWebResourceArchiveCannotOpen},
        {"empty file", "", QVWebResourceArchiveCannotOpen},
        {"cut in half", good.substr(0, good.size() / 2), QVWebResourceArchiveCannotOpen},
        {"damaged data", flipped, QVWebResourceArchiveCorrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir("kv-archive");
        auto r = unzipInto(c.bytes, dir.path() / "out");
        EXPECT_FALSE(r.ok);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->code, c.code) << r.error->localizedDescription();
        EXPECT_FALSE(r.error->localizedDescription().empty());
    }
}

TEST(WebResourceArchive, EntryNames) {
    for (const char* ok : {"a.json", "dir/a.json", "dir/", "./a", "a..b", "..a", "a/..b/c"})
        EXPECT_TRUE(QVWebResourceArchive::isSafeEntryName(ok)) << ok;
    for (const char* bad : {"", "/a", "..", "../a", "a/..", "a/../b", "C:a", "a\\b"})
        EXPECT_FALSE(QVWebResourceArchive::isSafeEntryName(bad)) << bad;
}
