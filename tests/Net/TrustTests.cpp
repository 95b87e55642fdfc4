// Server trust: the pinned certificate as the only anchor, with the host name checked.
#include "NetTestSupport.h"

using namespace nettest;

namespace {

// Checks which server certificates a session accepts, by requesting /health and looking at the
// error, the underlying error and the response. A table pairs a server and a pin set with the
// codes expected, and one loop runs it with a new session for each row. With pins set, a refusal
// arrives as a cancelled request with the trust failure beneath it; under system trust the trust
// failure is the error itself. Further tests cover sessions that follow one another and plain
// HTTP.
struct TrustCase {
    const char* name;
    bool wrongHostServer;                          // the server presents kv-wrong-host instead of kv-server
    // An empty list differs from nullopt: it sets pins that no certificate can match, so every
    // HTTPS server is refused.
    std::optional<std::vector<std::string>> pins;  // DER files; nullopt = system trust
    long expectedCode;                             // 0 = loads
    // 0 when the request loads, and also when the trust failure is already the main code.
    long expectedUnderlying;
};

}  // namespace

TEST_F(NetTest, PinnedCertificateIsTheOnlyTrustAnchor) {
    using Pins = std::vector<std::string>;
    std::vector<TrustCase> cases = {
        {"pinned certificate", false, Pins{KVTestServerCertificateDER}, 0, 0},
        {"one of several pins", false, Pins{KVTestOtherCertificateDER, KVTestServerCertificateDER}, 0, 0},
        {"another certificate", false, Pins{KVTestOtherCertificateDER}, NSURLErrorCancelled,
         NSURLErrorServerCertificateUntrusted},
        {"pinned but for another name", true, Pins{KVTestWrongHostCertificateDER}, NSURLErrorCancelled,
         NSURLErrorServerCertificateUntrusted},
        {"empty pin set", false, Pins{}, NSURLErrorCancelled, NSURLErrorServerCertificateUntrusted},
        {"not a certificate", false, Pins{KVTestServerCertificatePEM}, NSURLErrorCancelled,
         NSURLErrorServerCertificateUntrusted},
        {"system trust", false, std::nullopt, NSURLErrorServerCertificateUntrusted, 0},
    };
    // A second server with its own certificate and key. Its row pins that very certificate, so
    // only the host name is left to cause the refusal.
    KVLocalServer::Options options;
    options.certificatePath = KVTestWrongHostCertificatePEM;
    options.privateKeyPath = KVTestWrongHostPrivateKey;
    options.threadsPerListener = 2;
    KVLocalServer wrongHost(options);
    ASSERT_TRUE(wrongHost.start());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KVLocalServer& target = c.wrongHostServer ? wrongHost : server();
        // Cleared for each row, so the check for no requests below sees this row's traffic alone.
        target.clearRequests();
        auto config = NSURLSessionConfiguration::defaultSessionConfiguration();
        if (c.pins) {
            std::vector<NSData> pins;
            for (const auto& path : *c.pins) pins.push_back(readData(path));
            config->setPinnedCertificates(pins);
        }
        Outcome o = run(mainQueueSession(config),
                        NSURLRequest(NSURL::URLWithString(target.baseURL(KVServerHost::API) + "/health")));
        EXPECT_EQ(o.errorCode(), c.expectedCode) << o.describe();
        EXPECT_EQ(o.underlyingCode(), c.expectedUnderlying);
        if (c.expectedCode == 0) {
            EXPECT_EQ(o.status(), 200);
        } else if (o.error) {
            EXPECT_EQ(o.error->domain, NSURLErrorDomain);
            EXPECT_EQ(o.response, nullptr);
            EXPECT_TRUE(target.requests().empty());  // refused before any request went out
        }
    }
}

TEST_F(NetTest, TrustOfOneSessionDoesNotCarryOverToAnother) {
    // The same server, reached with the right pin, then at once with a wrong
    // one: what the engine keeps between transfers (connections, TLS state)
    // must not let the second session skip its own check.
    auto good = run(mainQueueSession(), NSURLRequest(url(KVServerHost::API, "/health")));
    ASSERT_EQ(good.error, nullptr) << good.describe();
    auto config = NSURLSessionConfiguration::defaultSessionConfiguration();
    config->setPinnedCertificates(std::vector<NSData>{readData(KVTestOtherCertificateDER)});
    auto bad = run(mainQueueSession(config), NSURLRequest(url(KVServerHost::API, "/health")));
    EXPECT_EQ(bad.errorCode(), NSURLErrorCancelled);
    // The right pin must work again after the refusal, so a failed check leaves nothing behind
    // either.
    auto again = run(mainQueueSession(), NSURLRequest(url(KVServerHost::API, "/health")));
    EXPECT_EQ(again.error, nullptr);
}

TEST_F(NetTest, PlainHTTPIgnoresPins) {
    auto config = NSURLSessionConfiguration::defaultSessionConfiguration();
    // Over HTTPS an empty pin set refuses the server, as the table above shows, so a 200 here
    // means the pins were not applied.
    config->setPinnedCertificates(std::vector<NSData>{});
    Outcome o = run(mainQueueSession(config), NSURLRequest(url(KVServerHost::API, "/health", false)));
    EXPECT_EQ(o.error, nullptr);
    EXPECT_EQ(o.status(), 200);
}
