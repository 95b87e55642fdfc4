// Only the brand's own main frame reaches the modules.
#include <gtest/gtest.h>

#include "BridgeHarness.h"
#include "WebKit/WKFrameInfo.h"
#include "WebKit/WKScriptMessage.h"

using nlohmann::json;

namespace {

std::shared_ptr<WKScriptMessage> messageFrom(const std::string& host, bool mainFrame, bool senderReported,
                                             const json& body, const std::string& name = kJQScriptHandlerName) {
    auto origin = std::make_shared<WKSecurityOrigin>("https", host, 0);
    auto frame = std::make_shared<WKFrameInfo>(mainFrame, NSURLRequest(), origin, std::weak_ptr<WKWebView>(),
                                               senderReported);
    return std::make_shared<WKScriptMessage>(body, name, frame, std::weak_ptr<WKWebView>());
}

struct TrustedHostPolicy {
    TrustedHostPolicy() {
        JQNativeBridgeJS::setTrustedOriginPolicy(
            [](const std::string& scheme, const std::string& host, long) { return scheme == "https" && host == "h5.brand.test"; });
    }
    ~TrustedHostPolicy() { JQNativeBridgeJS::setTrustedOriginPolicy(nullptr); }
};

}  // namespace

TEST(BridgeSender, ForeignPagesSubframesAndTokenlessMessagesGetNothing) {
    TrustedHostPolicy policy;
    bridgetest::Harness harness;
    const std::string token = harness.bridge->frameToken();
    ASSERT_GE(token.size(), 32u);
    // An unknown handler: a message that gets through is answered 404.
    auto body = [&](const std::optional<std::string>& withToken) {
        json b = bridgetest::plainCall("nothingHere", nullptr);
        if (withToken) b[kJQBridgeTokenKey] = *withToken;
        return b;
    };
    struct Case {
        const char* name;
        std::shared_ptr<WKScriptMessage> message;
        bool answered;
    };
    const std::vector<Case> cases = {
        {"brand main frame with its token", messageFrom("h5.brand.test", true, false, body(token)), true},
        {"brand page, engine reports the main frame", messageFrom("h5.brand.test", true, true, body(std::nullopt)), true},
        {"foreign page, even with the token", messageFrom("evil.example", true, false, body(token)), false},
        {"brand page without the token (a subframe)", messageFrom("h5.brand.test", true, false, body(std::nullopt)), false},
        {"brand page with a wrong token", messageFrom("h5.brand.test", true, false, body(std::string("guess"))), false},
        {"engine reports a subframe", messageFrom("h5.brand.test", false, true, body(token)), false},
        {"another handler name", messageFrom("h5.brand.test", true, false, body(token), "other"), false},
        {"no frame information", std::make_shared<WKScriptMessage>(body(token), kJQScriptHandlerName, nullptr,
                                                                   std::weak_ptr<WKWebView>()),
         false},
    };
    for (const auto& c : cases) {
        size_t before = harness.replies().size();
        harness.bridge->userContentControllerDidReceiveScriptMessage(nullptr, c.message);
        EXPECT_EQ(harness.replies().size() - before, c.answered ? 1u : 0u) << c.name;
    }
}

TEST(BridgeSender, WithoutAPolicyEveryPageIsRefused) {
    bridgetest::Harness harness;
    harness.bridge->userContentControllerDidReceiveScriptMessage(
        nullptr, messageFrom("h5.brand.test", true, true, bridgetest::plainCall("nothingHere", nullptr)));
    EXPECT_TRUE(harness.replies().empty());
}
