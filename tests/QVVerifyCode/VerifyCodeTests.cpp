// The captcha wrapper over the kit's captcha, and the lifecycle module that
// configures it at launch from the launch configuration.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JQPlatform/JQLifecycleManager.h"
#include "QVVerifyCode/JQLifecycleVerifyCode.h"
#include "UIKit/KVTestDriver.h"
#include "Kits/VerifyKit/OVKSVerifyKit.h"
#include "QVVerifyCode/QVVerifyCodeMnager.h"
#include "UIKit/UIKit.h"

namespace {

// Drives the captcha wrapper against the kit's simulator and records each handler call as a Call,
// so the tests can check how many answers arrived and to which showing they belonged. The wrapper
// and the kit manager are singletons, which is why the fixture closes and configures them again
// before every test. Answers are queued or chosen by default, then released by advancing the
// driver or by tapping the captcha. The last test reaches the same kit through the lifecycle
// module.
struct Call {
    std::string message;
    bool result;
    std::string validate;
};

class VerifyCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        OVKSVerifyKitSimulator::reset();
        // Showing without a host view needs a window to appear in; the tests expect the captcha
        // view inside this key window.
        window = std::make_shared<UIWindow>();
        window->setRootViewController(std::make_shared<UIViewController>());
        window->makeKeyAndVisible();
        wrapper = QVVerifyCodeMnager::manager();
        // A showing or captcha id left by an earlier test would survive in the singleton, so both
        // are replaced here.
        wrapper->close();
        wrapper->configureVerifyCode("qv-captcha");
        driver.runUntilIdle();
    }
    void TearDown() override {
        wrapper->close();
        OVKSVerifyKitSimulator::reset();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    // The handler keeps a reference to the vector, and the wrapper keeps the handler after the
    // view has closed, so the vector must outlive any showing that can still answer.
    QVVerifyCodeMnager::Handler recorder(std::vector<Call>& calls) {
        return [&calls](const std::string& m, bool r, const std::string& v) { calls.push_back({m, r, v}); };
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<QVVerifyCodeMnager> wrapper;
    KVTestDriver driver;
};

TEST_F(VerifyCodeTest, SingletonIsTheKitManagersDelegate) {
    EXPECT_EQ(QVVerifyCodeMnager::manager(), wrapper);
    auto kit = wrapper->kitManager();
    EXPECT_EQ(kit, OVKSVerifyCodeManager::getInstance());
    // The cast comes before the comparison because a base class pointer can hold a different
    // address from the object's own pointer.
    EXPECT_EQ(kit->delegate().get(), static_cast<OVKSVerifyCodeManagerDelegate*>(wrapper.get()));
    EXPECT_EQ(kit->captchaId(), "qv-captcha");
    EXPECT_DOUBLE_EQ(kit->timeout(), 12.0);
}

TEST_F(VerifyCodeTest, FailureKeepsTheViewAndALaterPassClosesItThroughTheSameHandler) {
    // Queued answers are used in order, the failure first and then the pass, and each advance of
    // 1.1 seconds below releases one of them.
    OVKSVerifyKitSimulator::queueCaptchaAnswer({OVKSCaptchaAnswer::Kind::Fail, "拼图未对齐"});
    OVKSVerifyKitSimulator::queueCaptchaAnswer({OVKSCaptchaAnswer::Kind::Pass, ""});
    std::vector<Call> calls;
    wrapper->showWithHandler(recorder(calls));
    EXPECT_TRUE(wrapper->kitManager()->isShowing());
    EXPECT_EQ(wrapper->kitManager()->verifyCodeView()->window(), window);

    driver.advance(1.1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].result);
    EXPECT_EQ(calls[0].message, "拼图未对齐");
    EXPECT_EQ(calls[0].validate, "");
    EXPECT_TRUE(wrapper->kitManager()->isShowing());

    driver.advance(1.1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[1].result);
    // The proof is checked against the captcha id set in SetUp, so a string that is merely
    // non-empty would not pass.
    EXPECT_TRUE(OVKSVerifyProof::verify(calls[1].validate, "captcha", "qv-captcha", OVKSVerifyProof::secret()));
    EXPECT_FALSE(wrapper->kitManager()->isShowing());
}

TEST_F(VerifyCodeTest, MemberClosingCallsNoHandlerAndANewShowingReplacesIt) {
    // With Ignore as the default the simulator gives no answer by itself, so the view stays open
    // until the test taps it.
    OVKSVerifyKitSimulator::setDefaultCaptchaAnswer(OVKSCaptchaAnswer::Kind::Ignore);
    std::vector<Call> first, second;
    wrapper->showWithHandler(recorder(first));
    driver.settle();
    ASSERT_TRUE(driver.tapAccessibilityLabel("关闭验证"));
    driver.settle();
    EXPECT_TRUE(first.empty());
    EXPECT_FALSE(wrapper->kitManager()->isShowing());
    EXPECT_TRUE(wrapper->hasHandler()) << "the handler stays until the next showing";

    auto host = std::make_shared<UIView>(CGRectMake(0, 0, 375, 400));
    window->addSubview(host);
    wrapper->showInView(host, recorder(second));
    EXPECT_EQ(wrapper->kitManager()->verifyCodeView()->superview(), host);
    // This queued answer takes precedence over the Ignore default, and the tap below delivers it
    // without any advance of time.
    OVKSVerifyKitSimulator::queueCaptchaAnswer({OVKSCaptchaAnswer::Kind::Pass, ""});
    ASSERT_TRUE(driver.tapText("完成验证"));
    // The pass must reach only the second recorder, which shows that the new showing replaced the
    // handler left over from the first.
    EXPECT_TRUE(first.empty());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(second[0].result);
}

// ------------------------------------------------------------------ lifecycle module

TEST_F(VerifyCodeTest, LifecycleModuleConfiguresFromTheLaunchConfiguration) {
    // Removes modules registered earlier, so that the count of 1 and the index 0 below refer to
    // this module.
    JQLifecycleManager::resetForTesting();
    auto manager = JQLifecycleManager::instance();
    // The class is looked up by name at run time, so a null result here would mean it is not
    // registered under that name.
    manager->registerModuleClass(objc::lookUpClass("JQLifecycleVerifyCode"), "VerifyCode",
                                 nlohmann::json{{"appKey", "from-launch-config"}});
    ASSERT_EQ(manager->allModules().size(), 1u);
    auto module = std::dynamic_pointer_cast<JQLifecycleVerifyCode>(manager->allModules()[0]);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->appKey(), "from-launch-config");
    EXPECT_EQ(wrapper->kitManager()->captchaId(), "qv-captcha") << "nothing happens before launch finishes";

    manager->applicationDidFinishLaunchingWithOptions(nullptr, {});
    EXPECT_EQ(wrapper->kitManager()->captchaId(), "from-launch-config");
    EXPECT_TRUE(wrapper->kitManager()->isConfigured());

    // Without "appKey" the kit is configured with a nil id.
    auto bare = std::make_shared<JQLifecycleVerifyCode>();
    // This module is called directly and not registered with the manager, so only its own handling
    // of the missing key is tested.
    bare->initWithConfig(nlohmann::json::object());
    EXPECT_FALSE(bare->appKey());
    EXPECT_TRUE(bare->applicationDidFinishLaunchingWithOptions(nullptr, {}));
    // The id from the first half of the test is overwritten: a missing key clears the
    // configuration instead of keeping the old one, and launch still reports success.
    EXPECT_FALSE(wrapper->kitManager()->captchaId());
    EXPECT_FALSE(wrapper->kitManager()->isConfigured());
    // Leaves no registered module for later tests; the cleared captcha id is set again by the next
    // SetUp.
    JQLifecycleManager::resetForTesting();
}

}  // namespace
