// The statistics keychain helper against the platform keychain file.
#include <cstdlib>

#include "OVStatistics/OVSKeychain.h"
#include "StatisticsTestSupport.h"

using ovstest::StatisticsTest;

TEST_F(StatisticsTest, KeychainHelperStoresReplacesAndDeletesWithoutLoggingValues) {
    // The keychain file is placed in a temporary directory before the first access, so the probe
    // key starts out missing.
    kvtest::TempDir keychain("ovs-keychain");
    ::setenv("KV_KEYCHAIN", (keychain.path() / "keychain.json").c_str(), 1);
    EXPECT_EQ(OVSKeychain::stringForKey("probe"), std::nullopt);
    // -25300 is the platform's status for an item that was not found.
    EXPECT_EQ(logsContaining("key:probe; 4. SecItemCopyMatching failed: -25300"), 1u);
    OVSKeychain::setStringForKey(std::string("first-secret"), "probe");
    OVSKeychain::setStringForKey(std::string("second-secret"), "probe");
    EXPECT_EQ(OVSKeychain::stringForKey("probe"), "second-secret");
    OVSKeychain::setStringForKey(std::nullopt, "probe");
    EXPECT_EQ(OVSKeychain::stringForKey("probe"), std::nullopt);
    // The item is already gone, so this second delete is the one that logs a failure.
    OVSKeychain::setStringForKey(std::nullopt, "probe");
    EXPECT_EQ(logsContaining("key:probe; 5. SecItemDelete failed"), 1u);
    OVSKeychain::setStringForKey(std::string("x"), "");
    // Both stored values contain the word secret, so one search covers them.
    for (const auto& line : logs()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}
