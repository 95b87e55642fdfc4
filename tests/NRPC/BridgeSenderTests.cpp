// Only the relay of the brand's own main frame reaches the modules.
#include <gtest/gtest.h>

#include "BridgeHarness.h"
#include "WebKit/WKContentWorld.h"
#include "WebKit/WKFrameInfo.h"
#include "WebKit/WKScriptMessage.h"

using nlohmann::json;

namespace {

// Builds script messages with a chosen sender and hands them to the bridge's WebKit entry point,
// which the harness's own post bypasses. The defaults here describe a sender that is heard, and
// the tests change single fields to see the message refused. Two more things decide the outcome:
// the origin policy, which is static and set for the length of a test, and the token, which is
// read from the bridge and put in the body. Results are read from the recorded scripts or, for
// link reports, from takeMainFrameLink.
struct Sender {
    std::string host = "h5.brand.test";
    bool mainFrame = true;
    bool senderReported = true;
    std::shared_ptr<WKContentWorld> world = JQJSMessageBridge::contentWorld();
};

std::shared_ptr<WKScriptMessage> messageFrom(const Sender& sender, const json& body,
                                             const std::string& name = kJQScriptHandlerName) {
    auto origin = std::make_shared<WKSecurityOrigin>("https", sender.host, 0);
    auto frame = std::make_shared<WKFrameInfo>(sender.mainFrame, NSURLRequest(), origin, std::weak_ptr<WKWebView>(),
                                               sender.senderReported);
    return std::make_shared<WKScriptMessage>(body, name, frame, std::weak_ptr<WKWebView>(), sender.world);
}

// The policy belongs to the class, not to one bridge, so it would leak into later tests. Tying it
// to a local object clears it even when an ASSERT leaves the test early.
struct TrustedHostPolicy {
    TrustedHostPolicy() {
        // Scheme and host must match exactly; the port is ignored.
        JQNativeBridgeJS::setTrustedOriginPolicy(
            [](const std::string& scheme, const std::string& host, long) { return scheme == "https" && host == "h5.brand.test"; });
    }
    ~TrustedHostPolicy() { JQNativeBridgeJS::setTrustedOriginPolicy(nullptr); }
};

}  // namespace

TEST(BridgeSender, OnlyTheRelayOfATrustedMainFrameWithTheSecretIsHeard) {
    TrustedHostPolicy policy;
    bridgetest::Harness harness;
    const std::string token = harness.bridge->frameToken();
    ASSERT_GE(token.size(), 32u);
    // An NRPC call to an unknown handler: a message that gets through is answered 404.
    auto body = [&](const std::optional<std::string>& withToken) {
        // The 404 comes from the bridge itself, so no module has to take part for a message to
        // count as heard.
        json b = bridgetest::nrpcCall("nothingHere", nullptr);
        // The token sits at the top level beside handlerName, not inside data. With nullopt the
        // key is left out altogether, which is a different case from a wrong value.
        if (withToken) b[kJQBridgeTokenKey] = *withToken;
        return b;
    };
    Sender relay;
    // Each sender below is a copy of relay with one field changed, so a refusal can be traced to
    // that field.
    Sender page = relay;
    page.world = WKContentWorld::pageWorld();
    Sender foreign = relay;
    foreign.host = "evil.example";
    Sender unreported = relay;
    unreported.senderReported = false;
    Sender subframe = relay;
    subframe.mainFrame = false;
    struct Case {
        const char* name;
        std::shared_ptr<WKScriptMessage> message;
        bool answered;
    };
    const std::vector<Case> cases = {
        {"brand main frame's relay with the secret", messageFrom(relay, body(token)), true},
        {"the page's own world, even with the secret", messageFrom(page, body(token)), false},
        {"a foreign page's relay, even with the secret", messageFrom(foreign, body(token)), false},
        {"a sender frame the engine could not name", messageFrom(unreported, body(token)), false},
        {"a subframe", messageFrom(subframe, body(token)), false},
        {"the relay without the secret", messageFrom(relay, body(std::nullopt)), false},
        {"the relay with a wrong secret", messageFrom(relay, body(std::string("guess"))), false},
        {"another handler name", messageFrom(relay, body(token), "other"), false},
        {"no frame information", std::make_shared<WKScriptMessage>(body(token), kJQScriptHandlerName, nullptr,
                                                                   std::weak_ptr<WKWebView>(), relay.world),
         false},
    };
    for (const auto& c : cases) {
        // One bridge serves all the cases and its scripts add up, so only the growth in replies
        // tells whether this message was answered.
        size_t before = harness.replies().size();
        harness.bridge->userContentControllerDidReceiveScriptMessage(nullptr, c.message);
        EXPECT_EQ(harness.replies().size() - before, c.answered ? 1u : 0u) << c.name;
    }
}

TEST(BridgeSender, TheSecretGoesOnlyToATrustedMainFramesRelayForItsOwnOrigin) {
    TrustedHostPolicy policy;
    bridgetest::Harness harness;
    // Carries no token, since this is the message that asks for it.
    const json hello = {{kJQBridgeHelloKey, true}};
    Sender foreign;
    foreign.host = "evil.example";
    Sender page;
    page.world = WKContentWorld::pageWorld();
    harness.bridge->userContentControllerDidReceiveScriptMessage(nullptr, messageFrom(foreign, hello));
    harness.bridge->userContentControllerDidReceiveScriptMessage(nullptr, messageFrom(page, hello));
    // Checks the raw scripts and not replies(), because the script that hands over the token is
    // not a reply and would go unnoticed there.
    EXPECT_TRUE(harness.page->scripts.empty()) << "nothing is said to a foreign page or the page's own scripts";

    harness.bridge->userContentControllerDidReceiveScriptMessage(nullptr, messageFrom(Sender{}, hello));
    ASSERT_EQ(harness.page->scripts.size(), 1u);
    // The script names the origin the token is meant for, and that text must equal what originText
    // gives for the sender.
    EXPECT_EQ(harness.page->scripts[0],
              JQJSMessageBridge::setTokenScript(harness.bridge->frameToken(), "https://h5.brand.test"))
        << "the relay keeps it only when its document is still of that origin";
}

// A port is written only when it is given and is not the scheme's default. So 443 disappears under
// https and 80 under http, while 80 under https stays as ":80".
TEST(BridgeSender, OriginTextIsWhatTheDocumentReadsAsItsOrigin) {
    struct Case {
        WKSecurityOrigin origin;
        const char* text;
    } cases[] = {
        {{"https", "h5.brand.test", 0}, "https://h5.brand.test"},
        {{"https", "h5.brand.test", 443}, "https://h5.brand.test"},
        {{"http", "127.0.0.1", 80}, "http://127.0.0.1"},
        {{"http", "127.0.0.1", 18500}, "http://127.0.0.1:18500"},
        {{"https", "h5.brand.test", 80}, "https://h5.brand.test:80"},
    };
    for (const auto& c : cases) EXPECT_EQ(JQNativeBridgeJS::originText(c.origin), c.text) << c.text;
}

TEST(BridgeSender, AMainFrameLinkServesOneNavigationAndOnlyForItsAddress) {
    TrustedHostPolicy policy;
    bridgetest::Harness harness;
    const std::string token = harness.bridge->frameToken();
    // A null url makes the message a withdrawal of the click's report; a string reports a link.
    // The click number tells which report a withdrawal belongs to.
    auto link = [&](const json& url, const std::string& secret, int click = 1) {
        return json{{kJQBridgeLinkKey, url}, {kJQBridgeClickKey, click}, {kJQBridgeTokenKey, secret}};
    };
    auto receive = [&](const json& body) {
        harness.bridge->userContentControllerDidReceiveScriptMessage(nullptr, messageFrom(Sender{}, body));
    };
    Sender foreign;
    foreign.host = "evil.example";
    harness.bridge->userContentControllerDidReceiveScriptMessage(nullptr, messageFrom(foreign, link("zuderezado://mine", token)));
    harness.bridge->userContentControllerDidReceiveScriptMessage(nullptr, messageFrom(Sender{}, link("zuderezado://mine", "x")));
    // Asked after both refused reports, so one check covers the foreign sender and the wrong
    // token.
    EXPECT_FALSE(harness.bridge->takeMainFrameLink("zuderezado://mine")) << "a foreign or secretless report counts for nothing";

    receive(link("zuderezado://mine", token));
    EXPECT_TRUE(harness.bridge->takeMainFrameLink("zuderezado://mine"));
    EXPECT_FALSE(harness.bridge->takeMainFrameLink("zuderezado://mine")) << "one link, one screen";

    receive(link("zuderezado://mine", token));
    // Asking for another address is refused and also uses up the stored report, so the right
    // address fails on the next line.
    EXPECT_FALSE(harness.bridge->takeMainFrameLink("zuderezado://mall"));
    EXPECT_FALSE(harness.bridge->takeMainFrameLink("zuderezado://mine")) << "asked once, refused or not, it is used up";

    // The relay withdraws a click's report when that click's task is over;
    // the withdrawal of an earlier click leaves a later click's report.
    receive(link("zuderezado://mine", token, 2));
    // Click 1 is withdrawn while the stored report is from click 2, so the report stays and can be
    // taken once.
    receive(link(nullptr, token, 1));
    EXPECT_TRUE(harness.bridge->takeMainFrameLink("zuderezado://mine")) << "an earlier click's withdrawal";
    receive(link("zuderezado://mine", token, 3));
    // Here the numbers match, 3 and 3, so the report is removed before anyone asks for it.
    receive(link(nullptr, token, 3));
    EXPECT_FALSE(harness.bridge->takeMainFrameLink("zuderezado://mine")) << "withdrawn with its click";
    EXPECT_TRUE(harness.replies().empty()) << "a link report is no call";
}

// Creates no TrustedHostPolicy and so relies on earlier tests having cleared theirs. The sender
// and the token are the ones that are accepted when a policy is set.
TEST(BridgeSender, WithoutAPolicyEveryPageIsRefused) {
    bridgetest::Harness harness;
    json body = bridgetest::plainCall("nothingHere", nullptr);
    body[kJQBridgeTokenKey] = harness.bridge->frameToken();
    harness.bridge->userContentControllerDidReceiveScriptMessage(nullptr, messageFrom(Sender{}, body));
    EXPECT_TRUE(harness.replies().empty());
}
