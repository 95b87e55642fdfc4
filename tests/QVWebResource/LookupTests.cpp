/*
 * Checks which copy of an offline web resource the manager hands out, how it reads an odd stored
 * version, and whether the router falls back on such a copy without a network. PageConfig gives
 * the manager a key, a file name and a built-in version. The first two tests write the version map
 * directly and query the fixture's fresh manager. The last one installs a package through the
 * shared manager, then pushes URLs through the router, and OfflineWebPage records what arrived.
 * Since that test changes process-wide state, it has to put it back at its end.
 */
#include <filesystem>
#include <limits>
#include <utility>

#include "JQFoundation/NSString+JQURL.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/LWNavigationController.h"
#include "Net/KVReachability.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVRouter/JQRouterConfig.h"
#include "UIKit/KVTestDriver.h"
#include "WebResourceTestSupport.h"

namespace fs = std::filesystem;
using namespace webresourcetest;

namespace {

// An offline web page: its file is named after the page.
class PageConfig : public QVWebResourceConfigProtocol {
public:
    // The default 0 lies below the version 1 that the router test publishes, so the check there
    // has something newer to install.
    explicit PageConfig(long builtIn = 0) : builtIn_(builtIn) {}
    std::string resourceKey() const override { return "qvrules"; }
    std::string resourceFileName() const override { return "rules.html"; }
    long resourceVersion() const override { return builtIn_; }

private:
    long builtIn_;
};

// The web page screen, as far as routing goes: keeps the URL it was given.
class OfflineWebPage : public UIViewController, public LWRouteTargetProtocol {
    OBJC_CLASS(OfflineWebPage, UIViewController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath("zuderezado://webview");
    }
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override {
        // The cast throws std::bad_any_cast unless params holds a json value. A missing "url"
        // gives "", which the test can't tell from a page that never opened.
        lastURL = std::any_cast<nlohmann::json>(param->params).value("url", "");
    }
    // Static because the test never holds the screen that the push creates; it can only read the
    // URL through the class.
    static inline std::string lastURL;
};

}  // namespace

LW_EXPORT_ROUTE(OfflineWebPage);

TEST_F(WebResourceTest, TheCurrentFileFollowsTheStoredVersion) {
    // The page's built-in copy is version 2; the bundle may or may not carry it.
    struct Case {
        const char* what;
        // nullopt removes the key from the map, which is not the same as storing 0.
        std::optional<long> stored;
        bool inBundle, installed;
        std::string expected;  // "bundle", "installed" or "" for none
    };
    const std::vector<Case> cases = {
        {"built-in version, bundle has it", 2, true, true, "bundle"},
        {"built-in version, bundle lacks it (the installed copy is not consulted)", 2, false, true, ""},
        {"newer version installed", 7, true, true, "installed"},
        {"installed copy deleted by hand", 7, true, false, "bundle"},
        {"nothing anywhere", 7, false, false, ""},
        {"no stored version", std::nullopt, true, true, ""},
    };
    manager->registerResourceConfigClass(std::make_shared<PageConfig>(2));
    const fs::path bundled = env().resourceBundle() / "rules.html";
    const fs::path installed = installedPath("rules.html");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Edits a copy of the current map, so entries under other keys survive the update.
        nlohmann::json map = manager->localWebResourceVersionMap();
        if (c.stored) map["qvrules"] = *c.stored; else map.erase("qvrules");
        manager->updateLocalWebResourceVersionMap(map);
        // Each case starts with neither file; fs::remove just returns false when there is nothing
        // to delete.
        fs::remove(bundled);
        fs::remove(installed);
        if (c.inBundle) kvtest::writeFile(bundled, "bundle");
        if (c.installed) kvtest::writeFile(installed, "installed");
        const auto path = manager->resourcePathWithKey("qvrules");
        if (c.expected.empty()) EXPECT_EQ(path, std::nullopt);
        else EXPECT_EQ(kvtest::readFile(path.value_or("/nonexistent")), c.expected);
    }
    // The last case leaves its file in the bundle, which belongs to the one Environment shared by
    // the tests.
    fs::remove(bundled);
}

TEST_F(WebResourceTest, AStoredVersionNoIntegerHoldsSaturates) {
    constexpr long kMost = std::numeric_limits<long>::max(), kLeast = std::numeric_limits<long>::min();
    // 2.5 loses its fraction, and the string "7" reads as 0 rather than being parsed. The largest
    // unsigned 64-bit number goes through parse, which keeps it as an unsigned integer beyond the
    // range of long.
    const std::pair<nlohmann::json, long> cases[] = {
        {7, 7},  {2.5, 2}, {1e300, kMost}, {-1e300, kLeast}, {nlohmann::json::parse("18446744073709551615"), kMost},
        {"7", 0}};
    for (const auto& [stored, read] : cases) {
        SCOPED_TRACE(stored.dump());
        manager->updateLocalWebResourceVersionMap({{"qvrules", stored}});
        EXPECT_EQ(manager->resourceVersion("qvrules"), read);
    }
}

TEST_F(WebResourceTest, WithoutANetworkTheRouterOpensNoPageEvenWithAnInstalledCopy) {
    // The router's own look-up goes through the shared manager.
    auto shared = QVWebResourceManager::sharedManager();
    shared->registerResourceConfigClass(std::make_shared<PageConfig>());
    KVBrandResource::publish(server(), "qvrules", 1, ziptest::makeZip({{"rules.html", "<p>offline rules</p>"}}));
    shared->checkConfig();
    // Waits for the download and its install; the version and path asserted next exist only after
    // that.
    settle();
    ASSERT_EQ(shared->resourceVersion("qvrules"), 1);
    const auto installed = shared->resourcePathWithKey("qvrules");
    ASSERT_TRUE(installed);
    EXPECT_EQ(kvtest::readFile(*installed), "<p>offline rules</p>");

    KVTestDriver::prepareEnvironment();
    JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                        {{"scheme", "zuderezado"}, {"web_target", "webview"}});
    JQRouterConfig::apply();
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    auto nav = std::make_shared<LWNavigationController>(std::make_shared<UIViewController>());
    window->setRootViewController(nav);
    JQRouter::instance()->setRootNavigationController(nav);
    KVTestDriver driver;
    driver.settle();

    // Ends in the installed file's name, so a copy for this page does exist when the offline case
    // refuses it.
    const std::string page = server().baseURL(KVServerHost::H5) + "/activity/rules.html";
    struct Case {
        KVReachabilityStatus status;
        std::string url;
        std::string opened;  // "" when nothing opens
    };
    const std::vector<Case> cases = {
        // Offline the member is told so; the installed copy is not shown instead.
        {KVReachabilityStatus::NotReachable, page, ""},
        {KVReachabilityStatus::ReachableViaWiFi, page, page},
        {KVReachabilityStatus::NotReachable, "https://example.com/page.html", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        KVReachability::sharedReachability()->setStatus(c.status);
        // Without this the third case would still see the page URL recorded by the second and
        // fail.
        OfflineWebPage::lastURL.clear();
        // Encoding keeps the inner URL, with its own "://" and slashes, a single query value; the
        // page must receive it decoded.
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview?url=" + urlEncode(c.url));
        driver.runUntilIdle();
        EXPECT_EQ(OfflineWebPage::lastURL, c.opened);
        // The toast must show exactly when nothing opened: present in cases one and three, absent
        // in case two.
        EXPECT_EQ(static_cast<bool>(driver.findByText(kQVRouterOfflineToast)), c.opened.empty());
        nav->popToRootViewControllerAnimated(false);
        // Case two expects no toast, so the one from case one has to be gone before the next push.
        driver.settle(3);
    }
    // The last case ends offline, and the shared reachability object would carry that into later
    // tests.
    KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
    JQRouter::instance()->setRootNavigationController(nullptr);
    JQRouter::instance()->registerDelegate(nullptr);
    KVTestDriver::resetUIState();
    driver.settle(30);
}
