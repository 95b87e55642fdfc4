// The URL cache: what sessions store, what answers a load, and the disk copy.
#include <atomic>
#include <filesystem>

#include "NetTestSupport.h"

using namespace nettest;

TEST_F(NetTest, SuccessfulGETsAreCachedAndServeCachePolicies) {
    std::atomic<int> served{0};
    server().route(KVServerHost::CDN, "GET", "/qv-backend/sessions/1700000000000", [&](const KVServerRequest&) {
        return KVServerResponse::envelope({{"round", ++served}});
    });
    server().route(KVServerHost::CDN, "GET", "/private", [](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::envelope(nullptr);
        r.headers.emplace_back("Cache-Control", "no-store");
        return r;
    });
    server().route(KVServerHost::CDN, "POST", "/qv-backend/sessions/1700000000000",
                   [](const KVServerRequest&) { return KVServerResponse::envelope(nullptr); });
    auto session = mainQueueSession();
    auto cache = NSURLCache::sharedURLCache();
    NSURLRequest page(url(KVServerHost::CDN, "/qv-backend/sessions/1700000000000"));

    ASSERT_EQ(run(session, page).json()["data"]["round"], 1);
    auto cached = cache->cachedResponseForRequest(page);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(nlohmann::json::parse(text(cached->data()))["data"]["round"], 1);
    EXPECT_EQ(std::dynamic_pointer_cast<NSHTTPURLResponse>(cached->response())->statusCode(), 200);

    // Without caching headers a load asks the server again and refreshes the copy.
    EXPECT_EQ(run(session, page).json()["data"]["round"], 2);
    EXPECT_EQ(nlohmann::json::parse(text(cache->cachedResponseForRequest(page)->data()))["data"]["round"], 2);

    // Cache-only policies answer from the copy without the server.
    NSMutableURLRequest fromCache(page);
    fromCache.setCachePolicy(NSURLRequestReturnCacheDataDontLoad);
    Outcome offline = run(session, fromCache);
    EXPECT_EQ(offline.json()["data"]["round"], 2);
    EXPECT_EQ(offline.status(), 200);
    fromCache.setCachePolicy(NSURLRequestReturnCacheDataElseLoad);
    EXPECT_EQ(run(session, fromCache).json()["data"]["round"], 2);
    EXPECT_EQ(served, 2);
    NSMutableURLRequest missing(url(KVServerHost::CDN, "/qv-backend/none"));
    missing.setCachePolicy(NSURLRequestReturnCacheDataDontLoad);
    EXPECT_EQ(run(session, missing).errorCode(), NSURLErrorResourceUnavailable);

    // Not kept: a POST, a no-store answer, an error status.
    NSMutableURLRequest post(page);
    post.setHTTPMethod("POST");
    run(session, post);
    EXPECT_EQ(nlohmann::json::parse(text(cache->cachedResponseForRequest(page)->data()))["data"]["round"], 2);
    NSURLRequest privatePage(url(KVServerHost::CDN, "/private"));
    run(session, privatePage);
    EXPECT_EQ(cache->cachedResponseForRequest(privatePage), nullptr);
    NSURLRequest notFound(url(KVServerHost::CDN, "/nothing-here"));
    EXPECT_EQ(run(session, notFound).status(), 404);
    EXPECT_EQ(cache->cachedResponseForRequest(notFound), nullptr);
}

TEST_F(NetTest, FreshResponsesAnswerWithoutTheServer) {
    std::atomic<int> served{0};
    server().route(KVServerHost::CDN, "GET", "/fresh", [&](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::envelope(served.fetch_add(1) + 1);
        r.headers.emplace_back("Cache-Control", "max-age=30");
        return r;
    });
    KVClock::useManualClock(KVClock::wallNow());
    auto session = mainQueueSession();
    NSURLRequest fresh(url(KVServerHost::CDN, "/fresh"));
    EXPECT_EQ(run(session, fresh).json()["data"], 1);
    EXPECT_EQ(run(session, fresh).json()["data"], 1);
    NSMutableURLRequest reload(fresh);
    reload.setCachePolicy(NSURLRequestReloadIgnoringLocalCacheData);
    EXPECT_EQ(run(session, reload).json()["data"], 2);
    KVClock::advance(31);
    EXPECT_EQ(run(session, fresh).json()["data"], 3);
    EXPECT_EQ(served, 3);
}

TEST_F(NetTest, DiskCacheOutlivesTheMemoryCopy) {
    auto config = pinnedConfiguration();
    auto first = std::make_shared<NSURLCache>(1024 * 1024, 10 * 1024 * 1024, "DiskTest");
    config->setURLCache(first);
    server().route(KVServerHost::CDN, "GET", "/page", [](const KVServerRequest&) {
        return KVServerResponse::envelope({{"text", "保存在磁盘上"}});
    });
    NSURLRequest page(url(KVServerHost::CDN, "/page"));
    run(mainQueueSession(config), page);
    EXPECT_GT(first->currentDiskUsage(), 0u);
    EXPECT_EQ(first->diskDirectory(), container_->str() + "/Library/Caches/DiskTest");

    // A second cache over the same folder (as after a relaunch) finds it.
    NSURLCache second(1024 * 1024, 10 * 1024 * 1024, "DiskTest");
    auto cached = second.cachedResponseForRequest(page);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(nlohmann::json::parse(text(cached->data()))["data"]["text"], "保存在磁盘上");
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached->response());
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->MIMEType(), "application/json");
    EXPECT_EQ(http->URL()->absoluteString(), page.URL()->absoluteString());

    // A torn entry (body shorter than recorded) reads as a miss.
    for (const auto& entry : std::filesystem::directory_iterator(second.diskDirectory())) {
        if (entry.path().extension() == ".body") std::filesystem::resize_file(entry.path(), 3);
    }
    EXPECT_EQ(NSURLCache(1024, 10 * 1024 * 1024, "DiskTest").cachedResponseForRequest(page), nullptr);

    second.removeAllCachedResponses();
    EXPECT_EQ(second.currentDiskUsage(), 0u);
}

TEST(NSURLCacheTest, MemoryTierEvictsLeastRecentlyUsed) {
    NSURLCache cache(20 * 1000, 0, "");  // entries up to 1000 bytes, 20 kB in all
    auto request = [](int i) {
        return NSURLRequest(NSURL::URLWithString("https://cdn.example.com/" + std::to_string(i)));
    };
    auto response = [](int i) {
        return std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("https://cdn.example.com/" + std::to_string(i)),
                                                   200, "HTTP/1.1", NSHTTPURLResponse::HeaderLines{});
    };
    for (int i = 0; i < 40; ++i) {
        cache.storeCachedResponse(NSCachedURLResponse(response(i), NSData(600, 'x')), request(i));
        if (i >= 1) {
            ASSERT_NE(cache.cachedResponseForRequest(request(1)), nullptr) << i;  // kept in use
        }
    }
    EXPECT_LE(cache.currentMemoryUsage(), 20u * 1000);
    EXPECT_EQ(cache.cachedResponseForRequest(request(0)), nullptr);
    EXPECT_NE(cache.cachedResponseForRequest(request(1)), nullptr);
    EXPECT_NE(cache.cachedResponseForRequest(request(39)), nullptr);
    cache.storeCachedResponse(NSCachedURLResponse(response(99), NSData(5000, 'x')), request(99));  // too large a share
    EXPECT_EQ(cache.cachedResponseForRequest(request(99)), nullptr);
}
