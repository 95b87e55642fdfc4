#include <sys/mount.h>

#include <atomic>
#include <filesystem>

#include "Foundation/NSNotificationCenter.h"
#include "QVWebResource/JQLifecycleWebResource.h"
#include "QVWebResource/QVWebResourceConfigs.h"
#include "WebResourceTestSupport.h"

namespace fs = std::filesystem;
using namespace webresourcetest;

namespace {

// Counts the shop-list notifications and where they were posted.
struct ShopsUpdates {
    std::atomic<int> count{0};
    std::atomic<bool> onMain{false};
    id token;
    ShopsUpdates() {
        token = NSNotificationCenter::defaultCenter()->addObserverForName(
            KQVWebResourceShopsConfigUpdateNotifation, nullptr, nullptr, [this](const auto&) {
                ++count;
                if (KVIsMainThread()) onMain = true;
            });
    }
    ~ShopsUpdates() { NSNotificationCenter::defaultCenter()->removeObserver(token); }
};

}  // namespace

TEST_F(WebResourceTest, AFirstLaunchRecordsTheBuiltInVersionsAndReadsTheBundle) {
    EXPECT_EQ(manager->localWebResourceVersionMap(),
              (nlohmann::json{{"qvinfo", 0}, {"qvshops", 0}, {"addressConfig", 0}, {"qvtracking", 0}, {"qvappconfig", 0}}));
    EXPECT_EQ(manager->resourcePathWithKey("qvshops"), (env().resourceBundle() / "qvshops.json").string());
    EXPECT_EQ(manager->resourcePathWithKey("addressConfig"), std::nullopt) << "not in the bundle";
    EXPECT_EQ(manager->resourcePathWithKey("nosuchkey"), std::nullopt);
    EXPECT_EQ(manager->resourceVersion(""), std::nullopt);
}

TEST_F(WebResourceTest, APackageInstallsAHigherVersionReplacesItAndAnUpdateThatFailsKeepsIt) {
    ShopsUpdates updates;
    KVBrandResource::publish(server(), "qvshops", 3, shopsPackage(R"({"shops":"v3"})"));
    check();
    EXPECT_EQ(manager->resourceVersion("qvshops"), 3);
    EXPECT_EQ(manager->resourcePathWithKey("qvshops"), installedPath("qvshops.json"));
    EXPECT_EQ(kvtest::readFile(installedPath("qvshops.json")), R"({"shops":"v3"})");
    EXPECT_FALSE(fs::exists(installedPath("readme.txt"))) << "only the named file is installed";
    EXPECT_EQ(updates.count, 1);
    EXPECT_FALSE(updates.onMain) << "announced on the download queue";
    EXPECT_TRUE(logged("Start to update resource qvshops, remote version is: 3, local version is: 0"));
    EXPECT_TRUE(temporaryLeftovers().empty()) << ::testing::PrintToString(temporaryLeftovers());
    EXPECT_EQ(fs::status(installedPath("qvshops.json")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The same manifest again, and a lower version: nothing is fetched.
    check();
    EXPECT_TRUE(logged("No need to update resource qvshops, remote version is: 3, local version is: 3"));
    KVBrandResource::publish(server(), "qvshops", 2, shopsPackage(R"({"shops":"v2"})"));
    check();
    EXPECT_EQ(KVBrandResource::downloadCount(server(), "qvshops"), 1);
    EXPECT_EQ(manager->resourceVersion("qvshops"), 3);

    // A second version replaces the first.
    KVBrandResource::publish(server(), "qvshops", 4, shopsPackage(R"({"shops":"v4"})"));
    check();
    EXPECT_EQ(manager->resourceVersion("qvshops"), 4);
    EXPECT_EQ(kvtest::readFile(installedPath("qvshops.json")), R"({"shops":"v4"})");
    EXPECT_TRUE(logged(installedPath("qvshops.json") + " alerady existed, will be deleted firstly."));
    EXPECT_EQ(updates.count, 2);

    // A damaged update keeps the installed copy and is tried again next time.
    KVBrandResource::publish(server(), "qvshops", 5, shopsPackage(R"({"shops":"v5"})"));
    KVBrandResource::setPackageFault(server(), "qvshops", KVBrandResource::PackageFault::Corrupt);
    check();
    EXPECT_EQ(manager->resourceVersion("qvshops"), 4);
    EXPECT_EQ(kvtest::readFile(installedPath("qvshops.json")), R"({"shops":"v4"})");
    EXPECT_TRUE(logged("QVWebResourceManager: Uncompression failed, error is: "));
    EXPECT_EQ(updates.count, 2);
    EXPECT_TRUE(temporaryLeftovers().empty()) << ::testing::PrintToString(temporaryLeftovers());
    check();
    EXPECT_EQ(KVBrandResource::downloadCount(server(), "qvshops"), 4);
}

TEST_F(WebResourceTest, EveryFailedUpdateKeepsTheInstalledVersionAndLogsWhy) {
    KVBrandResource::publish(server(), "qvshops", 3, shopsPackage(R"({"shops":"v3"})"));
    check();
    ASSERT_EQ(manager->resourceVersion("qvshops"), 3);
    const std::string installed = installedPath("qvshops.json");

    using Fault = KVBrandResource::PackageFault;
    struct Case {
        const char* what;
        std::string package;
        Fault fault;
        std::optional<int> httpStatus;
        std::string logLine;
    };
    const std::string good = shopsPackage(R"({"shops":"v9"})");
    std::string deepName;
    for (int i = 0; i < 20000; ++i) deepName += "a/";
    deepName += "qvshops.json";
    const std::vector<Case> cases = {
        {"wrong digest", good, Fault::WrongMD5, {}, "QVWebResourceManager: Checksum failed, error is: (null)"},
        {"body cut off halfway", good, Fault::Truncated, {}, "QVWebResourceManager: Checksum failed"},
        {"connection dropped", good, Fault::DropConnection, {}, "QVWebResourceManager: Download failed, error is: "},
        {"manifest names a missing file", good, Fault::Missing, {}, "QVWebResourceManager: Download failed"},
        {"server error", good, Fault::None, 500, "QVWebResourceManager: Download failed, error is: HTTP status 500"},
        {"damaged archive", good, Fault::Corrupt, {}, "QVWebResourceManager: Uncompression failed"},
        {"not a zip at all", "plain text, not an archive", Fault::None, {}, "QVWebResourceManager: Uncompression failed"},
        {"package without the file", ziptest::makeZip({{"other.json", "{}"}}), Fault::None, {}, "File not found at: "},
        {"zip-slip onto the installed file",
         ziptest::makeZip({{"qvshops.json", "new"}, {"../../Library/WebResource/qvshops.json", "overwritten"}}),
         Fault::None, {}, "entry leaves the folder: ../../Library/WebResource/qvshops.json"},
        {"absolute entry", ziptest::makeZip({{"/qvshops.json", "x"}}), Fault::None, {}, "entry leaves the folder"},
        {"link entry", ziptest::makeZip({{"qvshops.json", "/etc/passwd", true}}), Fault::None, {}, "symbolic link"},
        {"a name nesting 20,000 folders",
         ziptest::makeZip({{"qvshops.json", "new"}, {deepName, "x"}}),
         Fault::None,
         {},
         "QVWebResourceManager: Uncompression failed, error is: entry nested deeper than 64 levels: a/a/a/"},
    };
    long version = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logger = std::make_shared<kvtest::RecordingLogger>();
        KVLog::add(logger);
        server().clearFaults();
        ++version;
        KVBrandResource::publish(server(), "qvshops", version, c.package);
        KVBrandResource::setPackageFault(server(), "qvshops", c.fault);
        if (c.httpStatus) {
            KVServerFault fault;
            fault.httpStatus = *c.httpStatus;
            server().setFault(KVServerHost::CDN, "GET", KVBrandResource::packagePath("qvshops", version), fault);
        }
        check();
        EXPECT_EQ(manager->resourceVersion("qvshops"), 3);
        EXPECT_EQ(manager->resourcePathWithKey("qvshops"), installed);
        EXPECT_EQ(kvtest::readFile(installed), R"({"shops":"v3"})");
        EXPECT_TRUE(logged(c.logLine)) << ::testing::PrintToString(logLines());
        EXPECT_TRUE(temporaryLeftovers().empty()) << ::testing::PrintToString(temporaryLeftovers());
        // The server suggests "../../escape.zip" as the file name.
        const fs::path tmp = fs::path(NSTemporaryDirectory()).parent_path();
        EXPECT_FALSE(fs::exists(tmp.parent_path() / "escape.zip"));
        EXPECT_FALSE(fs::exists(tmp.parent_path().parent_path() / "escape.zip"));
        KVLog::remove(logger);
    }
}

TEST_F(WebResourceTest, AManifestThatCannotBeReadChangesNothing) {
    KVBrandResource::publish(server(), "qvshops", 3, shopsPackage("v3"));
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"not JSON", [&] { KVBrandResource::setManifestNotJSON(server(), true); }},
        {"server code other than success",
         [&] {
             KVServerFault fault;
             fault.envelopeCode = 5000;
             server().setFault(KVServerHost::CDN, "GET", KVBrandResource::kManifestPath, fault);
         }},
        {"HTTP 404",
         [&] {
             KVServerFault fault;
             fault.httpStatus = 404;
             server().setFault(KVServerHost::CDN, "GET", KVBrandResource::kManifestPath, fault);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server().clearFaults();
        KVBrandResource::setManifestNotJSON(server(), false);
        c.arrange();
        check();
        EXPECT_EQ(server().requests(KVServerHost::CDN, KVBrandResource::kManifestPath).size() > 0, true);
        EXPECT_EQ(KVBrandResource::downloadCount(server(), "qvshops"), 0);
        EXPECT_EQ(manager->resourceVersion("qvshops"), 0);
        EXPECT_EQ(manager->resourcePathWithKey("qvshops"), (env().resourceBundle() / "qvshops.json").string());
    }
}

TEST_F(WebResourceTest, AFullDiskDuringUnpackingKeepsTheInstalledVersion) {
    KVBrandResource::publish(server(), "qvshops", 3, shopsPackage(R"({"shops":"v3"})"));
    check();
    ASSERT_EQ(manager->resourceVersion("qvshops"), 3);

    // The temporary folder on a 512 KB file system: the package (a few KB)
    // fits, its 4 MB of unpacked data does not.
    const std::string tmp = NSTemporaryDirectory();
    fs::create_directories(tmp);
    if (::mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=512k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{tmp};

    KVBrandResource::publish(server(), "qvshops", 4, shopsPackage(std::string(4 * 1024 * 1024, ' ') + "{}"));
    check();
    EXPECT_EQ(manager->resourceVersion("qvshops"), 3);
    EXPECT_EQ(kvtest::readFile(installedPath("qvshops.json")), R"({"shops":"v3"})");
    EXPECT_TRUE(logged("Uncompression failed, error is: cannot write qvshops.json: No space left on device"))
        << ::testing::PrintToString(logLines());
    EXPECT_TRUE(temporaryLeftovers().empty()) << "what was written is removed again";
}

// Packages a few kilobytes long that would unpack to far more than any real
// one, under the shipped limits: the update fails at the first excess and
// leaves the installed copy, its version and an empty temporary folder.
TEST_F(WebResourceTest, APackagePastTheUnpackLimitsFailsAndKeepsTheInstalledVersion) {
    const QVWebResourceUnpackLimits limits = QVWebResourceManager::unpackLimits();
    KVBrandResource::publish(server(), "qvshops", 3, shopsPackage(R"({"shops":"v3"})"));
    check();
    ASSERT_EQ(manager->resourceVersion("qvshops"), 3);

    std::vector<ziptest::Entry> tiny;
    for (uint64_t i = 0; i <= limits.maxEntries; ++i) tiny.push_back({"p/" + std::to_string(i) + ".json", "{}"});
    tiny.push_back({"qvshops.json", R"({"shops":"many"})"});
    struct Case {
        const char* what;
        std::string package;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {"one entry inflating past the byte limit",
         ziptest::makeZip({{"qvshops.json", std::string(limits.maxBytesWritten + 1, ' ')}}, 9),
         "Uncompression failed, error is: more than " + std::to_string(limits.maxBytesWritten) +
             " bytes unpacked (qvshops.json)"},
        {"one entry more than the entry limit", ziptest::makeZip(tiny),
         "Uncompression failed, error is: more than " + std::to_string(limits.maxEntries) + " entries"},
    };
    long version = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.package.size(), 1024u * 1024u);
        KVBrandResource::publish(server(), "qvshops", ++version, c.package);
        check();
        EXPECT_EQ(manager->resourceVersion("qvshops"), 3);
        EXPECT_EQ(kvtest::readFile(installedPath("qvshops.json")), R"({"shops":"v3"})");
        EXPECT_TRUE(logged(c.logLine)) << ::testing::PrintToString(logLines());
        EXPECT_TRUE(temporaryLeftovers().empty()) << ::testing::PrintToString(temporaryLeftovers());
    }

    // The limits are a setting: lowered, a package that fitted no longer does.
    QVWebResourceManager::setUnpackLimits({16, limits.maxEntries});
    struct Restore {
        QVWebResourceUnpackLimits limits;
        ~Restore() { QVWebResourceManager::setUnpackLimits(limits); }
    } restore{limits};
    KVBrandResource::publish(server(), "qvshops", ++version, shopsPackage(R"({"shops":"seventeen bytes"})"));
    check();
    EXPECT_EQ(manager->resourceVersion("qvshops"), 3);
    EXPECT_TRUE(logged("more than 16 bytes unpacked (qvshops.json)")) << ::testing::PrintToString(logLines());
}

TEST_F(WebResourceTest, TheLaunchModuleChecksAtLaunchAndOnEveryReturnToTheForeground) {
    KVBrandResource::publish(server(), "qvshops", 3, shopsPackage("v3"));
    auto module = std::make_shared<JQLifecycleWebResource>();
    module->applicationDidFinishLaunchingWithOptions(nullptr, {});
    settle();
    module->applicationWillEnterForeground(nullptr);
    settle();
    EXPECT_EQ(server().requests(KVServerHost::CDN, KVBrandResource::kManifestPath).size(), 2u);
    EXPECT_EQ(QVWebResourceManager::sharedManager()->resourceVersion("qvshops"), 3);
}
