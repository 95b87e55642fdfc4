#include "Foundation/NSURL.h"
#include "Foundation/NSURLComponents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

struct Expected {
    const char* url;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    std::optional<int> port;
    const char* path;
    const char* encodedPath;
    const char* query;
    const char* fragment;
};

TEST(NSURLTest, ParsesComponents) {
    const std::vector<Expected> table = {
        {"https://user:p%40ss@example.com:8443/a/b%20c/?q=1&r#frag", "https", "user", "p@ss", "example.com", 8443,
         "/a/b c", "/a/b%20c/", "q=1&r", "frag"},
        {"http://[::1]:80/", "http", "", "", "::1", 80, "/", "/", "", ""},
        {"http://[v1.fe80::a+en1]/x", "http", "", "", "v1.fe80::a+en1", std::nullopt, "/x", "/x", "", ""},
        {"mailto:someone@example.com", "mailto", "", "", "", std::nullopt, "someone@example.com",
         "someone@example.com", "", ""},
        {"file:///tmp/x.txt", "file", "", "", "", std::nullopt, "/tmp/x.txt", "/tmp/x.txt", "", ""},
        {"http://example.com", "http", "", "", "example.com", std::nullopt, "", "", "", ""},
        {"http://a:/p", "http", "", "", "a", std::nullopt, "/p", "/p", "", ""},
        {"http://a:0080/p", "http", "", "", "a", 80, "/p", "/p", "", ""},
        {"qvpay://pay/result?code=0&msg=%E6%88%90%E5%8A%9F", "qvpay", "", "", "pay", std::nullopt, "/result",
         "/result", "code=0&msg=%E6%88%90%E5%8A%9F", ""},
        {"relative/path?x", "", "", "", "", std::nullopt, "relative/path", "relative/path", "x", ""},
        {"//cdn.example.com/x.png", "", "", "", "cdn.example.com", std::nullopt, "/x.png", "/x.png", "", ""},
        {"http://h/p?a=/b?c#f/?g", "http", "", "", "h", std::nullopt, "/p", "/p", "a=/b?c", "f/?g"},
        {"http://%E4%B8%AD.cn/", "http", "", "", "中.cn", std::nullopt, "/", "/", "", ""},
        {"HTTP://Example.COM/", "HTTP", "", "", "Example.COM", std::nullopt, "/", "/", "", ""},
    };
    for (const auto& e : table) {
        SCOPED_TRACE(e.url);
        auto url = NSURL::URLWithString(e.url);
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(url->scheme(), e.scheme);
        EXPECT_EQ(url->user(), e.user);
        EXPECT_EQ(url->password(), e.password);
        EXPECT_EQ(url->host(), e.host);
        EXPECT_EQ(url->port(), e.port);
        EXPECT_EQ(url->path(), e.path);
        EXPECT_EQ(url->percentEncodedPath(), e.encodedPath);
        EXPECT_EQ(url->query(), e.query);
        EXPECT_EQ(url->fragment(), e.fragment);
        EXPECT_EQ(url->absoluteString(), e.url);
    }
}

TEST(NSURLTest, EmptyQueryAndFragmentAreKeptApartFromMissingOnes) {
    auto withEmpty = NSURL::URLWithString("http://a/?#");
    ASSERT_TRUE(withEmpty);
    EXPECT_TRUE(withEmpty->hasQuery());
    EXPECT_TRUE(withEmpty->hasFragment());
    EXPECT_EQ(withEmpty->absoluteString(), "http://a/?#");
    auto without = NSURL::URLWithString("http://a/");
    EXPECT_FALSE(without->hasQuery());
    EXPECT_FALSE(without->hasFragment());
}

TEST(NSURLTest, RejectsMalformedStrings) {
    const std::vector<std::string> bad = {
        "",
        "http://exa mple.com",
        "http://example.com/a b",
        " http://a",
        "http://a/\t",
        "http://a/%zz",
        "http://a/%4",
        "http://a/%",
        "http://a/?q=%G0",
        "http://a:80x/",
        "http://a:65536/",
        "http://a:99999999999999999999/",
        "http://a:-1/",
        "http://[::1/",
        "http://[zz]/",
        "http://[::1]x/",
        "1http://a",
        "ht tp://a",
        "http://a/\"q\"",
        "http://a/<x>",
        "http://a/中",
        "http://a/{}",
        "http://a/|",
        "http://a/^",
        "http://a/\\x",
        "http://a/`",
        "http://a#b#c",
        "http://a/[x]",
        "http://us er@a/",
        "http://a b@c/",
        "a:b:c/d",  // fine: scheme "a"; here only to pin the next
        "1a:b",     // a colon in the first segment without a scheme
    };
    for (const auto& s : bad) {
        if (s == "a:b:c/d") {
            EXPECT_NE(NSURL::URLWithString(s), nullptr) << s;
            continue;
        }
        EXPECT_EQ(NSURL::URLWithString(s), nullptr) << s;
    }
}

TEST(NSURLTest, ResolvesReferencesAgainstBase) {
    // RFC 3986 section 5.4 (normal and abnormal examples).
    auto base = NSURL::URLWithString("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    const std::vector<std::pair<std::string, std::string>> table = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
    };
    for (const auto& [ref, expected] : table) {
        auto url = NSURL::URLWithString(ref, base);
        ASSERT_NE(url, nullptr) << ref;
        EXPECT_EQ(url->absoluteString(), expected) << ref;
        EXPECT_EQ(url->relativeString(), ref);
        EXPECT_EQ(url->baseURL(), base);
    }
    auto rel = NSURL::URLWithString("../x%20y?k=v", base);
    EXPECT_EQ(rel->host(), "a");
    EXPECT_EQ(rel->path(), "/b/x y");
    EXPECT_EQ(rel->absoluteURL()->absoluteString(), "http://a/b/x%20y?k=v");
    EXPECT_EQ(rel->absoluteURL()->baseURL(), nullptr);
    EXPECT_EQ(NSURL::URLWithString("a b", base), nullptr);
}

TEST(NSURLTest, PathComponentsAndAppending) {
    auto archive = NSURL::URLWithString("http://a/dir/archive.tar.gz?x=1");
    EXPECT_EQ(archive->lastPathComponent(), "archive.tar.gz");
    EXPECT_EQ(archive->pathExtension(), "gz");
    EXPECT_EQ(NSURL::URLWithString("http://a/")->lastPathComponent(), "/");
    EXPECT_EQ(NSURL::URLWithString("http://a")->lastPathComponent(), "");
    EXPECT_EQ(NSURL::URLWithString("http://a/x/.hidden")->pathExtension(), "");
    EXPECT_EQ(NSURL::URLWithString("http://a/x/name.")->pathExtension(), "");
    EXPECT_EQ(NSURL::URLWithString("http://a/x/y/")->lastPathComponent(), "y");

    EXPECT_EQ(NSURL::URLWithString("http://a/b?x=1#f")->URLByAppendingPathComponent("c d")->absoluteString(),
              "http://a/b/c%20d?x=1#f");
    EXPECT_EQ(NSURL::URLWithString("http://a")->URLByAppendingPathComponent("x")->absoluteString(), "http://a/x");
    EXPECT_EQ(NSURL::URLWithString("http://a/b/")->URLByAppendingPathComponent("c/d")->absoluteString(),
              "http://a/b/c/d");
    EXPECT_EQ(NSURL::URLWithString("http://a/b/")->URLByAppendingPathComponent("/c")->absoluteString(),
              "http://a/b/c");
    EXPECT_EQ(NSURL::URLWithString("http://a/b")->URLByAppendingPathComponent("中?#")->absoluteString(),
              "http://a/b/%E4%B8%AD%3F%23");
}

TEST(NSURLTest, FileURLs) {
    auto url = NSURL::fileURLWithPath("/tmp/a b#c;d.txt");
    EXPECT_EQ(url->absoluteString(), "file:///tmp/a%20b%23c%3Bd.txt");
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->path(), "/tmp/a b#c;d.txt");
    EXPECT_EQ(url->pathExtension(), "txt");
    // It parses back to the same path.
    EXPECT_EQ(NSURL::URLWithString(url->absoluteString())->path(), "/tmp/a b#c;d.txt");

    kvtest::TempDir dir;
    EXPECT_EQ(NSURL::fileURLWithPath(dir.str())->absoluteString().back(), '/');
    EXPECT_EQ(NSURL::fileURLWithPath("/no/such/dir", true)->absoluteString(), "file:///no/such/dir/");
    auto relative = NSURL::fileURLWithPath("rel/x");
    EXPECT_EQ(relative->path(), (std::filesystem::current_path() / "rel/x").string());
    EXPECT_FALSE(NSURL::URLWithString("https://a/")->isFileURL());
}

TEST(NSURLTest, Equality) {
    auto base = NSURL::URLWithString("http://a/b/");
    EXPECT_TRUE(NSURL::URLWithString("http://a/x")->isEqual(*NSURL::URLWithString("http://a/x")));
    EXPECT_FALSE(NSURL::URLWithString("http://a/x")->isEqual(*NSURL::URLWithString("http://a/y")));
    EXPECT_TRUE(NSURL::URLWithString("c", base)->isEqual(*NSURL::URLWithString("c", base)));
    EXPECT_FALSE(NSURL::URLWithString("c", base)->isEqual(*NSURL::URLWithString("http://a/b/c")));
}

TEST(PercentEncodingTest, EncodesWithThePlatformSets) {
    struct Case {
        const NSCharacterSet& set;
        std::string in, out;
    };
    const std::vector<Case> table = {
        {NSCharacterSet::URLQueryAllowedCharacterSet(), "a b&c=d/é?#[]+", "a%20b&c=d/%C3%A9?%23%5B%5D+"},
        {NSCharacterSet::URLFragmentAllowedCharacterSet(), "x#y z", "x%23y%20z"},
        {NSCharacterSet::URLPathAllowedCharacterSet(), "a;b c/d:@?", "a%3Bb%20c/d:@%3F"},
        {NSCharacterSet::URLHostAllowedCharacterSet(), "ex ample:[]/", "ex%20ample:[]%2F"},
        {NSCharacterSet::URLUserAllowedCharacterSet(), "us:er@x!", "us%3Aer%40x!"},
        {NSCharacterSet::URLPasswordAllowedCharacterSet(), "p:w/d", "p%3Aw%2Fd"},
        {NSCharacterSet::alphanumericCharacterSet(), "a-b_c中9", "a%2Db%5Fc%E4%B8%AD9"},
    };
    for (const auto& c : table) EXPECT_EQ(stringByAddingPercentEncodingWithAllowedCharacters(c.in, c.set), c.out) << c.in;

    NSCharacterSet strict = NSCharacterSet::URLQueryAllowedCharacterSet();
    strict.removeCharactersInString("&=+");
    EXPECT_EQ(stringByAddingPercentEncodingWithAllowedCharacters("a=b&c+d", strict), "a%3Db%26c%2Bd");
    EXPECT_TRUE(strict.invertedSet().characterIsMember('&'));
    EXPECT_FALSE(strict.characterIsMember(U'中'));
}

TEST(PercentEncodingTest, RoundTripsAndRejectsMalformedEscapes) {
    const std::vector<std::string> texts = {"", "plain", "a b&c=d", "中文 😀", "100%", "%41 literal", "/?#[]@!$&'()*+,;="};
    for (const NSCharacterSet* set :
         {&NSCharacterSet::URLQueryAllowedCharacterSet(), &NSCharacterSet::URLPathAllowedCharacterSet(),
          &NSCharacterSet::alphanumericCharacterSet(), &NSCharacterSet::URLHostAllowedCharacterSet()}) {
        for (const auto& t : texts)
            EXPECT_EQ(stringByRemovingPercentEncoding(stringByAddingPercentEncodingWithAllowedCharacters(t, *set)), t);
    }
    EXPECT_EQ(stringByRemovingPercentEncoding("%41%42c+d%e4%b8%ad"), "ABc+d中");
    for (const char* bad : {"%", "%4", "%G1", "abc%2", "%%41", "%E4%B8", "%FF", "%C0%80"})
        EXPECT_EQ(stringByRemovingPercentEncoding(bad), std::nullopt) << bad;
}

TEST(NSURLComponentsTest, QueryItemsParseInOrder) {
    auto c = NSURLComponents::componentsWithString("https://h/p?a=1&b=&c&d=x%3Dy=z&e=%E4%B8%AD&f=a+b&a=2");
    ASSERT_TRUE(c);
    const std::vector<NSURLQueryItem> expected = {
        {"a", "1"}, {"b", ""}, {"c", std::nullopt}, {"d", "x=y=z"}, {"e", "中"}, {"f", "a+b"}, {"a", "2"},
    };
    EXPECT_EQ(c->queryItems(), expected);
    EXPECT_EQ(NSURLComponents::componentsWithString("https://h/p")->queryItems(), std::nullopt);
    EXPECT_EQ(NSURLComponents::componentsWithString("https://h/p?")->queryItems(), std::vector<NSURLQueryItem>{});
    EXPECT_EQ(NSURLComponents::componentsWithString("h p"), std::nullopt);
}

TEST(NSURLComponentsTest, BuildsURLsThatReadBack) {
    NSURLComponents c;
    c.setScheme("https");
    c.setHost("api.example.com");
    c.setPort(8443);
    c.setPath("/v1/搜 索");
    const std::vector<NSURLQueryItem> items = {
        {"q", "a&b=c"}, {"s", "1+1 #2"}, {"flag", std::nullopt}, {"名", "值"}, {"k=", "v"}};
    c.setQueryItems(items);
    c.setFragment("top part");
    auto url = c.URL();
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->absoluteString(),
              "https://api.example.com:8443/v1/%E6%90%9C%20%E7%B4%A2"
              "?q=a%26b=c&s=1%2B1%20%232&flag&%E5%90%8D=%E5%80%BC&k%3D=v#top%20part");
    EXPECT_EQ(url->path(), "/v1/搜 索");
    EXPECT_EQ(NSURLComponents::componentsWithURL(*url).queryItems(), items);

    NSURLComponents ipv6;
    ipv6.setScheme("http");
    ipv6.setHost("::1");
    EXPECT_EQ(ipv6.string(), "http://[::1]");
    EXPECT_EQ(ipv6.host(), "::1");

    NSURLComponents noSlash;
    noSlash.setHost("h");
    noSlash.setPath("relative");
    EXPECT_EQ(noSlash.URL(), nullptr);  // a host needs an absolute path

    NSURLComponents colon;
    colon.setPath("a:b");
    EXPECT_EQ(colon.URL(), nullptr);  // would read back as a scheme

    auto edited = NSURLComponents::componentsWithString("http://u:p@h:1/x?y#z");
    edited->setQueryItems(std::nullopt);
    edited->setUser("us er");
    EXPECT_EQ(edited->string(), "http://us%20er:p@h:1/x#z");
    EXPECT_EQ(edited->user(), "us er");
}

}  // namespace
