// The encrypted app configuration: made by the local server for the app's own
// RSA key and AES settings, fetched over HTTP, decrypted with real OpenSSL.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "JQLog/JQLogConfig.h"
#include "Logging/KVLog.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSURLSession.h"
#include "QVNetworking/QVSafeSettings.h"
#include "QVServices/QVAppConfig.h"
#include "QVServices/QVAppConfigSettings.h"
#include "ServicesTestSupport.h"
#include "support/RecordingLogger.h"

namespace {

using namespace servicestest;

// The public half of the app's RSA key for configuration keys.
std::string appPublicKeyPEM() {
    // Derived from the private key the app itself holds, so the server encrypts for that very key
    // and no second copy has to be kept in step.
    return KVBrandServices::publicKeyOfPrivateKey(QVSafeSettings::sharedInstance().stringPrivateKey().str());
}

// Takes the configuration along the app's own path: the server encrypts the options below,
// download() puts the file on disk, the path provider points the store at it, and load() makes the
// store read and decrypt it. Tests that need another file write it themselves or replace the
// provider. A test must call load() after each change of the file, because lookups answer from the
// map already in memory.
class AppConfigTest : public ServicesTest {
protected:
    // The key tail and IV come from the same settings object the app decrypts with; with differing
    // values the file could not be read back. The common and iOS groups hold the values the tests
    // expect.
    KVBrandServicesOptions serverOptions() override {
        KVBrandServicesOptions options;
        options.appConfigPublicKeyPEM = appPublicKeyPEM();
        options.appConfigKeyTail = QVAppConfigSettings::sharedInstance().keyTail().str();
        options.appConfigIV = QVAppConfigSettings::sharedInstance().iv().str();
        options.appConfigCommon = {{"feedbackMax", 5}, {"theme", "gold"}, {"odd", "not a group"}};
        options.appConfigIOS = {{"reviewMode", false}, {"minVersion", "3.1.0"}};
        return options;
    }

    void SetUp() override {
        ServicesTest::SetUp();
        // An empty key would mean that the derivation failed, and the encrypted cases would then
        // fail for a reason that is hard to see.
        ASSERT_FALSE(serverOptions().appConfigPublicKeyPEM.empty());
        file = env().root() / "qvappconfig.json";
        // The path is captured by value because the provider outlives this method. It is set on
        // the class, not on one object, so TearDown has to take it out again.
        QVAppConfig::setResourcePathProvider([path = file.string()] { return std::optional<std::string>(path); });
        // A new store for each test, so no decrypted map is carried over.
        config = std::make_shared<QVAppConfig>();
    }
    void TearDown() override {
        QVAppConfig::setResourcePathProvider(nullptr);
        ServicesTest::TearDown();
    }

    // Downloads the server's file to where the store would keep it.
    void download() {
        const auto url = NSURL::URLWithString(server().baseURL(KVServerHost::CDN, false) + KVBrandServices::kAppConfigPath);
        std::string body;
        long status = 0;
        bool done = false;
        // The handler writes into this method's locals, which is why the method waits for done
        // before it goes on.
        auto task = NSURLSession::sharedSession()->dataTaskWithRequest(
            NSURLRequest(url), [&](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response,
                                   const NSErrorPtr&) {
                if (data) body.assign(data->begin(), data->end());
                // Without an HTTP response the status stays 0, and the check for 200 below fails.
                if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response)) status = http->statusCode();
                done = true;
            });
        task->resume();
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return done; }));
        ASSERT_EQ(status, 200);
        // Reached only after a 200, so the body of an error answer is not stored as the
        // configuration.
        kvtest::writeFile(file, body);
    }

    void load() {
        // Read before the load starts, so even one that ends inside config() is counted. A counter
        // also serves tests that load several times: after one load the wait is for 2, where a
        // plain flag would already be set.
        const size_t before = config->kvFinishedLoads();
        config->config();
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return config->kvFinishedLoads() > before; }));
    }

    std::filesystem::path file;
    std::shared_ptr<QVAppConfig> config;
};

TEST_F(AppConfigTest, TheEncryptedConfigurationLoadsIntoItsTwoGroups) {
    download();
    EXPECT_EQ(config->getCommonByGroupNameKeyDefaultValue("common", "theme", "plain"), "plain");  // not loaded yet
    load();
    EXPECT_EQ(config->getCommonByGroupNameKeyDefaultValue("common", "theme", "plain"), "gold");
    // The default differs from the served value, 1 against 5, so a lookup that merely fell back
    // would be noticed.
    EXPECT_EQ(config->getCommonByGroupNameKeyDefaultValue("common", "feedbackMax", 1), 5);
    // The options' iOS values arrive under the group name "specific".
    EXPECT_EQ(config->getCommonByGroupNameKeyDefaultValue("specific", "minVersion", ""), "3.1.0");
    EXPECT_EQ(config->theSpecificData(), (nlohmann::json{{"reviewMode", false}, {"minVersion", "3.1.0"}}));
    EXPECT_TRUE(Bugly::recordedReports().empty());
}

TEST_F(AppConfigTest, LookupsAnswerTheirDefaultWhereTheMapHasNoValue) {
    download();
    load();
    struct Case {
        const char* name;
        std::optional<std::string> group, key;
    };
    const Case cases[] = {
        {"nil group", std::nullopt, "theme"},
        {"nil key", "common", std::nullopt},
        {"unknown group", "android", "theme"},
        {"unknown key", "common", "missing"},
        {"a group that is not a dictionary", "odd", "x"},
    };
    // Replaces the loaded map with one that has no "specific" group and whose "odd" is a string.
    // The key "theme" exists under "common", so the unknown group's case can fall back only
    // because of its group.
    config->setTheDecryptedMap(nlohmann::json{{"common", {{"theme", "gold"}}}, {"odd", "text"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(config->getCommonByGroupNameKeyDefaultValue(c.group, c.key, "fallback"), "fallback");
    }
    // With no "specific" group in the map there is no data to return, not an empty object.
    EXPECT_FALSE(config->theSpecificData());
}

TEST_F(AppConfigTest, AConfigurationThatDoesNotDecryptIsLoggedOnceAndTheDefaultsStay) {
    // Switched before the download, so the file on disk is the one that cannot be decrypted.
    KVBrandServices::setAppConfigUndecryptable(server(), true);
    download();
    auto logger = std::make_shared<kvtest::RecordingLogger>();
    KVLog::add(logger);
    load();
    // Flushed before the logger is removed, so that messages still waiting are among the records
    // read below.
    KVLog::flushAll();
    KVLog::remove(logger);
    EXPECT_FALSE(config->theDecryptedMap());
    EXPECT_EQ(config->getCommonByGroupNameKeyDefaultValue("common", "theme", "plain"), "plain");
    size_t failures = 0;
    for (const auto& record : logger->records()) {
        if (record.message.find("qvappconfig failed") != std::string::npos) {
            ++failures;
            EXPECT_EQ(record.tag, JQLogConfig::sharedInstance()->logModuleName())
                << "the logging framework's module tag";
        }
        // "gold" is the served theme; finding it would mean that configuration contents had
        // reached the log.
        EXPECT_EQ(record.message.find("gold"), std::string::npos) << record.message;
    }
    EXPECT_EQ(failures, 1u);
    // One failed load gives one log record and one report to Bugly.
    EXPECT_EQ(Bugly::recordedReports().size(), 1u);

    // A later good file replaces nothing it should not: it simply loads.
    KVBrandServices::setAppConfigUndecryptable(server(), false);
    // The same store object is used again, so this also shows that a failure does not block later
    // loads.
    download();
    load();
    EXPECT_EQ(config->getCommonByGroupNameKeyDefaultValue("common", "theme", "plain"), "gold");
}

TEST_F(AppConfigTest, AFileWithoutAUsableConfigLoadsNothingAndDecryptsNothing) {
    // In turn: an empty config object, a config with an empty key, no config at all, text that is
    // not JSON, and an empty file.
    const char* files[] = {R"({"config": {}})", R"({"config": {"key": "", "common": "x"}})", R"({"other": 1})",
                           "not json", ""};
    for (const char* text : files) {
        SCOPED_TRACE(text);
        kvtest::writeFile(file, text);
        load();
        EXPECT_FALSE(config->theDecryptedMap());
    }
    // Checked after the loop, so it covers the five files together: unlike a failed decryption, a
    // file without a usable config is not reported.
    EXPECT_TRUE(Bugly::recordedReports().empty());
}

TEST_F(AppConfigTest, TheCopyTheAppShipsLoadsWithTheBuiltInKeys) {
    const char* bundle = std::getenv("KV_TEST_BUNDLE");
    // The null check comes first because a path must not be built from a null pointer; the skip
    // below then handles the unset variable.
    const std::filesystem::path shipped =
        std::filesystem::path(bundle ? bundle : "") / "QVWebResource.bundle" / "qvappconfig.json";
    if (!bundle || !std::filesystem::exists(shipped)) GTEST_SKIP() << "the app bundle is not built";
    QVAppConfig::setResourcePathProvider([path = shipped.string()] { return std::optional<std::string>(path); });
    load();
    // The default is 0, so the 1 can come only from the shipped file.
    EXPECT_EQ(config->getCommonByGroupNameKeyDefaultValue("common", "customerServiceEntrance", 0), 1);
    EXPECT_EQ(config->theSpecificData(), (nlohmann::json{{"reviewMode", false}}));
}

TEST(AppConfigSettings, KeySettingsKeepTheirDefaultsUnlessReplacedWithTheRightLength) {
    auto& settings = QVAppConfigSettings::sharedInstance();
    // The settings object is shared by the whole program, so the test resets it at both ends: here
    // to read the true defaults, at the end so that later tests decrypt with them.
    settings.resetToDefaults();
    const std::string tail = settings.keyTail().str();
    const std::string iv = settings.iv().str();
    EXPECT_EQ(iv.size(), 16u);
    // Both values have a wrong length, 5 characters for the IV and 40 for the tail. The call
    // answers false and leaves both settings as they were.
    EXPECT_FALSE(settings.apply({{"iv", "short"}, {"keyTail", std::string(40, 'x')}}));
    EXPECT_EQ(settings.keyTail().str(), tail);
    EXPECT_EQ(settings.iv().str(), iv);
    // The new IV has 16 characters, one AES block, and the tail of 10 is accepted too.
    EXPECT_TRUE(settings.apply({{"iv", "abcdefghijklmnop"}, {"keyTail", "other-tail"}}));
    EXPECT_EQ(settings.iv().str(), "abcdefghijklmnop");
    EXPECT_EQ(settings.keyTail().str(), "other-tail");
    settings.resetToDefaults();
    EXPECT_EQ(settings.keyTail().str(), tail);
}

}  // namespace
