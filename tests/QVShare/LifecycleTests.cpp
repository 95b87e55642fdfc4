// The lifecycle module "Share": WeChat registration at launch, WeChat's
// answers handed to its kit, and the app's links opening the web page.
#include "QVShare/Classes/Lifecycle/JQLifecycleShare.h"
#include "ShareTestSupport.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"
#include "UIKit/NSUserActivity.h"

using namespace sharetest;
using nlohmann::json;

namespace {

// Runs a launched JQLifecycleShare against a routed window. A test hands the module an address
// through openURL or continueActivity, then compares the returned flag with the pages the router
// recorded. SetUp builds on ShareTest's environment, so that comes first, and TearDown goes back
// in the opposite order.
class ShareLifecycleTest : public ShareTest, public kvtest::RoutedWindow {
protected:
    void SetUp() override {
        ShareTest::SetUp();
        kvtest::resetMemberState(env());
        openRoutedWindow({});
        // ShareTest::SetUp has already registered kAppId with an empty universal link. The launch
        // below replaces that, so the link seen by the registration test can only come from this
        // module's config.
        module_ = std::make_shared<JQLifecycleShare>();
        module_->initWithConfig({{"appid", kAppId}, {"universalLink", "https://applink.korvane.local/appawake/"}});
        module_->applicationDidFinishLaunchingWithOptions(nullptr, {});
    }
    void TearDown() override {
        closeRoutedWindow();
        QVUserManager::logout();
        ShareTest::TearDown();
    }

    bool openURL(const std::string& text) {
        return module_->applicationOpenURLOptions(nullptr, NSURL::URLWithString(text), {});
    }
    bool continueActivity(const std::string& link, const std::string& type = NSUserActivityTypeBrowsingWeb) {
        auto activity = std::make_shared<NSUserActivity>(type);
        activity->webpageURL = link;
        return module_->applicationContinueUserActivity(nullptr, activity, {});
    }
    // The web pages the router was asked to open, by their "url".
    std::vector<std::string> openedPages() const {
        // A web view opened without an address is listed as "?", so it shows up as a mismatch
        // instead of vanishing from the comparison.
        std::vector<std::string> pages;
        for (const auto& [host, query] : router->opened) {
            if (host == "webview") pages.push_back(query.value("url", "?"));
        }
        return pages;
    }

    std::shared_ptr<JQLifecycleShare> module_;
};

const std::string kPage = "https://h5.korvane.local/item?id=9&from=push";
// kPage percent-encoded as one query value. Its "&" has to become %26, otherwise "from=push" would
// be read as a second parameter of the outer link and the page address would end at "id=9".
const std::string kEncodedPage = "https%3A%2F%2Fh5.korvane.local%2Fitem%3Fid%3D9%26from%3Dpush";

TEST_F(ShareLifecycleTest, LaunchRegistersTheConfiguredAppWithWeChat) {
    EXPECT_EQ(WXApi::kvRegistration(), (std::pair<std::string, std::string>{kAppId, "https://applink.korvane.local/appawake/"}));
    auto bare = std::make_shared<JQLifecycleShare>();
    // Both values differ from those in SetUp, so a registration left over from the first module
    // cannot satisfy the check.
    bare->initWithConfig({{"appid", "wxother"}, {"universalLink", 5}});
    EXPECT_TRUE(bare->applicationDidFinishLaunchingWithOptions(nullptr, {}));
    EXPECT_EQ(WXApi::kvRegistration(), (std::pair<std::string, std::string>{"wxother", ""}))
        << "a universal link that is no text registers as empty";
}

TEST_F(ShareLifecycleTest, IncomingLinksOpenTheWebPageForAMemberAndAreTheModulesEitherWay) {
    // Selects the way in: URL uses openURL, while the other two use continueActivity and differ
    // only in the activity type.
    enum Kind { URL, Link, OtherActivity };
    const std::string appLink = "https://applink.korvane.local/";
    // handled and pages are separate expectations because a link can be claimed without opening
    // anything, as when nobody is logged in.
    struct Case {
        const char* name;
        bool loggedIn;
        Kind kind;
        std::string address;
        bool handled;
        std::vector<std::string> pages;
    } cases[] = {
        {"app link, member", true, URL, "zuderezado://webview?url=" + kEncodedPage, true, {kPage}},
        {"app link, nobody logged in", false, URL, "zuderezado://webview?url=" + kEncodedPage, true, {}},
        {"app link with two markers", true, URL, "zuderezado://webview?url=a/webview?url=b", true, {}},
        {"another app screen", true, URL, "zuderezado://mine", false, {}},
        {"WeChat's share answer", true, URL, std::string(kAppId) + "://sendmessage/?ret=-2", true, {}},
        {"another app's WeChat answer", true, URL, "wxother://sendmessage/?ret=0", false, {}},
        {"universal link to a page", true, Link, appLink + "webview?url=" + kEncodedPage, true, {kPage}},
        {"universal link of another host", true, Link, "https://elsewhere.example/webview?url=" + kEncodedPage, false, {}},
        {"WeChat's answer as universal link", true, Link, appLink + "appawake/" + kAppId + "/sendmessage/?ret=0", true, {}},
        {"activity of another kind", true, OtherActivity, appLink + "webview?url=" + kEncodedPage, false, {}},
    };
    // The cases share one module and one router, so the recorded pages and the login state are set
    // afresh in each round and no case leans on the one before it.
    for (const auto& c : cases) {
        router->opened.clear();
        if (c.loggedIn) kvtest::logInMember({.userId = "8812", .token = "tok-8812"});
        else QVUserManager::logout();
        const bool handled = c.kind == URL ? openURL(c.address)
                             : c.kind == Link ? continueActivity(c.address)
                                              : continueActivity(c.address, "com.korvane.handoff");
        EXPECT_EQ(handled, c.handled) << c.name;
        EXPECT_EQ(openedPages(), c.pages) << c.name;
    }
}

}  // namespace
