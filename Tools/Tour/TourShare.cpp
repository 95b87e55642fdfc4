// Sharing from a brand page: the page asks the bridge to share a picture, the
// WeChat destination panel comes up over everything with the picture as its
// preview, the member picks a chat, WeChat takes the message and answers, and
// the page hears that it was shared.
#include "Tour.h"

#include "Foundation/NSData+Base64.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQRouter/JQRouter.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"
#include "QVNetworking/QVNetConfig.h"
#include "LWRouter/LWContainerViewController.h"
#include "QVShare/Classes/Window/QVWindowManager.h"
#include "QVWebViewController/QVWebViewController.h"
#include "UIKit/UIImage.h"
#include "WebKit/WKWebView.h"

namespace {

// Reads what the page stored under the key by passing it through the script engine as JSON text.
// While nothing is stored, JSON.stringify gives undefined instead of a string, so the caller gets
// a null value and can poll again. The key goes unescaped into a quoted script literal, so it must
// hold no quote or backslash.
nlohmann::json pageResult(const std::shared_ptr<WKWebView>& page, const std::string& key) {
    const auto value = KVTourEvaluate(page, "JSON.stringify(window.bridgeResults && window.bridgeResults['" + key + "'])");
    return value.is_string() ? nlohmann::json::parse(value.get<std::string>(), nullptr, false) : nlohmann::json();
}

void share(Tour& tour) {
    tour.step("a brand page that shares: " + KVTourBridgeCallsPageURL());
    auto page = KVTourOpenBridgeCallsPage();
    if (!page) {
        // Tells apart a screen that never appeared, a web view without a URL and a page stuck at
        // some address, all in one failure message.
        const auto screen = KVTourTopPageScreen();
        const auto shown = screen ? screen->webView()->URL() : nullptr;
        tour.fail("share", "the sharing page did not load (" + std::string(screen ? "screen" : "no screen") + ", " +
                               (shown ? shown->absoluteString() : std::string("no URL")) + ")");
        tour.screen("share-page-error");
        tour.backToTabBar();
        return;
    }

    tour.step("the page shares a picture: the WeChat panel with its preview");
    auto logo = UIImage::imageNamed("logo");
    const auto png = UIImagePNGRepresentation(logo);
    // Base64 has no quotes or backslashes, so the picture can stand inside the single-quoted
    // script string below.
    const std::string picture = png ? NSDataBase64EncodedString(*png) : std::string();
    // Counted before the page asks to share, so that hand-offs from earlier in the run are not
    // taken for this one.
    const size_t handOffsBefore = KVPayChannelSimulator::shared().handOffs().size();
    page->evaluateJavaScript(
        "bridgeCall('tourShare', 'wechatShare', {imageBase64String: 'data:image/png;base64," + picture + "'}, 'plain')",
        nullptr);
    if (!KVTestDriver::runUntil([] { return QVWindowManager::sharedInstance()->hasOverlayWindow(); }, 15)) {
        tour.fail("share", "the WeChat panel did not come up");
        tour.backToTabBar();
        return;
    }
    tour.wait(1.5);
    tour.screen("share-panel");

    tour.step("\"微信好友\" chosen: the message goes to WeChat, which answers");
    tour.driver.tapText("微信好友");
    nlohmann::json reply;
    // The answer comes through the page's own script, so the only sign of it is pageResult() no
    // longer being null.
    tour.waitFor(
        [&] {
            tour.wait(0.5);
            reply = pageResult(page, "tourShare");
            return !reply.is_null();
        },
        20);
    tour.screen("share-done");
    if (reply.value("qv_code", 0) != 200) tour.fail("share", "the page heard " + reply.dump() + " instead of 200");
    const auto handOffs = KVPayChannelSimulator::shared().handOffs();
    // Exactly one new hand-off is accepted: with 2 before, there must now be 3, and the last one
    // is this message.
    if (handOffs.size() == handOffsBefore + 1) {
        const auto& sent = handOffs.back().payData;
        // The defaults are JSON values, so each field is printed whatever its JSON type, and a
        // message without a scene shows -1.
        tour.summary.push_back("share: a picture of " + sent.value("imageDataLength", nlohmann::json(0)).dump() +
                               " bytes to scene " + sent.value("scene", nlohmann::json(-1)).dump() + ", preview " +
                               sent.value("thumbDataLength", nlohmann::json(0)).dump() + " bytes; page heard " +
                               reply.dump());
    } else {
        tour.fail("share", "WeChat was not handed the message");
    }
    tour.backToTabBar();
}

}  // namespace

// The steps are sorted by this number, so sharing runs after the settings road (710) and before
// the video (750). walk() looks for failures starting with "share: ", so the name here and the one
// given to fail() have to agree.
KV_TOUR_STEP(720, "share", share);
