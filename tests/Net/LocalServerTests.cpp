// The local server's own rules, which later suites rely on.
#include "NetTestSupport.h"

using namespace nettest;

TEST_F(NetTest, LocalServerRoutesFaultsAndState) {
    auto session = mainQueueSession();
    auto get = [&](KVServerHost host, const std::string& path) { return run(session, NSURLRequest(url(host, path))); };

    // Every host answers its health check; unknown paths are 404 pages.
    for (KVServerHost host : kKVServerHosts) {
        Outcome health = get(host, "/health");
        EXPECT_EQ(health.json()["data"]["host"], KVServerHostName(host));
        EXPECT_NE(server().port(host, true), server().port(host, false));
    }
    Outcome missing = get(KVServerHost::API, "/nothing");
    EXPECT_EQ(missing.status(), 404);
    EXPECT_EQ(missing.response->MIMEType(), "text/html");

    // Routes belong to one host; state persists between calls.
    server().route(KVServerHost::Pay, "POST", "/settle-api-server/anon/pay/requestPay",
                   [this](const KVServerRequest& r) {
                       server().updateState([&](nlohmann::json& all) { all["pays"] = all.value("pays", 0) + 1; });
                       return KVServerResponse::envelope({{"appId", r.params.find("appId")->second}});
                   });
    NSMutableURLRequest pay(url(KVServerHost::Pay, "/settle-api-server/anon/pay/requestPay"));
    pay.setHTTPMethod("POST");
    pay.setValue("application/x-www-form-urlencoded", "Content-Type");
    pay.setHTTPBody(bytes("appId=A1&inJson=%7B%7D"));
    EXPECT_EQ(run(session, pay).json()["data"]["appId"], "A1");
    NSMutableURLRequest wrongHost(pay);
    wrongHost.setURL(url(KVServerHost::API, "/settle-api-server/anon/pay/requestPay"));
    EXPECT_EQ(run(session, wrongHost).status(), 404);
    EXPECT_EQ(server().state("pays"), 1);

    // A fault on the exact route wins over a wildcard one on the host.
    KVServerFault down;
    down.httpStatus = 503;
    server().setFault(KVServerHost::H5, "*", "*", down);
    KVServerFault teapot;
    teapot.envelopeCode = 4820;
    server().setFault(KVServerHost::H5, "GET", "/health", teapot);
    EXPECT_EQ(get(KVServerHost::H5, "/anything").status(), 503);
    EXPECT_EQ(get(KVServerHost::H5, "/health").json()["code"], 4820);
    EXPECT_EQ(get(KVServerHost::CDN, "/health").status(), 200);

    // reset() forgets routes, faults, records and state, and keeps the health checks.
    server().reset();
    EXPECT_TRUE(server().requests().empty());
    EXPECT_TRUE(server().state("pays").is_null());
    EXPECT_EQ(get(KVServerHost::H5, "/health").status(), 200);
    NSMutableURLRequest again(pay);
    EXPECT_EQ(run(session, again).status(), 404);
}

// Paths that carry values: a route ending in "/*" takes the paths under it,
// the longest such prefix first, and never one that has its own route.
TEST_F(NetTest, LocalServerPrefixRoutesTakeThePathsUnderThem) {
    auto session = mainQueueSession();
    auto get = [&](const std::string& path) { return run(session, NSURLRequest(url(KVServerHost::CDN, path))); };
    auto answer = [](std::string name) {
        return [name](const KVServerRequest& r) { return KVServerResponse::envelope({{"by", name}, {"path", r.path}}); };
    };
    server().route(KVServerHost::CDN, "GET", "/list/*", answer("list"));
    server().route(KVServerHost::CDN, "GET", "/list/v3/*", answer("v3"));
    server().route(KVServerHost::CDN, "GET", "/list/v3/fixed", answer("exact"));

    EXPECT_EQ(get("/list/%E4%B8%8A%E6%B5%B7").json()["data"]["path"], "/list/上海");
    EXPECT_EQ(get("/list/a/b").json()["data"]["by"], "list");
    EXPECT_EQ(get("/list/v3/1/2").json()["data"]["by"], "v3");
    EXPECT_EQ(get("/list/v3/fixed").json()["data"]["by"], "exact");
    EXPECT_EQ(get("/list").status(), 404) << "the prefix itself is not under it";
    EXPECT_EQ(get("/lists/x").status(), 404);
    EXPECT_EQ(run(session, NSURLRequest(url(KVServerHost::API, "/list/x"))).status(), 404) << "one host only";
    server().reset();
}
