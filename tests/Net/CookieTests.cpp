// Cookies: parsing Set-Cookie, matching rules, and the jar in real exchanges.
#include "NetTestSupport.h"

using namespace nettest;

namespace {

std::shared_ptr<NSURL> u(const std::string& s) {
    return NSURL::URLWithString(s);
}

// Keeps the order of the input, so the comparisons below check the order of sending as well as
// which cookies are present.
std::vector<std::string> names(const std::vector<NSHTTPCookie>& cookies) {
    std::vector<std::string> out;
    for (const auto& c : cookies) out.push_back(c.name());
    return out;
}

}  // namespace

// Each line is parsed as if it came from the login URL. Without a usable Path the cookie gets the
// directory of that URL: "/xhr/front/user/login" gives "/xhr/front/user".
TEST(NSHTTPCookieTest, SetCookieAttributesAndRefusals) {
    auto origin = u("https://m.shop.example.com/xhr/front/user/login");
    struct Case {
        std::string line;
        bool accepted;
        // Compared only for accepted lines; refused cases leave them empty.
        std::string domain, path;
        bool secure, httpOnly, session;
    };
    // A domain without a leading dot means the exact host. A Domain attribute is stored in lower
    // case with a leading dot, so "SHOP.example.com" becomes ".shop.example.com". A path that does
    // not start with "/" falls back to the default one.
    std::vector<Case> cases = {
        {"sid=abc", true, "m.shop.example.com", "/xhr/front/user", false, false, true},
        {"sid=abc; Domain=.shop.example.com; Path=/; Secure; HttpOnly", true, ".shop.example.com", "/", true, true,
         true},
        {"sid=abc; domain=SHOP.example.com; path=relative", true, ".shop.example.com", "/xhr/front/user", false, false,
         true},
        {"sid=abc; Expires=Wed, 21 Oct 2037 07:28:00 GMT", true, "m.shop.example.com", "/xhr/front/user", false, false,
         false},
        {"sid=abc; Domain=other.com", false, "", "", false, false, false},
        {"sid=abc; Domain=hop.example.com", false, "", "", false, false, false},  // suffix, not a parent domain
        {"novalue", false, "", "", false, false, false},
        {"=abc", false, "", "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto cookie = NSHTTPCookie::cookieWithSetCookieHeader(c.line, *origin);
        // A mismatch ends the test here, so the check below skips only lines that were meant to be
        // refused.
        ASSERT_EQ(cookie.has_value(), c.accepted);
        if (!cookie) continue;
        EXPECT_EQ(cookie->name(), "sid");
        EXPECT_EQ(cookie->value(), "abc");
        EXPECT_EQ(cookie->domain(), c.domain);
        EXPECT_EQ(cookie->path(), c.path);
        EXPECT_EQ(cookie->isSecure(), c.secure);
        EXPECT_EQ(cookie->isHTTPOnly(), c.httpOnly);
        EXPECT_EQ(cookie->isSessionOnly(), c.session);
    }
    auto dated = NSHTTPCookie::cookieWithSetCookieHeader("a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT", *origin);
    // Seconds since 1970, in GMT: 2139696000 for the start of 21 October 2037 plus 26880 for
    // 07:28.
    EXPECT_EQ(dated->expiresDate(), 2139722880.0);
}

TEST(NSHTTPCookieTest, JoinedSetCookieFieldsAreSplitAgain) {
    // The comma inside the Expires date must not split the field, while the ones before "b=2" and
    // "c=3" must. The lower-case field name has to be found too.
    HTTPHeaderFields fields{
        {"set-cookie", "a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/, b=2, c=3; Domain=example.com"}};
    auto cookies = NSHTTPCookie::cookiesWithResponseHeaderFields(fields, *u("http://www.example.com/"));
    EXPECT_EQ(names(cookies), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(NSHTTPCookie::requestHeaderFieldsWithCookies(cookies).at("Cookie"), "a=1; b=2; c=3");
}

TEST(NSHTTPCookieTest, StorageSendsByDomainPathSecureAndExpiry) {
    // With the clock held still, "brief" expires at exactly 2000000060, however long the test
    // takes.
    KVClock::useManualClock(2000000000.0);
    NSHTTPCookieStorage jar;
    auto from = u("https://shop.example.com/a/b/page");
    for (const char* line : {"host=1; Path=/", "wide=2; Domain=example.com; Path=/", "deep=3; Path=/a/b",
                             "safe=4; Path=/; Secure", "brief=5; Path=/; Max-Age=60", "gone=6; Path=/; Max-Age=0"}) {
        // One call for each cookie makes the order of the list the order of storage. "gone" has
        // already expired on arrival and never shows up below.
        jar.setCookies({*NSHTTPCookie::cookieWithSetCookieHeader(line, *from)}, *from);
    }
    // Longer paths first, then the order of storage.
    EXPECT_EQ(names(jar.cookiesForURL(*u("https://shop.example.com/a/b/c"))),
              (std::vector<std::string>{"deep", "host", "wide", "safe", "brief"}));
    EXPECT_EQ(
        names(jar.cookiesForURL(*u("http://shop.example.com/a/bc"))),
        (std::vector<std::string>{"host", "wide", "brief"}));  // "/a/b" does not cover "/a/bc"; no secure over http
    // Only "wide" named a Domain; the others belong to shop.example.com alone.
    EXPECT_EQ(names(jar.cookiesForURL(*u("https://cdn.example.com/"))), (std::vector<std::string>{"wide"}));
    EXPECT_TRUE(jar.cookiesForURL(*u("https://example.org/")).empty());

    // One second past the 60 of "brief". "deep" and "safe" are missing from the next list for
    // other reasons: the path "/" and plain http.
    KVClock::advance(61);
    EXPECT_EQ(names(jar.cookiesForURL(*u("http://shop.example.com/"))), (std::vector<std::string>{"host", "wide"}));

    // Replacing keeps the place; an expired twin deletes; deleteCookie removes.
    jar.setCookie(*NSHTTPCookie::cookieWithSetCookieHeader("host=new; Path=/", *from));
    // Name, domain and path all match the stored "wide", which is what makes this its twin.
    jar.setCookie(*NSHTTPCookie::cookieWithSetCookieHeader("wide=x; Domain=example.com; Path=/; Max-Age=-1", *from));
    auto cookies = jar.cookiesForURL(*u("http://shop.example.com/"));
    ASSERT_EQ(names(cookies), (std::vector<std::string>{"host"}));
    EXPECT_EQ(cookies[0].value(), "new");
    jar.deleteCookie(cookies[0]);
    // The whole jar, whatever the URL: "deep" and "safe" were there all along, merely unsuited to
    // the http request above.
    EXPECT_EQ(names(jar.cookies()), (std::vector<std::string>{"deep", "safe"}));

    // A cookie for another site is not taken from this one.
    auto foreign = NSHTTPCookie::cookieWithProperties({{NSHTTPCookieName, std::string("x")},
                                                       {NSHTTPCookieValue, std::string("1")},
                                                       {NSHTTPCookieDomain, std::string(".other.com")}});
    // Building the cookie works without an origin, so the unchanged count below shows that the jar
    // refused it.
    ASSERT_TRUE(foreign.has_value());
    jar.setCookies({*foreign}, *from);
    EXPECT_EQ(jar.cookies().size(), 2u);
    // The clock is shared by the whole process, so later tests would otherwise inherit the manual
    // time.
    KVClock::useRealClock();
}

TEST_F(NetTest, CookiesSetByTheServerComeBack) {
    server().route(KVServerHost::API, "POST", "/xhr/front/user/login", [](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::envelope({{"token", "t"}});
        r.headers.emplace_back("Set-Cookie", "sid=s1; Path=/; HttpOnly");
        r.headers.emplace_back("Set-Cookie", "lang=zh; Path=/xhr; Max-Age=3600");
        r.headers.emplace_back("Set-Cookie", "tls=1; Path=/; Secure");
        return r;
    });
    // This route and the next echo the Cookie header, which lets the test read what was really
    // sent.
    server().route(KVServerHost::API, "GET", "/xhr/front/user/info", [](const KVServerRequest& r) {
        return KVServerResponse::envelope({{"cookie", r.header("Cookie")}});
    });
    server().route(KVServerHost::API, "GET", "/other", [](const KVServerRequest& r) {
        return KVServerResponse::envelope({{"cookie", r.header("Cookie")}});
    });

    auto session = mainQueueSession();
    NSMutableURLRequest login(url(KVServerHost::API, "/xhr/front/user/login"));
    login.setHTTPMethod("POST");
    ASSERT_EQ(run(session, login).error, nullptr);
    // The session files its cookies in the shared jar, one for each of the three Set-Cookie
    // fields.
    EXPECT_EQ(NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookies().size(), 3u);

    auto cookieSent = [&](const std::string& path, bool https = true) {
        return run(session, NSURLRequest(url(KVServerHost::API, path, https)))
            .json()["data"]["cookie"]
            .get<std::string>();
    };
    // "lang" goes first for its longer path "/xhr"; the other two share "/" and keep the order of
    // storage.
    EXPECT_EQ(cookieSent("/xhr/front/user/info"), "lang=zh; sid=s1; tls=1");
    EXPECT_EQ(cookieSent("/other"), "sid=s1; tls=1");
    // Plain http withholds the Secure cookie "tls".
    EXPECT_EQ(cookieSent("/xhr/front/user/info", false), "lang=zh; sid=s1");

    // A request or a session that does not handle cookies sends none.
    NSMutableURLRequest bare(url(KVServerHost::API, "/other"));
    // The jar still holds cookies for this URL, so an empty header shows that the flag held them
    // back.
    bare.setHTTPShouldHandleCookies(false);
    EXPECT_EQ(run(session, bare).json()["data"]["cookie"], "");
    auto config = pinnedConfiguration();
    config->setHTTPShouldSetCookies(false);
    EXPECT_EQ(run(mainQueueSession(config), NSURLRequest(url(KVServerHost::API, "/other"))).json()["data"]["cookie"],
              "");

    // An ephemeral session keeps its own jar.
    auto ephemeral = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    // This configuration does not come from pinnedConfiguration(), so the pinned certificates are
    // copied over.
    ephemeral->setPinnedCertificates(pinnedConfiguration()->pinnedCertificates());
    EXPECT_EQ(run(mainQueueSession(ephemeral), NSURLRequest(url(KVServerHost::API, "/other"))).json()["data"]["cookie"],
              "");
}
