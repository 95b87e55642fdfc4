// The login screen of a first launch in the window, against the local
// server, used only through the X server: the privacy agreement's button,
// the mobile number and the SMS code typed key by key, the agreement box and
// the login button clicked; the window's pixels are the renderer's picture
// of the filled-in screen.
#include "support/LoginTestSupport.h"
#include "UIKit/KVKeyboard.h"
#include "UIKit/KVViewRenderer.h"
#include "Window/XWindowDriver.h"

using namespace logintest;

// The stand-in tab bar the login flips to, found by its class name.
OBJC_REGISTER(QVTabBarController);

namespace {

class WindowLoginTest : public LoginTest, protected kvwindowtest::XWindowDriver {
protected:
    void SetUp() override {
        privacyAgreed_ = false;
        LoginTest::SetUp();
        openWindow();
    }
    void TearDown() override {
        closeWindow();
        LoginTest::TearDown();
    }
};

TEST_F(WindowLoginTest, APersonAgreesTypesTheNumberAndTheCodeAndLogsIn) {
    auto privacy = JQPrivacyCheck::instance()->privacyWindow();
    ASSERT_TRUE(waitFor([&] { return privacy && !privacy->isHidden() && driver.findByText("同意"); }))
        << "no privacy agreement on first launch";
    click(driver.findByText("同意"));
    ASSERT_TRUE(waitFor([&] { return privacy->isHidden(); })) << "the agreement stayed up";

    click(screen->phoneField());
    ASSERT_TRUE(waitFor([&] { return screen->phoneField()->isFirstResponder(); }));
    type(kMobile);
    ASSERT_TRUE(waitFor([&] { return screen->phoneField()->text() == kMobile; })) << screen->phoneField()->text();

    click(screen->countDownButton());
    ASSERT_TRUE(waitFor([&] { return codeRequests().size() == 1 && !codeFromServerLog(kMobile).empty(); }))
        << "the code was not asked for";
    const std::string code = codeFromServerLog(kMobile);
    driver.advance(2.5);  // the "code sent" toast fades out first
    click(screen->codeField());
    ASSERT_TRUE(waitFor([&] { return screen->codeField()->isFirstResponder(); }));
    type(code);
    ASSERT_TRUE(waitFor([&] { return screen->codeField()->text() == code; })) << screen->codeField()->text();
    click(screen->policyView()->checkButton());
    ASSERT_TRUE(waitFor([&] { return screen->policyView()->isAgreed(); }));

    // The filled-in screen as the X server shows it is the renderer's.
    const auto picture = shot();
    ASSERT_TRUE(picture.image);
    const auto profile = KVDeviceProfile::current();
    const int top = static_cast<int>(profile.statusBarHeight);
    // Above the keyboard's place, which the window shows and the renderer
    // leaves to the app's own views.
    const auto keyboard = KVCurrentKeyboard();
    ASSERT_TRUE(keyboard.visible) << "the code field has the keyboard up";
    const int bottom = static_cast<int>(keyboard.frame.origin.y * host_->scale());
    EXPECT_EQ(differing(picture, KVRenderScreenToContext(host_->scale()), top, bottom), 0u);
    EXPECT_LE(differing(picture, host_->composeFrame(), 0, static_cast<int>(host_->pixelHeight())), 20u);

    driver.advance(2.5);  // a toast still fading out would take the click
    click(screen->loginButton());
    std::shared_ptr<QVTabBarController> tabs;
    ASSERT_TRUE(waitFor([&] {
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(window->rootViewController());
        if (navigation && !navigation->viewControllers().empty())
            tabs = std::dynamic_pointer_cast<QVTabBarController>(navigation->viewControllers()[0]);
        return tabs != nullptr;
    })) << "the window did not flip to the tab bar; login requests: " << loginRequests().size() << "\n"
        << driver.dumpViewTree();
    EXPECT_EQ(loginRequests().size(), 1u);
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());

    // This program's tab bar is a bare stand-in: it gets two tabs, and a
    // click on the second one's title switches to it.
    std::vector<std::shared_ptr<UIViewController>> pages;
    for (const char* title : {"首页", "我的"}) {
        pages.push_back(std::make_shared<UIViewController>());
        pages.back()->setTitle(title);
    }
    tabs->setViewControllers(pages);
    ASSERT_TRUE(waitFor([&] { return driver.findByText("我的") != nullptr; }));
    click(driver.findByText("我的"));
    ASSERT_TRUE(waitFor([&] { return tabs->selectedIndex() == 1; })) << "the tab did not switch";
}

}  // namespace
