// The matcher over URL strings: one tree per scheme, registrations as data,
// refusals logged through the widget library's hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LWR3/LWR3PathMatcher.h"
#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"

namespace {

// A routing registration as the router keeps them: a name and its URLs.
class TestRegistration : public NSObject {
public:
    TestRegistration(std::string name, std::vector<std::string> urls) : name(std::move(name)), urls_(std::move(urls)) {}
    const std::vector<std::string>& urls() const { return urls_; }
    const std::string name;

private:
    std::vector<std::string> urls_;
};

std::shared_ptr<TestRegistration> registration(std::string name, std::vector<std::string> urls) {
    return std::make_shared<TestRegistration>(std::move(name), std::move(urls));
}

struct LogRecord {
    int level;
    std::string file;
    std::string prefix;
    std::string message;
};

class LWR3PathMatcherTest : public testing::Test {
protected:
    void SetUp() override {
        LWUIAdditionalLogger::setBlock(
            [this](int level, const char* file, int, const char* prefix, const std::string& message) {
                logs.push_back({level, file, prefix, message});
            });
        previousSink = KVSetLogSink([this](const std::string& message) { consoleLines.push_back(message); });
    }
    void TearDown() override {
        LWUIAdditionalLogger::setBlock(nullptr);
        KVSetLogSink(previousSink);
    }

    // The name of the registration the URL finds ("" for none), and its captures.
    std::string route(const LWR3PathMatcher& matcher, const std::string& url, LWR3CaptureDictionary& params) {
        const id found = matcher.matchURLMatchedParams(url, params);
        return found ? std::static_pointer_cast<TestRegistration>(found)->name : std::string();
    }

    // What the lookup must answer for url: the tree the platform's URL parser
    // points to (the scheme-less one when it finds no scheme).
    static id parsersAnswer(const LWR3PathMatcher& matcher, const std::string& url, LWR3CaptureDictionary& params) {
        const auto parsed = NSURL::URLWithString(url);
        const std::string scheme = parsed ? parsed->scheme() : std::string();
        if (scheme.empty()) return matcher.matchURLWithSchemeMatchedParams(url, LWR3PathMatcherDefaultScheme, params);
        return matcher.matchURLWithSchemeMatchedParams(
            scheme.size() + 2 <= url.size() ? url.substr(scheme.size() + 2) : std::string(), scheme, params);
    }

    std::vector<LogRecord> logs;
    std::vector<std::string> consoleLines;
    KVLogSink previousSink;
};

TEST_F(LWR3PathMatcherTest, URLsFindTheirRegistrationByScheme) {
    LWR3PathMatcher matcher(std::vector<std::shared_ptr<TestRegistration>>{
        registration("about", {"zuderezado://about"}),
        registration("addresseditor", {"zuderezado://addresseditor"}),
        registration("login", {"zuderezado://login"}),
        registration("order", {"zuderezado://orderdetail/{id:\\d+}"}),
        registration("user", {"zuderezado://users/{id}", "zuderezado://users/{id}/posts"}),
        registration("table", {"brisval://<#string#>"}),
        registration("local", {"/local/{name}"}),
        registration("otherAbout", {"korvaneapp://about"}),
    });
    matcher.compile();

    struct Case {
        std::string url;
        std::string name;  // "" = nothing found
        LWR3CaptureDictionary captures;
    };
    const std::vector<Case> cases = {
        {"zuderezado://about", "about", {}},
        {"korvaneapp://about", "otherAbout", {}},
        {"zuderezado://addresseditor", "addresseditor", {}},
        {"zuderezado://about/", "", {}},
        {"zuderezado://abou", "", {}},
        {"zuderezado://aboutx", "", {}},
        {"zuderezado://About", "", {}},
        {"ZUDEREZADO://about", "", {}},      // schemes are compared exactly
        {"zuderezado://about?x=1", "", {}},  // callers pass scheme and host only
        {"zuderezado://a", "", {}},
        {"zuderezado://orderdetail/42", "order", {{"id", "42"}}},
        {"zuderezado://orderdetail/4x", "", {}},
        {"zuderezado://users/7", "user", {{"id", "7"}}},
        {"zuderezado://users/7/posts", "user", {{"id", "7"}}},
        {"zuderezado://users/7/comments", "", {}},
        {"zuderezado://users/%41", "user", {{"id", "%41"}}},  // escapes stay as written
        {"zuderezado://users/%zz", "", {}},                   // not a URL: matched whole in the scheme-less tree
        {"/local/x", "local", {{"name", "x"}}},
        {"brisval://<#string#>", "", {}},  // not a URL either, so never found
        {"zuderezado://users/" + std::string(70000, '1'), "", {}},
        {"zuderezado://", "", {}},
        {"zuderezado:", "", {}},
        {"mailto:someone", "", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        LWR3CaptureDictionary params;
        if (c.name.empty()) params["stale"] = "value";
        EXPECT_EQ(route(matcher, c.url, params), c.name) << c.url.substr(0, 60);
        EXPECT_EQ(params, c.captures) << c.url.substr(0, 60);
    }
    EXPECT_TRUE(logs.empty());

    LWR3CaptureDictionary params;
    const id table = matcher.matchURLWithSchemeMatchedParams("/<#string#>", "brisval", params);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::static_pointer_cast<TestRegistration>(table)->name, "table");
}

// The matcher finds a URL's scheme without building the parsed URL; whatever
// the URL, it must land in the tree the platform's URL parser points to.
TEST_F(LWR3PathMatcherTest, TheSchemeIsTheOneTheURLParserFinds) {
    LWR3PathMatcher matcher(std::vector<std::shared_ptr<TestRegistration>>{
        registration("host", {"zuderezado://{anything}"}),
        registration("deep", {"zuderezado://{a}/{rest:.*}"}),
        registration("local", {"/{first}", "/{first}/{second:.*}"}),
        registration("other", {"k1+v-2.x://{h}"}),
    });
    // Braces are no URL, so these go in by scheme.
    matcher.addLWControllerRouterConfigSchemeUrl(registration("plain", {}), "zuderezado", "{opaque}");
    matcher.addLWControllerRouterConfigSchemeUrl(registration("mail", {}), "mailto", "{who}");
    // Trees under names a URL's scheme cannot be: URLs that start with one go by their parsed scheme.
    matcher.addLWControllerRouterConfigSchemeUrl(registration("unparsable", {}), "my app", "/{what}");
    matcher.addLWControllerRouterConfigSchemeUrl(registration("unparsable", {}), "9lives", "/{what}");
    matcher.compile();
    const std::vector<std::string> urls = {
        "zuderezado://about", "zuderezado://about/", "zuderezado://a/b/c", "zuderezado:about",
        "zuderezado://user@host", "zuderezado://user:pw@host", "zuderezado://us%20er@host",
        "zuderezado://us{er@host", "zuderezado://host:80", "zuderezado://host:65535", "zuderezado://host:65536",
        "zuderezado://host:8a", "zuderezado://host:", "zuderezado://[::1]", "zuderezado://[::1]:8080",
        "zuderezado://[::1]x", "zuderezado://[::1", "zuderezado://[v1.x:y]", "zuderezado://[abc]",
        "zuderezado://[]", "zuderezado://ho%4", "zuderezado://ho%4G", "zuderezado://h%41st", "zuderezado://a?x=1",
        "zuderezado://a?x=1#f", "zuderezado://a#f?x", "zuderezado://a#f#g", "zuderezado://a?x=%zz",
        "zuderezado://a?x={}", "zuderezado://a#<", "zuderezado://a/p:q@r", "zuderezado://a/[x]",
        "zuderezado://a b", "zuderezado://a\tb", "zuderezado://caf\xc3\xa9", "zuderezado://a\x7f",
        "zuderezado://h@st@x", "zuderezado://a/x?y:z/w", "zuderezado://a:1@b@c", "zuderezado://@host",
        "zuderezado://u@h:99999/p", "zuderezado://h:1:2", "zuderezado://h:12/x?y:z", "zuderezado://u:p@h:7?x@y", "mailto:someone", "mailto:some one", "1abc://x",
        "+abc://x", "k1+v-2.x://h", "k1_x://h", "://x", ":x", "/local", "/local/x:y", "/a:b", "/a?b:c",
        "a/b:c", "zuderezado", "zuderezado:", "zuderezado:/", "zuderezado://", "zuderezado:?x",
        "zuderezado:#x", "?zuderezado:x", "#zuderezado:x", "/", "/%41", "/%4", "x", "my app://x", "my app:x", "9lives://x", "9lives:x",
        "mailto", "mailto:", "zuderezado:x", "zuderezado::x"};
    size_t hits = 0;
    for (const std::string& url : urls) {
        LWR3CaptureDictionary expectedParams;
        const id expected = parsersAnswer(matcher, url, expectedParams);
        LWR3CaptureDictionary params;
        const id found = matcher.matchURLMatchedParams(url, params);
        EXPECT_EQ(found, expected) << url;
        EXPECT_EQ(params, expectedParams) << url;
        if (found) ++hits;
    }
    EXPECT_GT(hits, 20u);  // most URLs do reach a registration
}

// URLs are checked a block of bytes at a time (those of up to 64 bytes all at
// once): any byte, at any place of a short or a long URL, must still send it
// where the URL parser does.
TEST_F(LWR3PathMatcherTest, AnyByteAnywhereInAURLGoesWhereTheParserSendsIt) {
    LWR3PathMatcher matcher(std::vector<std::shared_ptr<TestRegistration>>{
        registration("host", {"zuderezado://{anything}"}),
        registration("deep", {"zuderezado://{a}/{rest:.*}"}),
        registration("local", {"/{first}", "/{first}/{second:.*}"}),
    });
    matcher.addLWControllerRouterConfigSchemeUrl(registration("plain", {}), "zuderezado", "{opaque}");
    matcher.compile();
    const std::string bases[] = {
        "zuderezado://us:pw@host:8080/abcdefghijklmnopqrstuvwxyz/0123456789-._~!$&'()*+,;=",
        "zuderezado://us:pw@host:8080/ab/09-._~!$&'()*+,;=",  // 49 bytes
        "zuderezado://h:1/abcdefghijklmnopqrstuvwxyz/0123456789-.ABCDEFGH",  // 64 bytes
        "z9+-.://u@h/a",
    };
    size_t failures = 0;
    for (const std::string& base : bases)
    for (int byte = 0; byte < 256 && failures < 5; ++byte) {
        for (size_t at = 0; at < base.size() && failures < 5; ++at) {
            std::string url = base;
            url[at] = static_cast<char>(byte);
            LWR3CaptureDictionary expectedParams, params;
            const id expected = parsersAnswer(matcher, url, expectedParams);
            const id found = matcher.matchURLMatchedParams(url, params);
            if (found != expected || params != expectedParams) {
                ++failures;
                ADD_FAILURE() << "byte " << byte << " at " << at << ": " << url;
            }
        }
    }
}

// A later registration can split the edge an earlier one ends under, and an
// app may register more schemes than the matcher scans: every URL must still
// answer its own registration.
TEST_F(LWR3PathMatcherTest, RegistrationsSplitByLaterOnesAndManySchemesKeepTheirAnswers) {
    std::vector<std::shared_ptr<TestRegistration>> registrations = {
        registration("about", {"zuderezado://about"}),
        registration("ab", {"zuderezado://ab"}),
        registration("abcItem", {"zuderezado://abc/{id}"}),
        registration("a", {"zuderezado://a"}),
        registration("aboutUs", {"zuderezado://about/us", "zuderezado://about/{who}/x"}),
    };
    for (int k = 0; k < 12; ++k) {
        const std::string scheme = "scheme" + std::to_string(k);
        registrations.push_back(registration(scheme, {scheme + "://about", scheme + "://item/{id:\\d+}"}));
    }
    LWR3PathMatcher matcher(registrations);
    matcher.compile();

    struct Case {
        std::string url;
        std::string name;  // "" = nothing found
        LWR3CaptureDictionary captures;
    } cases[] = {
        {"zuderezado://about", "about", {}},
        {"zuderezado://ab", "ab", {}},
        {"zuderezado://abc/9", "abcItem", {{"id", "9"}}},
        {"zuderezado://a", "a", {}},
        {"zuderezado://about/us", "aboutUs", {}},
        {"zuderezado://about/me/x", "aboutUs", {{"who", "me"}}},
        {"zuderezado://abo", "", {}},
        {"scheme0://about", "scheme0", {}},
        {"scheme11://item/42", "scheme11", {{"id", "42"}}},
        {"scheme7://item/x", "", {}},
        {"scheme12://about", "", {}},
    };
    for (const Case& c : cases) {
        LWR3CaptureDictionary params;
        EXPECT_EQ(route(matcher, c.url, params), c.name) << c.url;
        EXPECT_EQ(params, c.captures) << c.url;
        LWR3Captures views;
        const id& found = matcher.matchURLMatchedParams(std::string_view(c.url), views);
        EXPECT_EQ(found ? std::static_pointer_cast<TestRegistration>(found)->name : std::string(), c.name) << c.url;
        EXPECT_EQ(views.dictionary(), c.captures) << c.url;
    }
}

// URLs of routes without placeholders are answered from a table noted at
// compile time; the answer must be the full lookup's, also where a placeholder
// inserted earlier takes the literal route's URL, and must leave params as the
// full lookup leaves them.
TEST_F(LWR3PathMatcherTest, RoutesWithoutPlaceholdersAnswerAsTheFullLookupDoes) {
    LWR3PathMatcher matcher(std::vector<std::shared_ptr<TestRegistration>>{
        registration("any", {"zuderezado://x/{id}"}),
        registration("new", {"zuderezado://x/new"}),
        registration("about", {"zuderezado://about", "/about", "brisval://about"}),
        registration("deep", {"zuderezado://a/b/c/d"}),
    });
    matcher.addLWControllerRouterConfigSchemeUrl(registration("odd", {}), "zuderezado", "/{o}dd");
    matcher.compile();
    const std::vector<std::string> urls = {
        "zuderezado://x/new", "zuderezado://x/7",    "zuderezado://about",   "zuderezado://About",
        "/about",             "brisval://about",      "brisval:/about",       "zuderezado:/about",
        "zuderezado://a/b/c/d", "zuderezado://a/b/c", "zuderezado://about/", "zuderezado://about#x",
        "zuderezado://{o}dd", "zuderezado://odd",     "about"};
    for (const std::string& url : urls) {
        const auto parsed = NSURL::URLWithString(url);
        const std::string scheme = parsed ? parsed->scheme() : std::string();
        LWR3CaptureDictionary expectedParams{{"before", "kept"}};
        const id expected =
            scheme.empty()
                ? matcher.matchURLWithSchemeMatchedParams(url, LWR3PathMatcherDefaultScheme, expectedParams)
                : matcher.matchURLWithSchemeMatchedParams(url.substr(scheme.size() + 2), scheme, expectedParams);
        LWR3CaptureDictionary params{{"before", "kept"}};
        EXPECT_EQ(matcher.matchURLMatchedParams(url, params), expected) << url;
        EXPECT_EQ(params, expectedParams) << url;
    }

    LWR3CaptureDictionary params;
    EXPECT_EQ(route(matcher, "zuderezado://x/new", params), "any");
    EXPECT_EQ(params, (LWR3CaptureDictionary{{"id", "new"}}));
    params.clear();
    EXPECT_EQ(route(matcher, "zuderezado://about", params), "about");
    EXPECT_EQ(route(matcher, "/about", params), "about");
    EXPECT_EQ(route(matcher, "brisval://about", params), "about");
    EXPECT_EQ(route(matcher, "zuderezado://a/b/c/d", params), "deep");
    EXPECT_TRUE(params.empty());

    // Insertions after compile: the answers stay those of the trees.
    matcher.addLWControllerRouterConfigSchemeUrl(registration("late", {}), "late", "/late");
    EXPECT_EQ(route(matcher, "late://late", params), "late");
    EXPECT_EQ(route(matcher, "zuderezado://about", params), "about");
}

TEST_F(LWR3PathMatcherTest, RefusedURLsAreLoggedAndTheFirstRegistrationStays) {
    LWR3PathMatcher matcher;
    matcher.addLWControllerRouterConfig(registration("login", {"zuderezado://login"}));
    matcher.addLWControllerRouterConfig(registration("again", {"zuderezado://login", "zuderezado://again"}));
    matcher.addLWControllerRouterConfig(registration("broken", {"zuderezado://a/{x", "zuderezado://b"}));
    // Without scheme, "/" or "://" the rest of the registration's URLs are skipped.
    matcher.addLWControllerRouterConfig(registration("plain", {"aboutpage", "zuderezado://never"}));
    matcher.compile();

    ASSERT_EQ(logs.size(), 3u);
    const char* expected[] = {"LWR3PathMatcher add url failed:/login", "LWR3PathMatcher add url failed:/a/{x",
                              "LWR3PathMatcher add url failed:aboutpage"};
    for (size_t i = 0; i < logs.size(); ++i) {
        EXPECT_EQ(logs[i].message, expected[i]);
        EXPECT_EQ(logs[i].level, 5);
        EXPECT_EQ(logs[i].prefix, "LWUI");
        EXPECT_TRUE(logs[i].file.ends_with("LWControllerRouter/LWR3PathMatcher")) << logs[i].file;
    }

    LWR3CaptureDictionary params;
    EXPECT_EQ(route(matcher, "zuderezado://login", params), "login");
    EXPECT_EQ(route(matcher, "zuderezado://again", params), "again");
    EXPECT_EQ(route(matcher, "zuderezado://b", params), "broken");
    EXPECT_EQ(route(matcher, "zuderezado://never", params), "");
}

TEST_F(LWR3PathMatcherTest, ATreeThatFailsToCompileLeavesTheOtherSchemesWorking) {
    LWR3PathMatcher matcher;
    matcher.addLWControllerRouterConfig(registration("bad", {"bad://x/{id:[0-9}"}));
    matcher.addLWControllerRouterConfig(registration("good", {"good://x/{id}"}));
    testing::internal::CaptureStdout();
    matcher.compile();
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(printed.starts_with("error: missing terminating ] for character class")) << printed;
    EXPECT_TRUE(printed.ends_with("\n"));
    ASSERT_EQ(consoleLines.size(), 1u);
    EXPECT_TRUE(consoleLines[0].starts_with("NSRegularExpression compile failed:missing terminating ]"))
        << consoleLines[0];

    LWR3CaptureDictionary params;
    EXPECT_EQ(route(matcher, "good://x/5", params), "good");
    EXPECT_EQ(params, (LWR3CaptureDictionary{{"id", "5"}}));
    EXPECT_EQ(route(matcher, "bad://x/5", params), "");
}

TEST_F(LWR3PathMatcherTest, TheMatcherKeepsItsRegistrationsAliveAndStartsOverOnDoInit) {
    LWR3PathMatcher matcher;
    auto about = registration("about", {"zuderezado://about"});
    const NSObject* address = about.get();
    matcher.addLWControllerRouterConfig(about);
    about.reset();
    matcher.compile();

    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    matcher.dump(out);
    std::fclose(out);
    const std::string dump(buffer, size);
    std::free(buffer);
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%p", static_cast<const void*>(address));
    EXPECT_EQ(dump, std::string("(o) endpoint:0\n  |-\"/about\"\n  (o) endpoint:1 data:") + pointer + "\n\n");

    LWR3CaptureDictionary params;
    const id found = matcher.matchURLMatchedParams("zuderezado://about", params);
    ASSERT_EQ(found.get(), address);
    EXPECT_EQ(std::static_pointer_cast<TestRegistration>(found)->name, "about");

    matcher.doInit();
    EXPECT_TRUE(matcher.matcherInfos().empty());
    EXPECT_EQ(matcher.matchURLMatchedParams("zuderezado://about", params), nullptr);
}

}  // namespace
// The authority of a URL whose "/" after the host comes within the first
// bytes after the scheme is settled with the check of those bytes: a byte
// there that makes a user part, a port or no URL at all must still send the
// URL where the parser does.
TEST_F(LWR3PathMatcherTest, AHostEndingEarlyIsCheckedAsTheParserChecksIt) {
    LWR3PathMatcher matcher(std::vector<std::shared_ptr<TestRegistration>>{
        registration("deep", {"zuderezado://{host}/{rest:.*}"}),
        registration("local", {"/{first}/{second:.*}"}),
    });
    matcher.compile();
    // The "/" after the host on the sixteenth byte after the ":", on the
    // seventeenth, well within them, and an empty host.
    const std::string bases[] = {
        "zuderezado://h23456789abcd/x/yz0123456789",
        "zuderezado://h23456789abcde/x/yz0123456789",
        "zuderezado://host/abcdefghijklmnopqrstuvwxyz/0123",
        "zuderezado:///abcdefghijklmnopq",
    };
    size_t failures = 0, hits = 0;
    for (const std::string& base : bases)
        for (int byte = 0; byte < 256 && failures < 5; ++byte)
            for (size_t at = 11; at < 30 && failures < 5; ++at) {
                std::string url = base;
                url[at] = static_cast<char>(byte);
                LWR3CaptureDictionary expectedParams, params;
                const id expected = parsersAnswer(matcher, url, expectedParams);
                const id found = matcher.matchURLMatchedParams(url, params);
                hits += found != nullptr;
                if (found != expected || params != expectedParams) {
                    ++failures;
                    ADD_FAILURE() << "byte " << byte << " at " << at << ": " << url;
                }
            }
    EXPECT_GT(hits, 1000u);
}
