// The crash guard's delegate and the customer-service page address.
#include <memory>
#include <string>

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "OVZuzadavu/OVZuzadavu.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVServices/JQLifecycleCustomerService.h"
#include "QVServices/QVCustomerServiceManager.h"
#include "QVServices/QVOVZuzadavuManager.h"
#include "ServicesTestSupport.h"

namespace {

using namespace servicestest;

// Checks what the crash guard's delegate passes on to Bugly, how the customer-service page address
// is put together, and which service key each environment selects. The class here has neither a
// "colour" key nor a "size" method, so using them on it provokes faults that the guard catches.
// The fixture connects guard and delegate for one test at a time and supplies a page scheme, which
// appears at the front of the reports. The other tests work on shared managers, whose values they
// set anew for each case.
class Unanswering : public NSObject {
    OBJC_CLASS(Unanswering, NSObject)
};
OBJC_REGISTER(Unanswering);

class CrashDelegateTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        OVZuzadavu::sharedInstance()->setDelegate(QVOVZuzadavuManager::sharedInstance());
        // Supplies the page scheme that the report places between "CrashReport:" and "||".
        QVOVZuzadavuManager::setTopSchemeProvider([] { return std::optional<std::string>("qv://orderlist"); });
    }
    void TearDown() override {
        QVOVZuzadavuManager::setTopSchemeProvider(nullptr);
        // The guard is shared by the program, so the delegate is taken out before the base class
        // cleans up.
        OVZuzadavu::sharedInstance()->setDelegate(nullptr);
        ServicesTest::TearDown();
    }
};

TEST_F(CrashDelegateTest, CaughtFaultsReachTheCrashKitExceptExpectedKeyValueFaults) {
    auto quiet = std::make_shared<Unanswering>();
    EXPECT_FALSE(quiet->valueForKey("colour").has_value());
    quiet->setValueForKey(std::string("red"), "colour");
    EXPECT_TRUE(Bugly::recordedReports().empty());

    // The unknown method is answered with 0 and the program goes on; the fault shows only in the
    // report.
    EXPECT_EQ(objc::send<int()>(quiet, "size"), 0);
    EXPECT_EQ(NSArray::arrayWithObjects({})->objectAtIndex(3), nullptr);
    const auto reports = Bugly::recordedReports();
    // Exactly two, the method and the array index: the key-value faults above have added none.
    // Fatal, because both entries are read next.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].code, 501);
    EXPECT_TRUE(reports[0].domain.starts_with("CrashReport:qv://orderlist||errorClass = Unanswering\n errorMethod = size"))
        << reports[0].domain;
    EXPECT_TRUE(reports[1].domain.ends_with("数组越界 index = 3")) << reports[1].domain;

    // Without a page scheme the slot is empty.
    QVOVZuzadavuManager::setTopSchemeProvider(nullptr);
    NSStringByAppendingString("a", std::nullopt);
    EXPECT_TRUE(Bugly::recordedReports().back().domain.starts_with("CrashReport:||errorClass = NSString"));
}

TEST_F(CrashDelegateTest, TheCustomerServiceAddressEncodesWhatItCarries) {
    auto manager = QVCustomerServiceManager::sharedInstance();
    const std::string h5 = QVNetConfig::sharedInstance()->getH5Host();
    struct Case {
        const char* name;
        std::string userId, mobile, key;
        std::string expected;
    };
    // The second case gives a user id of "1&level=9", which must become "1%26level%3D9" in both u
    // and n. Left unencoded, it would add a second level parameter to the address.
    const Case cases[] = {
        {"plain values", "1001", "13800138000", "k-1",
         "k=k-1&robotShuntSwitch=1&level=0&u=1001&n=1001&m=13800138000&entranceType=3"},
        {"values that would add parameters", "1&level=9", "138#x", "a b",
         "k=a%20b&robotShuntSwitch=1&level=0&u=1%26level%3D9&n=1%26level%3D9&m=138%23x&entranceType=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logIn(c.userId, c.mobile);
        manager->setAppkey(c.key);
        // The argument 3 comes back as entranceType=3 at the end of the address.
        EXPECT_EQ(manager->getSessionUrl(3), h5 + "/qv/answer/index?appConfig=1_1_2&" + c.expected);
        QVUserManager::logout();
        driver.runUntilIdle();
    }
}

TEST_F(CrashDelegateTest, TheModuleTakesTheKeyOfTheCurrentEnvironment) {
    auto config = QVNetConfig::sharedInstance();
    // Kept for the last line, since the configuration object outlives this test.
    const uint64_t env = config->env();
    struct Case {
        uint64_t env;
        nlohmann::json config;
        std::string key;
    };
    // Environment 0 takes onlineKey and 1 takes testKey. A missing key, one that is not a string,
    // or a null configuration gives the empty key, and that must also replace the "t" left by the
    // second case.
    const Case cases[] = {
        {0, {{"testKey", "t"}, {"onlineKey", "o"}}, "o"},
        {1, {{"testKey", "t"}, {"onlineKey", "o"}}, "t"},
        {0, {{"testKey", "t"}}, ""},
        {0, {{"onlineKey", 7}}, ""},
        {0, nullptr, ""},
    };
    for (const auto& c : cases) {
        config->setEnv(c.env);
        std::make_shared<JQLifecycleCustomerService>()->initWithConfig(c.config);
        EXPECT_EQ(QVCustomerServiceManager::sharedInstance()->appkey(), c.key) << c.config.dump();
    }
    config->setEnv(env);
}

}  // namespace
