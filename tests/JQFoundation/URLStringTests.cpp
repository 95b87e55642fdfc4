/*
 * Checks the string helpers that build thumbnail URLs, take URLs apart and extend their queries,
 * along with the predicates that classify web resources by URL. The thumbnail results depend on
 * two pieces of process-wide state: the list of image hosts, which decides whether a URL is
 * rewritten, and the current device profile, whose scale turns points into pixels. Tests that
 * change either one put something back afterwards. A host list set in code hides the configuration
 * file until the configuration is asked for again, so the settings test has to do that before it
 * reads any bundle.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/NSBundle.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQFoundation/NSURL+JQWebCache.h"
#include "UIKit/UIDevice.h"
#include "support/TestSupport.h"

using nlohmann::json;

namespace {

// The host is one of those the fixture registers, which is what makes this URL eligible for
// rewriting.
constexpr const char* kImage = "https://img.cdn.test/a/b.jpg";

// Hosts and device profile are shared by the whole process, so the fixture sets both before each
// test and clears them after it. Expected sizes in the tests are points times the scale of 3
// unless a test changes the profile itself.
class ThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override {
        JQURLSettings::setImageCDNHosts({"img.cdn.test", "img2.cdn.test"});
        KVDeviceProfile::setCurrent("iPhoneX");  // scale 3
    }
    void TearDown() override {
        // This leaves an empty list that was set in code, not the configured one. A test that
        // wants the configured hosts must call useConfiguration() first.
        JQURLSettings::setImageCDNHosts({});
        KVDeviceProfile::resetCurrent();
    }
};

TEST_F(ThumbnailTest, QueriesOfEveryVariant) {
    const std::string u = kImage;
    const std::string q = u + "?v=2";  // its own query is dropped
    // Sizes are multiplied by the scale, so 100 points become 300. A single dimension is written
    // with "x" and a 0 for the free side, as in 300x0 or 0x60, and a full size with "y", as in
    // 30y60. The parameters keep the order quality, axis, enlarge, type, and quality is 75 when
    // the caller gives none. Variants that only change the format leave the size part empty, hence
    // the double "&". The expected strings are compared whole, so a change of order fails too.
    const std::pair<std::string, std::string> cases[] = {
        {thumbnailUrlWithWidth(q, 100), u + "?imageView&thumbnail=300x0&quality=75&type=webp"},
        {thumbnailUrlWithWidthWithQuality(u, 10, 50), u + "?imageView&thumbnail=30x0&quality=50&type=webp"},
        {thumbnailNowebpUrlWithWidth(u, 10, 50), u + "?imageView&thumbnail=30x0&quality=50"},
        {thumbnailUrlWithHeight(u, 20), u + "?imageView&thumbnail=0x60&quality=75&type=webp"},
        {thumbnailUrlWithHeightWithQuality(u, 20, 90), u + "?imageView&thumbnail=0x60&quality=90&type=webp"},
        {thumbnailUrlWithSize(u, 10, 20), u + "?imageView&thumbnail=30y60&quality=75&type=webp"},
        {thumbnailUrlWithSizeWithQuality(u, 10, 20, 80), u + "?imageView&thumbnail=30y60&quality=80&type=webp"},
        {thumbnailNowebpUrlWithSize(u, 10, 20, 80), u + "?imageView&thumbnail=30y60&quality=80"},
        {thumbnailUrlWithSizeAllowEnlarge(u, 10, 20, true),
         u + "?imageView&thumbnail=30y60&quality=75&enlarge=1&type=webp"},
        {thumbnailUrlWithSizeAxisXAxisYWithQualityAllowEnlarge(u, 10, 20, 3, 4, 60, true),
         u + "?imageView&thumbnail=30y60&quality=60&axis=3_4&enlarge=1&type=webp"},
        {thumbnailUrlWithSizeAxisXAxisYWithQuality(u, 10, 20, 3, 4, 60),
         u + "?imageView&thumbnail=30y60&quality=60&axis=3_4&enlarge=0&type=webp"},
        {thumbnailUrlWithWebP(q), u + "?imageView&&type=webp"},
        {thumbnailUrlWithPng(u), u + "?imageView&&type=png"},
        {getThumbnailUrlStr(u), u + "?imageView&thumbnail=303y303&quality=75&type=webp"},
        {thumbnailPngUrlWithWidth(u, 10), u + "?imageView&thumbnail=30x0&quality=75&type=png"},
        {thumbnailPngUrlWithSize(u, 10, 20), u + "?imageView&thumbnail=30y60&quality=75&type=png"},
        {thumbnailUrlWithHomepageSize(u, 10, 20), u + "?imageView&thumbnail=30y60&quality=75&type=webp"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST_F(ThumbnailTest, ProcessedOrForeignURLsComeBackUnchanged) {
    const std::string processed = std::string(kImage) + "?imageView&thumbnail=300x0&quality=75&type=webp";
    const std::string foreign = "https://other.test/a.jpg?v=1";
    const std::string upperHost = "https://IMG.cdn.test/a.jpg";
    // Each URL fails for a different reason: it already carries an imageView query, its host is
    // not registered, its host differs in letter case, or it is no URL at all. The processed one
    // matters because callers may pass a thumbnail through a helper twice.
    for (const std::string& url : {processed, foreign, upperHost, std::string("not a url")}) {
        EXPECT_FALSE(isClippableImageUrl(url)) << url;
        EXPECT_EQ(thumbnailUrlWithWidth(url, 100), url);
        EXPECT_EQ(thumbnailUrlWithSizeAllowEnlarge(url, 1, 2, true), url);
        EXPECT_EQ(thumbnailUrlWithPng(url), url);
    }
}

TEST_F(ThumbnailTest, PadColourIsBase64OfTheHashedColour) {
    const std::string u = kImage;
    const std::string withHash = thumbnailUrlWithWidthWithHexColor(u, 10, "#ff0000");
    // The text that gets encoded includes the hash sign: "#ff0000" becomes I2ZmMDAwMA==. The next
    // line shows that a missing hash is added before encoding, so both spellings give one URL.
    EXPECT_EQ(withHash, u + "?imageView&thumbnail=30x0&quality=75&pad=0_0_I2ZmMDAwMA==&type=webp");
    EXPECT_EQ(thumbnailUrlWithWidthWithHexColor(u, 10, "ff0000"), withHash);
    const std::string defaultPad = u + "?imageView&thumbnail=30x0&quality=75&pad=0_0_I2Y0ZjRmNA==&type=webp";
    EXPECT_EQ(thumbnailUrlWithWidthWithHexColor(u, 10, "f4f4f4"), defaultPad);
    EXPECT_EQ(thumbnailUrlWithWidthWithHexColor(u, 10, "#f4f4f4"), defaultPad);
    // A three-digit colour is not expanded. Like a missing one, it falls back to the default,
    // #f4f4f4.
    EXPECT_EQ(thumbnailUrlWithWidthWithHexColor(u, 10, "fff"), defaultPad);
    EXPECT_EQ(thumbnailUrlWithWidthWithHexColor(u, 10, std::nullopt), defaultPad);
}

TEST_F(ThumbnailTest, PixelsRoundHalfToEven) {
    KVDeviceProfile one = KVDeviceProfile::current();
    // At scale 1 the pixel value is the point value, so the halves reach the rounding step
    // unchanged.
    one.scale = 1;
    KVDeviceProfile::setCurrent(one);
    EXPECT_EQ(thumbnailUrlWithWidth(kImage, 33.5), std::string(kImage) + "?imageView&thumbnail=34x0&quality=75&type=webp");
    // 32.5 tells the rounding modes apart: half to even gives 32, while rounding half up would
    // give 33. The 33.5 above becomes 34 either way.
    EXPECT_EQ(thumbnailUrlWithWidth(kImage, 32.5), std::string(kImage) + "?imageView&thumbnail=32x0&quality=75&type=webp");
    KVDeviceProfile::setCurrent("iPhone8");  // scale 2
    EXPECT_EQ(thumbnailUrlWithWidth(kImage, 100), std::string(kImage) + "?imageView&thumbnail=200x0&quality=75&type=webp");
}

TEST(URLStringTest, QueryDictionary) {
    // The empty piece between the two "&" and the "c" without an equals sign are both skipped.
    EXPECT_EQ(queryDictionary("https://h.test/p?a=1&&b=2&c"), (json{{"a", "1"}, {"b", "2"}}));
    // Names and values are percent-decoded, and a repeated name keeps its last value, so x is "c".
    // "bad=1=2" has two equals signs and is dropped, whereas a lone "=" counts as an empty name
    // with an empty value.
    EXPECT_EQ(queryDictionary("app://route?name=%E4%BD%A0&x=a+b&x=c&bad=1=2&="),
              (json{{"name", "你"}, {"x", "c"}, {"", ""}}));
    EXPECT_EQ(queryDictionary("https://h.test/p"), json::object());
    EXPECT_EQ(queryDictionary("not a url?a=1"), json::object());
    // A bad byte sequence costs only its own pair, while a malformed escape, as in the next line,
    // makes the whole string unusable and gives an empty object.
    EXPECT_EQ(queryDictionary("https://h.test/p?k=%C3&ok=1"), (json{{"ok", "1"}}));  // not UTF-8
    EXPECT_EQ(queryDictionary("https://h.test/p?k=%zz&ok=1"), json::object());        // not a URL
}

TEST(URLStringTest, EncodeAndDecode) {
    // Spaces turn into "+" as in form encoding, and é becomes two escapes because its UTF-8 bytes
    // are encoded one by one.
    EXPECT_EQ(urlEncode("a b&c=d/é"), "a+b%26c%3Dd%2F%C3%A9");
    EXPECT_EQ(urlEncode(""), "");
    EXPECT_EQ(urlEncode("-._~"), "-._~");
    // The explicit length carries the zero byte into the string; encoding stops there, so "cd" is
    // lost.
    EXPECT_EQ(urlEncode(std::string("ab\0cd", 5)), "ab");

    // The plus sign must be turned into a space before the escapes are decoded. In the other order
    // the %2B would become "+" and then a space.
    EXPECT_EQ(urlDecode("a+b%20c%2B"), "a b c+");
    // An escape cut short yields no value instead of a partly decoded string.
    EXPECT_EQ(urlDecode("100%"), std::nullopt);
    EXPECT_EQ(urlDecode(urlEncode("价格 = 10%")), "价格 = 10%");
}

TEST(URLStringTest, TakingURLsApart) {
    // The cut is at the first question mark, so a second one inside the query makes no difference.
    EXPECT_EQ(basicUrl("https://h.test/p?a=1?b"), "https://h.test/p");
    EXPECT_EQ(basicUrl("https://h.test/p"), "https://h.test/p");
    EXPECT_EQ(basicUrl("?x"), "");

    // Only scheme and host remain; the port goes along with path, query and fragment.
    EXPECT_EQ(hostUrlString("https://h.test:8080/p?q=1#f"), "https://h.test");
    EXPECT_EQ(hostUrlString("/relative/path"), std::nullopt);
    // A mailto URL has a scheme but no host, and that is enough to get no result.
    EXPECT_EQ(hostUrlString("mailto:a@b.test"), std::nullopt);

    EXPECT_EQ(scheme("qvmall://home"), "qvmall");
    EXPECT_EQ(scheme("relative/x"), std::nullopt);
    EXPECT_EQ(scheme("not a url"), std::nullopt);

    // The extension is compared without regard to case, and only the last one counts, so
    // "b.gif.png" is not a GIF.
    EXPECT_TRUE(isGifImageUrl("https://h.test/a/B.GIF"));
    EXPECT_FALSE(isGifImageUrl("https://h.test/a/b.gif.png"));
}

TEST(URLStringTest, AddQueryString) {
    // The separator depends on what is there: "?" when there is no query, nothing after a trailing
    // "?" or "&", otherwise "&". The addition goes before a fragment. A question mark that occurs
    // only inside the fragment leaves the string unchanged. With a raw space in the string the
    // trailing "&" is not taken into account, which gives "&&".
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"https://h.test/p", "a=1"}, "https://h.test/p?a=1"},
        {{"https://h.test/p?", "a=1"}, "https://h.test/p?a=1"},
        {{"https://h.test/p?x=1&", "a=1"}, "https://h.test/p?x=1&a=1"},
        {{"https://h.test/p?x=1", "a=1"}, "https://h.test/p?x=1&a=1"},
        {{"https://h.test/p?x=1#top", "a=1"}, "https://h.test/p?x=1&a=1#top"},
        {{"https://h.test/p#top", "a=1"}, "https://h.test/p?a=1#top"},
        {{"https://h.test/p#top?x", "a=1"}, "https://h.test/p#top?x"},
        {{"https://h.test/p?x y&", "a=1"}, "https://h.test/p?x y&&a=1"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(stringByAddQueryString(in.first, in.second), want) << in.first;
}

TEST(URLStringTest, AppendQueryParameters) {
    // Unlike stringByAddQueryString, this one puts an "&" after an empty query as well.
    EXPECT_EQ(appendQueryParameters("https://h.test/p?", {{"a", "1"}}), "https://h.test/p?&a=1");
    EXPECT_EQ(appendQueryParameters("https://h.test/p", {{"a", "1"}, {"b", 2}}), "https://h.test/p?a=1&b=2");
    // The existing %26 stays escaped, so it cannot turn into a separator, and the new value's
    // space is written as %20, not as the "+" of urlEncode. The fragment stays at the end.
    EXPECT_EQ(appendQueryParameters("https://h.test/p?x=%26y#f", {{"n", "a b"}}), "https://h.test/p?x=%26y&n=a%20b#f");
    // A boolean is written as a number, so true becomes 1.
    EXPECT_EQ(appendQueryParameters("https://h.test/p", {{"flag", true}}), "https://h.test/p?flag=1");
    EXPECT_EQ(appendQueryParameters("https://h.test/p", json::object()), "https://h.test/p");
    EXPECT_EQ(appendQueryParameters("", {{"a", "1"}}), "");
    EXPECT_EQ(appendQueryParameters("not a url", {{"a", "1"}}), "not a url");
}

TEST(URLStringTest, AppStoreLinks) {
    EXPECT_TRUE(isAppStoreUrl("https://itunes.apple.com/cn/app/id123"));
    EXPECT_FALSE(isAppStoreUrl("https://itunesXapple.com/cn/app/id123"));  // dots are literal
    // The host alone does not match; something has to follow it.
    EXPECT_FALSE(isAppStoreUrl("https://itunes.apple.com"));
    JQURLSettings::setAppStoreHost("store.example.test");
    EXPECT_TRUE(isAppStoreUrl("https://store.example.test/app"));
    // The host is process-wide, so the usual one is put back for the tests that follow.
    JQURLSettings::setAppStoreHost("itunes.apple.com");
}

// The hosts come from the main bundle's settings file, the one the build
// ships naming the local image server; a bundle without it has none; a value
// set in code wins until the configuration is asked for again.
TEST(URLSettingsTest, TheImageHostsAreTheMainBundlesConfiguration) {
    // Scale 3 is what the 300x0 below relies on. This test does not use the fixture, so it sets
    // and resets the profile itself.
    KVDeviceProfile::setCurrent("iPhoneX");
    // The main bundle path is shared by the process and is put back at the end.
    const std::string before = NSBundle::mainBundle()->bundlePath();
    const std::string shipped = std::string(KV_TEST_BUILD_DIR) + "/bin/korvane-mall.bundle";
    kvtest::TempDir other("kv-url-settings");
    // The host list holds a number and an empty string on purpose: both are expected to be left
    // out, with the valid entry kept.
    kvtest::writeFile(other.path() / "JQURLSettings.json",
                      R"({"imageCDNHosts": ["img.cdn.test", 7, ""], "appStoreHost": "store.example.test"})");
    kvtest::TempDir none("kv-url-settings-none");
    kvtest::TempDir broken("kv-url-settings-broken");
    // The JSON breaks off inside the array, so it cannot be parsed.
    kvtest::writeFile(broken.path() / "JQURLSettings.json", "{\"imageCDNHosts\": [");
    // Earlier tests may have left hosts or an App Store host set in code, and those would hide the
    // files read below.
    JQURLSettings::useConfiguration();

    NSBundle::setMainBundlePath(shipped);
    EXPECT_EQ(JQURLSettings::imageCDNHosts(), std::vector<std::string>{"127.0.0.1"});
    // The list names the host without a port, and a URL with port 18445 still matches.
    EXPECT_EQ(thumbnailUrlWithWidth("http://127.0.0.1:18445/img/a.jpg", 100),
              "http://127.0.0.1:18445/img/a.jpg?imageView&thumbnail=300x0&quality=75&type=webp");
    EXPECT_TRUE(isAppStoreUrl("https://itunes.apple.com/cn/app/id1"));

    // Changing the main bundle is enough: the new file takes effect without another
    // useConfiguration() call.
    NSBundle::setMainBundlePath(other.path().string());
    EXPECT_EQ(JQURLSettings::imageCDNHosts(), std::vector<std::string>{"img.cdn.test"});
    EXPECT_TRUE(isAppStoreUrl("https://store.example.test/app"));
    // The address that was rewritten a moment ago is now foreign, which shows that the lists
    // replace each other and are not merged.
    EXPECT_EQ(thumbnailUrlWithWidth("http://127.0.0.1:18445/img/a.jpg", 100), "http://127.0.0.1:18445/img/a.jpg");

    // A missing file and an unreadable one behave alike: no image hosts, and the App Store host
    // falls back to itunes.apple.com.
    for (const auto& bare : {none.path().string(), broken.path().string()}) {
        NSBundle::setMainBundlePath(bare);
        EXPECT_TRUE(JQURLSettings::imageCDNHosts().empty()) << bare;
        EXPECT_TRUE(isAppStoreUrl("https://itunes.apple.com/cn/app/id1")) << bare;
    }

    JQURLSettings::setImageCDNHosts({"set.in.code"});
    // Switching the bundle after setting a value in code checks that the value survives the
    // switch.
    NSBundle::setMainBundlePath(shipped);
    EXPECT_EQ(JQURLSettings::imageCDNHosts(), std::vector<std::string>{"set.in.code"});
    JQURLSettings::useConfiguration();
    EXPECT_EQ(JQURLSettings::imageCDNHosts(), std::vector<std::string>{"127.0.0.1"});

    NSBundle::setMainBundlePath(before);
    KVDeviceProfile::resetCurrent();
}

TEST(WebCacheTest, ExtensionTests) {
    struct Row {
        const char* url;
        bool font, js, css, webp, jpg, png;
    };
    // Fonts, scripts and style sheets are recognised by the end of the URL, so "a.js?v=2" is not a
    // script. JPEG and PNG are still recognised with a query behind them. A JPEG URL asking for
    // type=webp counts as both JPEG and WebP, so the image kinds do not exclude each other. Letter
    // case is ignored, as with .TTF and .JPEG.
    const Row rows[] = {
        {"https://h.test/f/a.TTF", true, false, false, false, false, false},
        {"https://h.test/f/a.otf", true, false, false, false, false, false},
        {"https://h.test/s/a.js", false, true, false, false, false, false},
        {"https://h.test/s/a.js?v=2", false, false, false, false, false, false},
        {"https://h.test/s/a.css", false, false, true, false, false, false},
        {"https://h.test/i/a.webp", false, false, false, true, false, false},
        {"https://h.test/i/a.jpg?imageView&thumbnail=300x0&quality=75&type=webp", false, false, false, true, true,
         false},
        {"https://h.test/i/a.JPEG?v=1", false, false, false, false, true, false},
        {"https://h.test/i/a.png?x=1", false, false, false, false, false, true},
    };
    for (const auto& row : rows) {
        // The trace adds the URL to each failure message, since the checks below are the same for
        // all rows.
        SCOPED_TRACE(row.url);
        auto url = NSURL::URLWithString(row.url);
        ASSERT_TRUE(url);
        EXPECT_EQ(jqwebCache_isResourceFont(*url), row.font);
        EXPECT_EQ(jqwebCache_isResourceJS(*url), row.js);
        EXPECT_EQ(jqwebCache_isResourceCSS(*url), row.css);
        EXPECT_EQ(jqwebCache_isImageWebp(*url), row.webp);
        EXPECT_EQ(jqwebCache_isImageJpg(*url), row.jpg);
        EXPECT_EQ(jqwebCache_isImagePng(*url), row.png);
        // The two combined predicates are derived from the row's columns, so a new row needs no
        // separate expectation for them.
        EXPECT_EQ(jqwebCache_isImage(*url), row.webp || row.jpg || row.png);
        EXPECT_EQ(jqwebCache_isJSOrCSS(*url), row.js || row.css);
    }
}

TEST(WebCacheTest, HookedRequestId) {
    auto url = NSURL::URLWithString("https://h.test/p?a=1&rid=%E4%B8%80&rid=2&flag");
    ASSERT_TRUE(url);
    // The first of two equal names wins here, the opposite of queryDictionary, and its value is
    // decoded: %E4%B8%80 is 一.
    EXPECT_EQ(jqwebCache_isHookedRequestId(*url, "rid"), "一");
    // A name without an equals sign gives the same result as an absent one.
    EXPECT_EQ(jqwebCache_isHookedRequestId(*url, "flag"), std::nullopt);
    EXPECT_EQ(jqwebCache_isHookedRequestId(*url, "missing"), std::nullopt);
}

}  // namespace
