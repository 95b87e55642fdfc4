#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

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

namespace {

// A name of `levels` parts: `levels - 1` folders and a file.
std::string nestedName(size_t levels) {
    std::string name;
    for (size_t i = 1; i < levels; ++i) name += "d/";
    return name + "f.json";
}

}  // namespace

TEST(WebResourceArchive, NamesNestedDeeperThanTheBoundFailThePackageBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        size_t levels;
        bool ok;
    } cases[] = {
        {"at the bound", kQVWebResourceMaxNameDepth, true},
        {"one level past it", kQVWebResourceMaxNameDepth + 1, false},
        {"20,000 levels", 20000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir("kv-archive");
        const auto out = dir.path() / "out";
        // A harmless entry first: a refused package leaves even that out.
        auto r = unzipInto(ziptest::makeZip({{"first.json", "1"}, {nestedName(c.levels), "deep"}}), out);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(kvtest::readFile(out / nestedName(c.levels)), "deep");
            continue;
        }
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->code, QVWebResourceArchiveUnsafeEntry);
        EXPECT_EQ(r.error->localizedDescription().rfind("entry nested deeper than 64 levels: d/d/", 0), 0u)
            << r.error->localizedDescription();
        EXPECT_LT(r.error->localizedDescription().size(), 200u) << "the name is cut short";
        EXPECT_TRUE(fs::is_empty(out));
    }
    EXPECT_EQ(QVWebResourceArchive::entryNameDepth("a//b/"), 2u);
}

TEST(WebResourceArchive, EntryNames) {
    for (const char* ok : {"a.json", "dir/a.json", "dir/", "./a", "a..b", "..a", "a/..b/c"})
        EXPECT_TRUE(QVWebResourceArchive::isSafeEntryName(ok)) << ok;
    for (const char* bad : {"", "/a", "..", "../a", "a/..", "a/../b", "C:a", "a\\b"})
        EXPECT_FALSE(QVWebResourceArchive::isSafeEntryName(bad)) << bad;
}

namespace {

// An archive of one deflated entry whose headers state `statedSize` bytes
// while its data inflates to all of `content`: what a hand-made bomb can do.
std::string zipWithStatedSize(const std::string& name, const std::string& content, uint64_t statedSize) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string raw(deflateBound(&z, content.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = reinterpret_cast<Bytef*>(raw.data());
    z.avail_out = static_cast<uInt>(raw.size());
    deflate(&z, Z_FINISH);
    raw.resize(z.total_out);
    deflateEnd(&z);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));

    kvtest::TempDir dir("kv-zipfixture");
    const std::string path = (dir.path() / "package.zip").string();
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info{};
    zipOpenNewFileInZip2_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1, 0);
    zipWriteInFileInZip(zip, raw.data(), static_cast<unsigned>(raw.size()));
    zipCloseFileInZipRaw64(zip, statedSize, crc);
    zipClose(zip, nullptr);
    return kvtest::readFile(path);
}

uint64_t bytesOnDisk(const fs::path& folder) {
    uint64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) total += e.file_size();
    return total;
}

uint64_t entriesOnDisk(const fs::path& folder) {
    return static_cast<uint64_t>(std::distance(fs::recursive_directory_iterator(folder), fs::recursive_directory_iterator()));
}

std::vector<ziptest::Entry> tinyEntries(size_t count) {
    std::vector<ziptest::Entry> entries;
    for (size_t i = 0; i < count; ++i) entries.push_back({"e" + std::to_string(i), "x"});
    return entries;
}

}  // namespace

// Unpacking stops at the first byte or entry past its limits, so what lands
// on disk never exceeds them, whatever the archive claims.
TEST(WebResourceArchive, UnpackingStopsAtTheFirstByteOrEntryPastItsLimits) {
    const QVWebResourceUnpackLimits limits{1024 * 1024, 8};
    const std::string mib(1024 * 1024, '0');
    constexpr long ok = 0, tooLarge = QVWebResourceArchiveTooLarge;
    struct Case {
        const char* what;
        std::string zip;
        long code;  // 0: unpacked
    };
    const std::vector<Case> cases = {
        {"one entry of exactly the byte limit", ziptest::makeZip({{"a.json", mib}}), ok},
        {"one entry a byte past it", ziptest::makeZip({{"a.json", mib + "0"}}, 9), tooLarge},
        {"two entries adding up past it", ziptest::makeZip({{"a.json", mib.substr(1000)}, {"b.json", mib.substr(0, 1001)}}),
         tooLarge},
        {"a bomb of 16 MB in a few kilobytes", ziptest::makeZip({{"a.json", std::string(16 << 20, '0')}}, 9), tooLarge},
        // Only the stated bytes are inflated; the checksum then tells the lie.
        {"an entry inflating past what it states", zipWithStatedSize("a.json", mib + mib, 100),
         QVWebResourceArchiveCorrupt},
        {"exactly the entry limit, folders counted", ziptest::makeZip({{"d/", ""}, {"d/1", "1"}, {"2", "2"}, {"3", "3"},
                                                                       {"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"}}),
         ok},
        {"one entry past it", ziptest::makeZip(tinyEntries(9)), tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir("kv-archive");
        const fs::path zipPath = dir.path() / "package.zip";
        const fs::path out = dir.path() / "out";
        kvtest::writeFile(zipPath, c.zip);
        fs::create_directories(out);
        NSErrorPtr error;
        QVWebResourceArchiveStats stats;
        const bool unpacked = QVWebResourceArchive::unzipFileAtPath(zipPath.string(), out.string(), &error, &stats, limits);
        EXPECT_EQ(unpacked, c.code == ok) << (error ? error->localizedDescription() : "");
        if (!unpacked) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, c.code) << error->localizedDescription();
        }
        EXPECT_LE(bytesOnDisk(out), limits.maxBytesWritten);
        EXPECT_LE(stats.bytesWritten, limits.maxBytesWritten);
        EXPECT_LE(entriesOnDisk(out), limits.maxEntries);
    }
    // Too many entries fail before the first one is made.
    kvtest::TempDir dir("kv-archive");
    kvtest::writeFile(dir.path() / "package.zip", ziptest::makeZip(tinyEntries(9)));
    fs::create_directories(dir.path() / "out");
    NSErrorPtr error;
    EXPECT_FALSE(QVWebResourceArchive::unzipFileAtPath((dir.path() / "package.zip").string(),
                                                       (dir.path() / "out").string(), &error, nullptr, limits));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QVWebResourceArchiveTooLarge);
    EXPECT_EQ(error->localizedDescription(), "more than 8 entries");
    EXPECT_EQ(entriesOnDisk(dir.path() / "out"), 0u);
}
