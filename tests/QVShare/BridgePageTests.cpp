// Real pages in the web page screen share through the bridge: the panel
// comes up, the member picks, the WeChat stand-in takes the message and the
// page hears the outcome.
#include <filesystem>

#include "Foundation/NSData+Base64.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWNavigationController.h"
#include "NRPC/JQNativeBridgeJS.h"
#include "QVRouter/JQRouterConfig.h"
#include "QVShare/Classes/Wechat/QVWechatShareViewController.h"
#include "QVWebBridge/QVShareBridge.h"
#include "QVWebViewController/QVWebViewController.h"
#include "ShareTestSupport.h"
#include "support/BridgePage.h"
#include "UIKit/UIImage.h"

using namespace sharetest;
using nlohmann::json;

namespace {

class ShareBridgePageTest : public ShareTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the steps below use its window, driver and server.
        ShareTest::SetUp();
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "jqwebview"}});
        JQRouterConfig::apply();
        nav_ = std::make_shared<LWNavigationController>(std::make_shared<UIViewController>());
        nav_->setNavigationBarHidden(true, false);
        appWindow_->setRootViewController(nav_);
        // The router is a shared instance, so the navigation controller given to it here is taken
        // back in TearDown.
        JQRouter::instance()->setRootNavigationController(nav_);
        driver_.settle();
        logo_ = KVBrandResource::publishImage(server(), "share-logo.png", plainPNG(200, 200), "image/png");
    }
    void TearDown() override {
        // The router lets go of the controller, and the page is released, before the base class
        // takes down what they run on.
        JQRouter::instance()->setRootNavigationController(nullptr);
        screen_.reset();
        nav_.reset();
        ShareTest::TearDown();
    }

    // Returns nothing because ASSERT macros need a void function; a failure leaves this helper,
    // not the test that called it. The host decides whether the page counts as the app's own.
    void open(KVServerHost host = KVServerHost::H5) {
        screen_ = kvtest::openBridgePage(nav_, driver_, KVBrandBridgePages::pageURL(server(), "calls.html", host));
        ASSERT_TRUE(screen_);
    }

    json evaluate(const std::string& script) { return kvtest::evaluateInPage(screen_, script); }

    // The data goes into the script as a JSON literal, so text, numbers and null arrive with their
    // types. The key and the handler are put between single quotes as they are and must not
    // contain one.
    void call(const std::string& key, const std::string& handler, const json& data) {
        evaluate("bridgeCall('" + key + "', '" + handler + "', " + data.dump() + ", 'plain')");
    }

    // What the page heard under key (null when nothing came), the test clock
    // moving on meanwhile so panels fade and WeChat answers.
    json result(const std::string& key) { return kvtest::bridgeResult(screen_, key, 15, 0.25); }

    // What the page holds under key at this moment.
    json resultNow(const std::string& key) {
        // For a key without an answer, or before there are any results, JSON.stringify gives
        // undefined and not a string, so the caller gets a null json. It does not wait, which
        // suits checks that nothing has come.
        json value = evaluate("JSON.stringify(window.bridgeResults && window.bridgeResults['" + key + "'])");
        return value.is_string() ? json::parse(value.get<std::string>()) : json();
    }

    // Waits for the panel, then touches a destination (or the close button).
    void choose(const std::string& title) {
        // The panel comes up some time after the call, so its overlay is awaited and then left to
        // settle before a button is touched.
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return overlay() != nullptr; }, 20)) << "the panel came up";
        driver_.settle();
        // The close button is found by its accessibility label, the destinations by their visible
        // text.
        if (title == "关闭") ASSERT_TRUE(driver_.tapAccessibilityLabel(title));
        else ASSERT_TRUE(driver_.tapText(title));
    }

    std::vector<KVPayChannelHandOff> messages() const { return KVPayChannelSimulator::shared().handOffs(); }
    // The path ends in the name under which SetUp publishes the logo; the two must change
    // together.
    size_t logoRequests() { return server().requests(KVServerHost::CDN, "/qv-backend/images/share-logo.png").size(); }

    std::shared_ptr<LWNavigationController> nav_;
    std::shared_ptr<QVWebViewController> screen_;
    std::string logo_;
};

TEST_F(ShareBridgePageTest, APageSharesAWebPageToAChatWithTheLogoAsPreview) {
    open();
    call("url", "wechatShareUrl",
         {{"shareUrl", "https://h5.example/item/9"}, {"title", "新品"}, {"description", 42}, {"logoUrl", logo_}});
    choose("微信好友");
    EXPECT_EQ(result("url"), (json{{"qv_code", 200}}));
    // The app itself fetches the logo for the preview, and does so once.
    EXPECT_EQ(logoRequests(), 1u);
    ASSERT_EQ(messages().size(), 1u);
    const json sent = messages()[0].payData;
    EXPECT_EQ(sent["scene"], WXSceneSession);
    EXPECT_EQ(sent["webpageUrl"], "https://h5.example/item/9");
    EXPECT_EQ(sent["title"], "新品");
    EXPECT_EQ(sent["description"], "") << "a description that is not text is left empty";
    EXPECT_GT(sent["thumbDataLength"].get<size_t>(), 0u);
    // 64512 bytes is 63 x 1024, the upper limit for a preview in these tests. The check above
    // rules out meeting it with an empty one.
    EXPECT_LE(sent["thumbDataLength"].get<size_t>(), 64512u);
}

TEST_F(ShareBridgePageTest, APageSharesALargePictureToMomentsWithACompressedPreview) {
    open();
    // Noise compresses badly, so a preview of this picture has to be reduced to fit the limit.
    const std::string png = noisyPNG(500, 500);
    const std::string base64 = "data:image/png;base64," + NSDataBase64EncodedString(png.data(), png.size());
    call("picture", "wechatShare", {{"imageBase64String", base64}});
    choose("微信朋友圈");
    auto panel = std::dynamic_pointer_cast<QVWechatShareViewController>(
        QVWindowManager::sharedInstance()->overlayWindow()->rootViewController());
    EXPECT_EQ(result("picture"), (json{{"qv_code", 200}}));
    ASSERT_EQ(messages().size(), 1u);
    const json sent = messages()[0].payData;
    EXPECT_EQ(sent["scene"], WXSceneTimeline);
    // The length is that of the PNG before it was encoded, so the data prefix and the Base64 text
    // are gone by the time the picture is sent.
    EXPECT_EQ(sent["imageDataLength"], png.size()) << "the picture itself goes unchanged";
    EXPECT_GT(sent["thumbDataLength"].get<size_t>(), 0u);
    EXPECT_LE(sent["thumbDataLength"].get<size_t>(), 64512u);
}

TEST_F(ShareBridgePageTest, EveryOutcomeAndBadRequestGetsItsCode) {
    const std::string picture = [] {
        const std::string png = plainPNG(80, 60);
        return NSDataBase64EncodedString(png.data(), png.size());
    }();
    // Holds both a link and a picture, so the cases that use it fail for their own reason and not
    // for missing data.
    const json page = {{"shareUrl", "https://h5.example/p"}, {"title", "t"}, {"imageBase64String", picture}};
    // The codes fall into three groups: 201 when WeChat is not installed, 501 when the member
    // closes the panel, and 500 for the rest, told apart by the message. A null choice means the
    // request is turned down before a panel appears.
    struct Case {
        const char* name;
        bool installed;
        KVPayChannelOutcome outcome;
        const char* handler;
        json data;
        const char* choice;  // nullptr: no panel comes up
        json reply;
    } cases[] = {
        {"WeChat missing (link)", false, KVPayChannelOutcome::Success, "wechatShareUrl", page, nullptr,
         {{"qv_code", 201}, {"qv_msg", "未安装微信，分享失败！"}}},
        {"WeChat missing (picture)", false, KVPayChannelOutcome::Success, "wechatShare", {{"imageBase64String", picture}},
         nullptr, {{"qv_code", 201}, {"qv_msg", "未安装微信，分享失败！"}}},
        {"panel closed", true, KVPayChannelOutcome::Success, "wechatShareUrl", page, "关闭",
         {{"qv_code", 501}, {"qv_msg", "取消分享，分享失败！"}}},
        {"WeChat fails", true, KVPayChannelOutcome::Failure, "wechatShare", {{"imageBase64String", picture}}, "微信好友",
         {{"qv_code", 500}, {"qv_msg", "分享失败！"}}},
        {"no link", true, KVPayChannelOutcome::Success, "wechatShareUrl", {{"shareUrl", ""}, {"imageBase64String", picture}},
         nullptr, {{"qv_code", 500}, {"qv_msg", "分享失败！"}}},
        {"picture not an object", true, KVPayChannelOutcome::Success, "wechatShare", "a text", nullptr,
         {{"qv_code", 500}, {"qv_msg", "分享失败！"}}},
        {"no picture", true, KVPayChannelOutcome::Success, "wechatShare", {{"imageBase64String", 7}}, nullptr,
         {{"qv_code", 500}, {"qv_msg", "分享数据失败！"}}},
        {"not a picture", true, KVPayChannelOutcome::Success, "wechatShare", {{"imageBase64String", "bm8gcGljdHVyZQ=="}},
         nullptr, {{"qv_code", 500}, {"qv_msg", "分享图片无效！"}}},
    };
    open();
    int n = 0;
    for (const auto& c : cases) {
        // Set before the call, because whether WeChat is installed decides if a panel comes up at
        // all.
        setWeChat(c.installed, c.outcome);
        // A new key per case, k1 to k8, so that result() cannot pick up the answer of an earlier
        // one.
        const std::string key = "k" + std::to_string(++n);
        call(key, c.handler, c.data);
        if (c.choice) choose(c.choice);
        EXPECT_EQ(result(key), c.reply) << c.name;
        if (!c.choice) EXPECT_EQ(overlay(), nullptr) << c.name << ": no panel";
        // A missing WeChat also raises an alert in the app. It is closed here so it does not cover
        // the screen in the next case.
        if (!c.installed) {
            EXPECT_TRUE(driver_.findByText("请安装微信！")) << c.name;
            ASSERT_TRUE(driver_.tapText("确定"));
            driver_.settle();
        }
        EXPECT_TRUE(messages().empty()) << c.name << ": nothing reached WeChat";
    }
    // A link share with data that is no object is not answered at all: a
    // call after it is answered first.
    setWeChat(true);
    call("silent", "wechatShareUrl", "text");
    call("after", "getVerifyStatus", nullptr);
    ASSERT_EQ(result("after")["qv_code"], 200);
    EXPECT_EQ(resultNow("silent"), nullptr);
}

TEST_F(ShareBridgePageTest, AForeignPageCannotShareOrMakeTheAppFetchItsLogo) {
    const std::string logo = KVBrandResource::publishImage(server(), "foreign-logo.png", plainPNG(20, 20), "image/png");
    // The same page is served from another host, so the host is what sets it apart from the pages
    // that may share.
    open(KVServerHost::CDN);
    call("foreign", "wechatShareUrl", {{"shareUrl", "https://evil.example"}, {"logoUrl", logo}});
    // Page messages and scripts travel in order: once a later script ran,
    // the call has reached the app, which dropped it.
    evaluate("1");
    driver_.runUntilIdle();
    EXPECT_EQ(resultNow("foreign"), nullptr);
    EXPECT_EQ(KVImageDownloader::sharedDownloader()->currentDownloadCount(), 0u);
    EXPECT_EQ(overlay(), nullptr);

    // Even a message that reached the bridge (the page changed under it)
    // is refused by the share module itself for a page that is not the app's.
    auto bridge = std::dynamic_pointer_cast<JQNativeBridgeJS>(screen_->bridge());
    ASSERT_TRUE(bridge);
    // Hands the message straight to the bridge while the foreign page is still on screen, so this
    // tests the share module's own refusal and not the earlier drop.
    bridge->receiveScriptMessageBody({{"handlerName", "wechatShareUrl"},
                                      {"callbackId", "cb-foreign"},
                                      {"data", {{"shareUrl", "https://evil.example"}, {"logoUrl", logo}}}});
    // Checked before the clock moves, when a download just started would still be counted. The
    // server's log, read after settling, covers one that had already finished.
    EXPECT_EQ(KVImageDownloader::sharedDownloader()->currentDownloadCount(), 0u) << "no download started";
    driver_.settle();
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(server().requests(KVServerHost::CDN, "/qv-backend/images/foreign-logo.png").empty())
        << "the app fetched nothing for the foreign page";
    EXPECT_TRUE(messages().empty());
}

TEST(ShareThumbnailTest, SmallPicturesStayAsTheyAreAndLargeOnesFitTheLimit) {
    KVTestDriver::prepareEnvironment();
    auto image = [](const std::string& bytes) { return UIImage::imageWithData(NSData(bytes.begin(), bytes.end())); };
    const auto small = image(plainPNG(120, 90));
    const auto direct = UIImageJPEGRepresentation(small, 1.0);
    // A picture whose JPEG at full quality is within the limit comes back as exactly those bytes,
    // with no further reduction.
    EXPECT_EQ(QVShareBridge::compressImageToData(small, 64512), std::vector<uint8_t>(direct->begin(), direct->end()));

    struct Case {
        int side;
        size_t limit;
    } cases[] = {{300, 64512}, {900, 64512}, {300, 8000}};
    // The limit must hold for a larger picture and for a much tighter limit alike. Decoding the
    // result matters as well, since bytes simply cut off at the limit would pass the size check.
    for (const auto& c : cases) {
        const auto data = QVShareBridge::compressImageToData(image(noisyPNG(c.side, c.side)), c.limit);
        EXPECT_LE(data.size(), c.limit) << c.side << " / " << c.limit;
        EXPECT_TRUE(UIImage::imageWithData(NSData(data.begin(), data.end()))) << "still a picture: " << c.side;
    }
}

TEST(ShareThumbnailTest, PageTextLosesItsDataPrefixesAndStrayCharacters) {
    const std::string png = plainPNG(4, 4);
    const std::string base64 = NSDataBase64EncodedString(png.data(), png.size());
    const std::vector<uint8_t> bytes(png.begin(), png.end());
    EXPECT_EQ(QVShareBridge::decodeImageText("data:image/png;base64," + base64), bytes);
    // The prefix says jpg although the bytes are a PNG, so it is removed without being compared
    // with the content. The line break and the space after the eighth character are skipped.
    EXPECT_EQ(QVShareBridge::decodeImageText("data:image/jpg;base64," + base64.substr(0, 8) + "\n " + base64.substr(8)),
              bytes);
    // Text made only of stray characters leaves nothing to decode and gives an empty result.
    EXPECT_TRUE(QVShareBridge::decodeImageText("@@@").empty());
}

}  // namespace
