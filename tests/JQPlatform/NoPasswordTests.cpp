/*
 * Checks start-up when no password can be read: with an encrypted configuration in the bundle,
 * loadLifecycles registers no module and logs a single line that mentions the password.
 */
#include <gtest/gtest.h>

#include "JQPlatform/JQLaunchConfiguration.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQPlatform/JQLifecycleSecurity.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "support/TestSupport.h"

// This program defines no password section.
TEST(NoPasswordSection, ThePasswordIsNilAndTheAppStartsWithoutModules) {
    EXPECT_FALSE(JQLifecycleSecurity::readEncryptorPwd());

    kvtest::TempDir bundle("kv-bundle");
    kvtest::writeFile(bundle.path() / "*", JQLaunchConfiguration::encrypt("- Log:\n", "TestPw0123456789"));
    NSBundle::setMainBundlePath(bundle.str());
    std::vector<std::string> logs;
    auto previous = KVSetLogSink([&](const std::string& line) { logs.push_back(line); });
    JQLifecycleManager::loadLifecycles();
    // The earlier sink goes back before any assertion, because the lambda refers to the local logs
    // and a failing ASSERT leaves the test at once.
    KVSetLogSink(previous);
    EXPECT_TRUE(JQLifecycleManager::instance()->allModules().empty());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("password"), std::string::npos);
}
