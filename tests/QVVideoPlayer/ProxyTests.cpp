#include <fstream>
#include <iterator>

#include "VideoTestSupport.h"

namespace {

using videotest::env;
using videotest::get;

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        env().server().reset();
        KVBrandVideos::install(env().server(), env().clips().string());
        ASSERT_TRUE(proxy_.start());
    }
    std::string origin(const std::string& name) const { return KVBrandVideos::url(env().server(), name); }
    std::string through(const std::string& name) const {
        return proxy_.proxyURL(NSURL::URLWithString(origin(name)))->absoluteString();
    }
    std::string bytesOf(const std::string& name) const {
        std::ifstream in(env().clips() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    int originRequests(const std::string& name) { return KVBrandVideos::requestCount(env().server(), name); }

    kvtest::TempDir cache_{"kv-proxy-cache"};
    QVVideoCacheProxy proxy_{cache_.str()};
};

TEST_F(ProxyTest, ListensOnLoopbackAndPlaysOnlyWebAddresses) {
    const auto local = proxy_.proxyURL(NSURL::URLWithString("http://127.0.0.1:9/a%20b.mp4?x=1&y=2"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->host(), "127.0.0.1");
    EXPECT_EQ(local->port(), proxy_.port());
    // The origin travels whole, encoded, in the query.
    EXPECT_NE(local->absoluteString().find("url=http%3A%2F%2F127.0.0.1%3A9%2Fa%2520b.mp4%3Fx%3D1%26y%3D2"),
              std::string::npos)
        << local->absoluteString();

    const std::string base = "http://127.0.0.1:" + std::to_string(proxy_.port()) + "/request.mp4?url=";
    struct Case {
        const char* origin;
    } refused[] = {{"file%3A%2F%2F%2Fetc%2Fpasswd"}, {"ftp%3A%2F%2F127.0.0.1%2Fclip.mp4"},
                   {"data%3Avideo%2Fmp4%3Bbase64%2CAAAA"}, {"%2Fetc%2Fpasswd"}, {"http%3A%2F%2F"}, {""}};
    for (const auto& c : refused) {
        EXPECT_FALSE(proxy_.proxyURL(NSURL::URLWithString(std::string(c.origin)))) << c.origin;
        const auto answer = get(base + c.origin);
        EXPECT_EQ(answer.status, 400) << c.origin;
        EXPECT_EQ(answer.body.find("root:"), std::string::npos) << c.origin;
    }
    EXPECT_FALSE(proxy_.proxyURL(NSURL::fileURLWithPath("/etc/passwd")));
}

TEST_F(ProxyTest, AnswersRangesAndKeepsAVideoFetchedWhole) {
    const std::string file = bytesOf("two.mp4");
    const auto part = get(through("two.mp4"), "100-199");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.contentRange, "bytes 100-199/" + std::to_string(file.size()));
    EXPECT_EQ(part.body, file.substr(100, 100));
    EXPECT_FALSE(proxy_.isCached(origin("two.mp4")));  // a part is not kept

    const int before = originRequests("two.mp4");
    const auto whole = get(through("two.mp4"));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, file);
    EXPECT_TRUE(proxy_.isCached(origin("two.mp4")));
    EXPECT_EQ(proxy_.cachedLength(), file.size());
    EXPECT_GT(originRequests("two.mp4"), before);

    // From now on the origin is not asked again, for the whole or a part.
    const int cachedAt = originRequests("two.mp4");
    EXPECT_EQ(get(through("two.mp4")).body, file);
    const auto tail = get(through("two.mp4"), "-50");
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.body, file.substr(file.size() - 50));
    EXPECT_EQ(originRequests("two.mp4"), cachedAt);

    // Cached files are private.
    for (const auto& e : std::filesystem::directory_iterator(cache_.path()))
        EXPECT_EQ(e.status().permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << e.path();

    proxy_.deleteAllCaches();
    EXPECT_FALSE(proxy_.isCached(origin("two.mp4")));
    EXPECT_EQ(proxy_.cachedLength(), 0u);
}

TEST_F(ProxyTest, StaysUnderItsBoundByDroppingTheLeastRecentlyUsed) {
    const uint64_t one = bytesOf("one.mp4").size(), two = bytesOf("two.mp4").size(),
                   three = bytesOf("three.mp4").size();
    proxy_.setMaxCacheLength(two + three);
    ASSERT_EQ(get(through("one.mp4")).status, 200);
    ASSERT_EQ(get(through("two.mp4")).status, 200);
    ASSERT_EQ(get(through("one.mp4"), "0-9").status, 206);  // "one" used again: "two" is now the oldest
    ASSERT_EQ(get(through("three.mp4")).status, 200);
    EXPECT_TRUE(proxy_.isCached(origin("one.mp4")));
    EXPECT_FALSE(proxy_.isCached(origin("two.mp4")));
    EXPECT_TRUE(proxy_.isCached(origin("three.mp4")));
    EXPECT_EQ(proxy_.cachedLength(), one + three);
    EXPECT_LE(proxy_.cachedLength(), proxy_.maxCacheLength());

    // A video larger than the whole bound is served but never kept.
    proxy_.setMaxCacheLength(one);
    EXPECT_LE(proxy_.cachedLength(), one);
    EXPECT_EQ(get(through("three.mp4")).body.size(), three);
    EXPECT_FALSE(proxy_.isCached(origin("three.mp4")));
}

TEST_F(ProxyTest, AnOriginThatFailsOrDropsMidwayIsPassedOnAndNotCached) {
    EXPECT_EQ(get(through("missing.mp4")).status, 404);

    KVBrandVideos::setDropAfter(env().server(), "three.mp4", 2000);
    const auto cut = get(through("three.mp4"));
    EXPECT_FALSE(cut.complete);  // the connection ends before the promised length
    EXPECT_LT(cut.body.size(), bytesOf("three.mp4").size());
    EXPECT_FALSE(proxy_.isCached(origin("three.mp4")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache_.path()), {}), 0);  // no part left behind

    // A server nobody listens on.
    const auto nowhere = proxy_.proxyURL(NSURL::URLWithString("http://127.0.0.1:9/clip.mp4"));
    EXPECT_EQ(get(nowhere->absoluteString()).status, 502);
}

TEST_F(ProxyTest, AnAnswerThatIsNotThePartAskedForIsNeverKept) {
    const std::string file = bytesOf("two.mp4");
    // Every answer carries the asked Content-Range but 300 other bytes
    // before the part: more than the range holds.
    KVBrandVideos::setLie(env().server(), "two.mp4", {-1, 300, -1});
    const auto whole = get(through("two.mp4"));
    EXPECT_NE(whole.body, file);
    EXPECT_FALSE(proxy_.isCached(origin("two.mp4")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache_.path()), {}), 0);

    // Honest again: the next answer is the video, and it is kept.
    KVBrandVideos::setLie(env().server(), "two.mp4", {-1, 0, 0});
    const auto again = get(through("two.mp4"));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, file);
    EXPECT_TRUE(proxy_.isCached(origin("two.mp4")));
    EXPECT_EQ(get(through("two.mp4"), "0-99").body, file.substr(0, 100));
}

TEST_F(ProxyTest, ALengthTheOriginGotWrongOnceIsAskedAgain) {
    const std::string file = bytesOf("three.mp4");
    // The first answer (the proxy's look at the length) claims 1000 bytes
    // more than the video has; the origin is honest afterwards.
    KVBrandVideos::setLie(env().server(), "three.mp4", {static_cast<int64_t>(file.size()) + 1000, 0, 1});
    const auto first = get(through("three.mp4"));
    EXPECT_FALSE(first.complete && first.body == file) << "the first answer cannot be the promised length";
    EXPECT_FALSE(proxy_.isCached(origin("three.mp4")));

    const auto second = get(through("three.mp4"));
    EXPECT_EQ(second.status, 200);
    EXPECT_TRUE(second.complete);
    EXPECT_EQ(second.body, file);
    EXPECT_TRUE(proxy_.isCached(origin("three.mp4")));
    const auto part = get(through("three.mp4"), "10-19");
    EXPECT_EQ(part.contentRange, "bytes 10-19/" + std::to_string(file.size()));
}

// The origin claims 1 MB more than the video for the proxy's look at the
// length and for the answer that follows, and that answer ends with what
// the file has. The length it contradicted is forgotten: the first honest
// play after it is whole.
TEST_F(ProxyTest, ALengthAnAnswerEndingShortContradictedIsForgotten) {
    const std::string file = bytesOf("three.mp4");
    KVBrandVideos::setLie(env().server(), "three.mp4",
                          {.claimedTotal = static_cast<int64_t>(file.size()) + (1 << 20), .times = 2});
    const auto first = get(through("three.mp4"));
    EXPECT_FALSE(first.complete);
    EXPECT_EQ(first.body, file) << "all the origin had";
    EXPECT_FALSE(proxy_.isCached(origin("three.mp4")));

    const auto honest = get(through("three.mp4"));
    EXPECT_EQ(honest.status, 200);
    EXPECT_TRUE(honest.complete);
    EXPECT_EQ(honest.body, file);
    EXPECT_TRUE(proxy_.isCached(origin("three.mp4")));
}

}  // namespace
