// Logout and account cancellation leave nothing of the member on the device:
// the member uses the app (a web page that sets cookies, the avatar picture,
// per-member entries), leaves, and the container and the stores are searched
// for anything of theirs.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Foundation/NSPathUtilities.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "JQWebViewKit/JQWKWebViewPool.h"
#include "LocalServer/KVBrandVideoServer.h"
#include "Net/NSHTTPCookieStorage.h"
#include "Net/NSURLCache.h"
#include "Net/NSURLSession.h"
#include "Net/NSURLSessionConfiguration.h"
#include "QVSetting/Classes/Account/QVAccountController.h"
#include "QVSetting/Classes/Setting/QVSettingController.h"
#include "QVSetting/Classes/UserInfo/QVUserInfoController.h"
#include "QVStorage/QVStorage.h"
#include "QVVideoPlayer/Proxy/QVVideoCacheProxy.h"
#include "QVVideoPlayer/QVVideoCacheManager.h"
#include "QVWebViewController/QVWebViewController.h"
#include "SettingTestSupport.h"
#include "WebKit/WKWebsiteDataStore.h"

namespace settingtest {
namespace {

namespace fs = std::filesystem;

class LogoutTest : public SettingTest {
protected:
    // The web page route opens for real here.
    std::vector<std::string> passThrough() const override {
        auto hosts = kSettingHosts;
        hosts.push_back("webview");
        return hosts;
    }

    std::vector<NSHTTPCookie> webCookies() {
        std::vector<NSHTTPCookie> cookies;
        bool done = false;
        WKWebsiteDataStore::defaultDataStore()->httpCookieStore()->getAllCookies(
            [&](const std::vector<NSHTTPCookie>& all) {
                cookies = all;
                done = true;
            });
        kvtest::awaitAnswer([&] { return done; });
        return cookies;
    }
    static bool hasCookie(const std::vector<NSHTTPCookie>& cookies, const std::string& name) {
        for (const auto& cookie : cookies)
            if (cookie.name() == name) return true;
        return false;
    }

    // Files of the container that hold the text.
    static std::vector<std::string> filesHolding(const std::string& text) {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(KVAppContainer::root(), ec)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (bytes.find(text) != std::string::npos) found.push_back(entry.path().string());
        }
        return found;
    }
    static size_t pictureFiles() {
        size_t count = 0;
        std::error_code ec;
        const fs::path folder = KVWebImageManager::sharedManager()->imageCache()->diskCachePath();
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
            count += it->is_regular_file();
        return count;
    }

    // The video cache folder's files (cached videos and parts of them).
    static size_t videoCacheFiles() {
        size_t count = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(QVVideoCacheProxy::shared().cacheDirectory(), ec))
            count += entry.is_regular_file();
        return count;
    }

    // The member watches a video: the whole clip through the app's caching
    // proxy, which keeps it in the cache folder.
    void watchAVideo() {
        KVBrandVideos::install(server());
        const auto origin = NSURL::URLWithString(KVBrandVideos::url(server(), "clip.mp4"));
        const auto local = QVVideoCacheManager::proxyURLWithOriginalURL(origin);
        ASSERT_NE(local->absoluteString(), origin->absoluteString()) << "the proxy is running";
        auto session =
            NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
        bool done = false;
        size_t bytes = 0;
        session
            ->dataTaskWithURL(
                local,
                [&](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>&, const NSErrorPtr&) {
                    bytes = data ? data->size() : 0;
                    done = true;
                })
            ->resume();
        ASSERT_TRUE(kvtest::awaitAnswer([&] { return done; }, 20));
        ASSERT_GT(bytes, 0u);
        ASSERT_TRUE(QVVideoCacheProxy::shared().isCached(origin->absoluteString())) << "the video is in the cache";
        // A part a download left behind (a process ended mid-way) is the member's too.
        kvtest::writeFile(fs::path(QVVideoCacheProxy::shared().cacheDirectory()) / "0123abcd.part7", "partial video");
        ASSERT_GE(videoCacheFiles(), 2u);
        // The folder is the one the app keeps its videos in (of the first
        // test's container: the proxy's folder is fixed for the process).
        const fs::path folder = QVVideoCacheProxy::shared().cacheDirectory();
        EXPECT_EQ(folder.parent_path().parent_path().filename() / folder.parent_path().filename() / folder.filename(),
                  fs::path("Library") / "Caches" / "QVVideoCache");
    }

    // The member uses the app: a per-member entry, the avatar shown on the
    // personal-information page, a video, and the preference page in the
    // web view.
    void useTheApp() {
        watchAVideo();
        if (HasFatalFailure()) return;
        const std::string avatar = KVBrandSettings::avatarUrl(server(), 4);
        QVUserManager::currentUser()->setAvatarUrl(avatar);
        QVUserManager::currentUser()->persist();
        QVUserStorage::setObjectForKey(nlohmann::json("kept for " + std::string(kMobile)), "kvSettingsProbe");
        ASSERT_TRUE(QVUserStorage::objectForKey("kvSettingsProbe"));

        auto settings = open<QVSettingController>(QVSettingController::kURLPath,
                                                  {{"jumpUrlForUserInfo", "zuderezado://personalinfo"}});
        ASSERT_TRUE(settings);
        ASSERT_TRUE(driver.tapText("个人信息"));
        ASSERT_TRUE(waitFor([&] { return topScreen<QVUserInfoController>() != nullptr; }));
        ASSERT_TRUE(waitFor([&] { return pictureFiles() > 0; })) << "the avatar picture is on disk";
        nav->popToViewController(nav->viewControllers().at(1), false);
        settle();

        ASSERT_TRUE(driver.tapText("我的偏好"));
        std::shared_ptr<QVWebViewController> page;
        ASSERT_TRUE(waitFor([&] {
            page = topScreen<QVWebViewController>();
            return page != nullptr;
        }));
        // The engine loads in real time.
        ASSERT_TRUE(kvtest::awaitAnswer([&] { return page->isLoadSuccess(); }, 40)) << "the preference page loaded";
        const auto cookies = webCookies();
        EXPECT_TRUE(hasCookie(cookies, "qv_pref")) << "the server's cookie";
        EXPECT_TRUE(hasCookie(cookies, "qv_pref_seen")) << "the page script's cookie";
        EXPECT_TRUE(hasCookie(cookies, "QV-Token-Wap")) << "the page got the member's session";
        nav->popToViewController(nav->viewControllers().at(1), false);
        page.reset();
        settle();
    }

    void expectNothingOfTheMember() {
        EXPECT_FALSE(QVUserManager::isUserLoggedIn());
        EXPECT_FALSE(QVUserManager::currentUser()->token());
        EXPECT_FALSE(QVUserManager::currentUser()->avatarUrl());
        EXPECT_FALSE(JQKeychainManager::sharedInstance()->getObjectForKey(kUserInfoKey));
        const auto headers = QVNetConfig::sharedInstance()->baseHeaders();
        const auto token = headers.find("QV-Token");
        EXPECT_TRUE(token == headers.end() || token->second.empty()) << "the session header";
        EXPECT_TRUE(NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookies().empty());
        EXPECT_EQ(NSURLCache::sharedURLCache()->currentMemoryUsage(), 0u);
        EXPECT_EQ(KVWebImageManager::sharedManager()->imageCache()->memoryCount(), 0u) << "pictures in memory";
        EXPECT_EQ(pictureFiles(), 0u) << "pictures on disk";
        EXPECT_TRUE(JQWKWebViewPool::sharedInstance()->reusableWebViewSet().empty()) << "idle web views";
        EXPECT_TRUE(kvtest::awaitAnswer([&] { return webCookies().empty(); }, 10)) << "cookies of the web engine";
        EXPECT_EQ(videoCacheFiles(), 0u) << "videos in the video cache";
        // Nothing in the container names the member any more.
        for (const std::string& trace : {std::string(kToken), std::string(kMobile), std::string("kvSettingsProbe")})
            EXPECT_EQ(filesHolding(trace), std::vector<std::string>{}) << trace;
    }
};

TEST_F(LogoutTest, LoggingOutFromTheSettingsLeavesNothingOfTheMember) {
    useTheApp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(driver.tapText("退出登录"));
    settle();
    ASSERT_TRUE(tapAlertButton("退出"));
    expectNothingOfTheMember();
}

TEST_F(LogoutTest, CancellingTheAccountLeavesNothingOfTheMember) {
    useTheApp();
    ASSERT_FALSE(HasFatalFailure());
    auto account = open<QVAccountController>(QVAccountController::kURLPath);
    ASSERT_TRUE(account);
    ASSERT_TRUE(driver.tapText("注销账户"));
    settle();
    ASSERT_TRUE(tapAlertButton("继续注销"));
    ASSERT_TRUE(waitFor([&] { return !QVUserManager::isUserLoggedIn(); }));
    expectNothingOfTheMember();
}

}  // namespace
}  // namespace settingtest
