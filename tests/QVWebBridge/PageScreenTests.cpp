// The bridge as the web page screen wires it: the container handlers act on
// the real screen opened through the router.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Foundation/NSPathUtilities.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/JQLoadingView.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWNavigationController.h"
#include "NRPC/BridgeHarness.h"
#include "QVNetworking/QVNetConfig.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVWebBridge/QVChangeShopBridge.h"
#include "QVWebBridge/QVWebBridgeInstaller.h"
#include "QVWebViewController/QVWebEmptyView.h"
#include "QVWebViewController/QVWebViewController.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"
#include "support/BridgePageFixture.h"
#include "support/TestSupport.h"

using bridgetest::plainCall;
using nlohmann::json;

namespace {

// The one pending shop change, kept as the shops module keeps it: a new call
// replaces the previous one.
struct PendingShopChange {
    // Empty until a page has asked, and empty again once the shop has been picked.
    std::optional<json> data;
    // Answers the page that asked last. An earlier page's reply is dropped when a new call
    // replaces the whole record.
    QVChangeShopBridge::Reply reply;
    static PendingShopChange& shared() {
        static PendingShopChange pending;
        return pending;
    }
};

// Stands in for the shop-change screen: answers the pending page with the
// shop the member picks.
class ShopChangeStandIn : public UIViewController, public LWRouteTargetProtocol {
    // Declares the class to the runtime under its own name, so that it can stand as a route target
    // like the app's screens.
    OBJC_CLASS(ShopChangeStandIn, UIViewController)
public:
    // The path the router matches when the bridge opens the shop screen. It has to be the same
    // address the changeShop handler asks for.
    static std::string urlPath() { return "zuderezado://changeshop"; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath(urlPath());
    }
    // Nothing is read from the route, because the page's data travels through the pending record
    // instead.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}
    // Clears the record after answering, so a second pick finds no reply to call and the page is
    // not answered twice.
    void pick(const std::string& shopId) {
        auto& pending = PendingShopChange::shared();
        if (pending.reply) pending.reply({{"qv_code", 200}, {"qv_msg", ""}, {"shopId", shopId}});
        pending = PendingShopChange();
    }
};

// Feeds message bodies straight into the bridge of a real screen and reads the replies from the
// scripts it would run in the page. No page script takes part, so the tests see the native side
// alone.
class PageScreenBridgeTest : public kvtest::BridgePageFixture {
protected:
    // Runs once for the suite, before any screen opens. The directory is static so that it lasts
    // as long as the keychain path and the container root that point into it.
    static void SetUpTestSuite() {
        static kvtest::TempDir dir("kv-bridge-screen");
        ::setenv("KV_KEYCHAIN", (dir.path() / "keychain.json").c_str(), 1);
        KVAppContainer::setRoot((dir.path() / "container").string());
    }
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        openPageWindow();
        screen_ = kvtest::pushWebPageScreen(nav_, driver_, "https://h5.brand.test/page.html");
        ASSERT_TRUE(screen_);
        bridge_ = std::dynamic_pointer_cast<JQNativeBridgeJS>(screen_->bridge());
        ASSERT_TRUE(bridge_) << "the screen gets its page bridge";
        // From here on replies go to the recorder instead of the web view. This must come after
        // the screen has made its own bridge, since that is the one under test.
        bridge_->setJsBridge(page_);
    }
    void TearDown() override {
        // Lets go of the bridge before the window closes, so that the test does not keep it alive
        // beyond its screen.
        bridge_.reset();
        closePageWindow(30);
    }

    json call(const std::string& handler, const json& data) {
        size_t before = page_->scripts.size();
        bridge_->receiveScriptMessageBody(plainCall(handler, data));
        driver_.settle();
        // No new script means no reply, and null is returned. Without this check an older script
        // would be taken for the answer.
        if (page_->scripts.size() == before) return nullptr;
        return json::parse(*bridgetest::quotedArgument(page_->scripts.back(), "_handleMessageFromNative"))["responseData"];
    }

    std::shared_ptr<JQNativeBridgeJS> bridge_;
    std::shared_ptr<RecordingMessageBridge> page_ = std::make_shared<RecordingMessageBridge>();
};

}  // namespace

LW_EXPORT_ROUTE(ShopChangeStandIn);

TEST_F(PageScreenBridgeTest, TheBridgeKnowsItsScreenAndWebView) {
    auto context = bridge_->nativeBridgeContext();
    EXPECT_EQ(context->bridgeType(), 2);
    EXPECT_EQ(context->contextID(), "");
    EXPECT_EQ(context->viewController(), screen_);
    EXPECT_EQ(context->containerView(), screen_->webView());
    // The handler registered with the web view must be the very object the screen holds. The cast
    // only gives both sides the same pointer type.
    EXPECT_EQ(screen_->webView()->configuration()->userContentController()->kvScriptMessageHandlerForName(kJQScriptHandlerName),
              std::static_pointer_cast<WKScriptMessageHandler>(bridge_));
}

TEST_F(PageScreenBridgeTest, RenderedSignalLoadingViewAndBounces) {
    const json ok = {{"qv_code", 200}};
    // The status counts as text or as a number. Sending 404 next shows that a later signal can
    // take the success back.
    EXPECT_EQ(call("successCallBack", {{"status", "200"}}), ok);
    EXPECT_TRUE(screen_->isSuccess());
    EXPECT_EQ(call("successCallBack", {{"status", 404}}), ok);
    EXPECT_FALSE(screen_->isSuccess());
    // A boolean status, a missing one, and data that is no object are all refused.
    for (const json& bad : {json{{"status", true}}, json::object(), json("200")}) {
        EXPECT_EQ(call("successCallBack", bad), (json{{"qv_code", 500}, {"qv_msg", "参数有误！"}})) << bad.dump();
    }

    // Looked for among the subviews: fetching the loading view would add it.
    auto loadingShown = [this] {
        for (const auto& subview : screen_->view()->subviews()) {
            if (std::dynamic_pointer_cast<JQLoadingView>(subview)) return true;
        }
        return false;
    };
    QVWebToast::showLoadingInView(screen_->view());
    ASSERT_TRUE(loadingShown());
    // Sent without call() so that the run loop is not driven in between: the loading view must be
    // gone and the reply sent by the time this returns.
    bridge_->receiveScriptMessageBody(plainCall("hideLoadingToast", nullptr));
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(json::parse(*bridgetest::quotedArgument(page_->scripts.back(), "_handleMessageFromNative"))["responseData"], ok);

    auto scroll = screen_->webView()->scrollView();
    // "1" as text switches bouncing off, and an object without the key switches it on again.
    EXPECT_EQ(call("closeWebViewBounces", {{"closeBounces", "1"}}), ok);
    EXPECT_FALSE(scroll->bounces());
    EXPECT_EQ(call("closeWebViewBounces", json::object()), ok);
    EXPECT_TRUE(scroll->bounces());
    // Bouncing is switched off by hand first. Had it stayed on, a call that did nothing would look
    // the same as one that switched it back on.
    scroll->setBounces(false);
    EXPECT_EQ(call("closeWebViewBounces", nullptr), ok);
    EXPECT_FALSE(scroll->bounces()) << "no data changes nothing";
}

TEST_F(PageScreenBridgeTest, ThePageCanCloseItsScreen) {
    // The depth is taken with the page on the stack, so one less means that just this screen was
    // closed.
    const size_t depth = nav_->viewControllers().size();
    EXPECT_EQ(call("exitWebView", nullptr), (json{{"qv_code", 200}}));
    driver_.settle();
    EXPECT_EQ(nav_->viewControllers().size(), depth - 1);
}

TEST_F(PageScreenBridgeTest, ShopChangeOpensTheShopScreenWhichAnswersTheLastCall) {
    QVChangeShopBridge::setPendingChangeKeeper([](const json& data, QVChangeShopBridge::Reply reply) {
        PendingShopChange::shared() = {data, std::move(reply)};
    });
    auto shopScreens = [this] {
        int count = 0;
        for (const auto& controller : nav_->viewControllers()) {
            auto container = std::dynamic_pointer_cast<LWContainerViewController>(controller);
            if (container && std::dynamic_pointer_cast<ShopChangeStandIn>(container->rootNavigationController()->topViewController()))
                ++count;
        }
        return count;
    };
    // Null, a text and an array all count as having no data. They are refused at once, before the
    // keeper or the router is used.
    for (const json& none : {json(), json("上海市"), json::array()}) {
        EXPECT_EQ(call("changeShop", none), (json{{"qv_code", 500}, {"qv_msg", "没有入参！"}})) << none.dump();
    }
    EXPECT_EQ(shopScreens(), 0) << "no screen without the page's data";

    EXPECT_EQ(call("changeShop", {{"provinceName", "四川省"}, {"cityName", "成都市"}}), nullptr) << "answered later";
    // The second call has its own callback id, which later shows which of the two was answered. It
    // replaces the first one's record before any shop is picked.
    bridge_->receiveScriptMessageBody(plainCall("changeShop", {{"provinceName", "上海市"}}, "cb_second"));
    driver_.settle();
    // Asks for at least one screen, because whether the second call opens another is not what this
    // test settles.
    ASSERT_GE(shopScreens(), 1);
    EXPECT_EQ(PendingShopChange::shared().data, (json{{"provinceName", "上海市"}}));

    auto top = std::dynamic_pointer_cast<LWContainerViewController>(nav_->topViewController());
    auto shop = std::dynamic_pointer_cast<ShopChangeStandIn>(top->rootNavigationController()->topViewController());
    ASSERT_TRUE(shop);
    const size_t before = page_->scripts.size();
    shop->pick("S-2001");
    ASSERT_EQ(page_->scripts.size(), before + 1) << "only the last call is answered";
    EXPECT_EQ(json::parse(*bridgetest::quotedArgument(page_->scripts.back(), "_handleMessageFromNative")),
              (json{{"responseId", "cb_second"}, {"responseData", {{"qv_code", 200}, {"qv_msg", ""}, {"shopId", "S-2001"}}}}));
    // The keeper is shared by all bridges, so it is removed for the tests that follow.
    QVChangeShopBridge::setPendingChangeKeeper(nullptr);
}

TEST(WebBridgeTrust, OnlyTheBrandsOriginsAreTrusted) {
    // The hosts are global to the process, so they are kept here and put back at the end.
    const auto saved = QVNetConfig::hosts();
    QVNetConfig::setHosts({"https://api.brand.test", "https://h5.brand.test:8443", "https://cdn.brand.test",
                           "https://t.brand.test"});
    QVWebBridgeInstaller::addTrustedOrigin("http://127.0.0.1:18500");
    struct Case {
        const char* scheme;
        const char* host;
        long port;
        bool trusted;
    };
    // Scheme, host and port must all fit, though the case of the host does not matter. Port 0
    // stands for the scheme's default: it fits the API host, as 443 does, but not the H5 host,
    // which is set on 8443. The CDN host is configured and still refused, and so is the bare
    // parent domain.
    const Case cases[] = {
        {"https", "h5.brand.test", 8443, true},   {"https", "H5.Brand.Test", 8443, true},
        {"https", "h5.brand.test", 0, false},     {"http", "h5.brand.test", 8443, false},
        {"https", "api.brand.test", 0, true},     {"https", "api.brand.test", 443, true},
        {"https", "cdn.brand.test", 0, false},    {"https", "evil.example", 0, false},
        {"https", "brand.test", 0, false},        {"http", "127.0.0.1", 18500, true},
        {"http", "127.0.0.1", 18501, false},      {"", "", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QVWebBridgeInstaller::isTrustedOrigin(c.scheme, c.host, c.port), c.trusted)
            << c.scheme << "://" << c.host << ":" << c.port;
    }
    // Takes away only what was added by hand, so the loopback origin accepted in the table above
    // is now refused.
    QVWebBridgeInstaller::removeAllAddedOrigins();
    EXPECT_FALSE(QVWebBridgeInstaller::isTrustedOrigin("http", "127.0.0.1", 18500));
    QVNetConfig::setHosts(saved);
}
