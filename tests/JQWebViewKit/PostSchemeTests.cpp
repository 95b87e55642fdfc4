// The post scheme: a POST request rewritten for the web view and rebuilt
// from it, and which requests the protocol takes.
#include <gtest/gtest.h>

#include <string>

#include "JQWebViewKit/JQWKCustomProtocol.h"

namespace {

// Tests the protocol's static request functions alone, with no view, server or run loop.
// postSchemeRequest packs a POST into a GET on the post scheme, with body and old scheme in
// headers, and canonicalRequestForRequest turns it back or returns nothing. canInitWithRequest
// decides beforehand which addresses the protocol takes at all.
NSURLRequest request(const std::string& url) { return NSURLRequest(NSURL::URLWithString(url)); }

TEST(PostSchemeTest, APostRequestSurvivesTheRoundTripWithItsBodyAndCookieOnly) {
    // The query holds "https" a second time on purpose: only the scheme may change, so https=1
    // must come through both directions untouched.
    NSMutableURLRequest post{NSURL::URLWithString("https://h5.brand.example/pay/submit?https=1")};
    post.setHTTPMethod("POST");
    const std::string body = "amount=12&note=a b";
    post.setHTTPBody(NSData(body.begin(), body.end()));
    post.setValue("QV-Token-Wap=t", "Cookie");
    post.setValue("secret", "X-Other");

    const NSURLRequest rewritten = JQWKCustomProtocol::postSchemeRequest(post);
    EXPECT_EQ(rewritten.URL()->absoluteString(), "post://h5.brand.example/pay/submit?https=1");
    EXPECT_EQ(rewritten.HTTPMethod(), "GET");
    // The body travels as it is: the space in "a b" is not encoded.
    EXPECT_EQ(rewritten.valueForHTTPHeaderField("bodyParam"), body);
    EXPECT_EQ(rewritten.valueForHTTPHeaderField("oldScheme"), "https");
    EXPECT_TRUE(JQWKCustomProtocol::canInitWithRequest(rewritten));

    const auto rebuilt = JQWKCustomProtocol::canonicalRequestForRequest(rewritten);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->URL()->absoluteString(), "https://h5.brand.example/pay/submit?https=1");
    EXPECT_EQ(rebuilt->HTTPMethod(), "POST");
    EXPECT_EQ(rebuilt->HTTPBody(), NSData(body.begin(), body.end()));
    EXPECT_EQ(rebuilt->valueForHTTPHeaderField("Cookie"), "QV-Token-Wap=t");
    // A count of 1 shows that X-Other was dropped and that the helper headers bodyParam and
    // oldScheme do not go out with the rebuilt request.
    EXPECT_EQ(rebuilt->allHTTPHeaderFields().size(), 1u) << "only the cookie is carried over";
}

TEST(PostSchemeTest, APostLinkThatNamesNoWebSchemeIsRefused) {
    // A page can link to "post:" itself; without the app's rewriting there is
    // no web scheme to go back to, and nothing is loaded.
    for (const std::string scheme : {"", "file", "javascript", "post"}) {
        SCOPED_TRACE(scheme);
        NSMutableURLRequest link{NSURL::URLWithString("post://h5.brand.example/x")};
        // The empty entry stands for a link with no oldScheme header at all; the others name a
        // scheme that is not a web scheme, among them post itself.
        if (!scheme.empty()) link.setValue(scheme, "oldScheme");
        EXPECT_FALSE(JQWKCustomProtocol::canonicalRequestForRequest(link));
    }
}

TEST(PostSchemeTest, TheProtocolTakesThePostSchemeAndTheReusePageOnly) {
    // The reuse address matches in either letter case, but kwebkit with another host does not. The
    // postx entry guards against matching just the start of the scheme.
    for (const auto& [url, taken] : std::vector<std::pair<std::string, bool>>{
             {"post://h5.brand.example/", true},
             {"kwebkit://reuse-webView", true},
             {"KWEBKIT://REUSE-WEBVIEW", true},
             {"kwebkit://other", false},
             {"https://h5.brand.example/", false},
             {"postx://h5.brand.example/", false}}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(JQWKCustomProtocol::canInitWithRequest(request(url)), taken);
    }
    const auto& page = JQWKCustomProtocol::reusePageHTML();
    EXPECT_NE(page.find("<title>RUZidIvi-Reuse</title>"), std::string::npos);
    EXPECT_NE(page.find("initial-scale=1.0,width=device-width,user-scalable=no"), std::string::npos);
    EXPECT_NE(page.find("<body></body>"), std::string::npos);
}

}  // namespace
