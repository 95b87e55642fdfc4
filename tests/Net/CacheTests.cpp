// The URL cache: what sessions store, what answers a load, and the disk copy.
#include <atomic>
#include <filesystem>
#include <future>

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

    // Not kept: a POST (whose success drops the stored GET of its URL), a
    // no-store answer, an error status.
    NSMutableURLRequest post(page);
    post.setHTTPMethod("POST");
    run(session, post);
    EXPECT_EQ(cache->cachedResponseForRequest(page), nullptr);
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

// The phone's clock set back hours after an answer was kept (a member
// changing the date, a test steering it) makes the kept copy look stored in
// the future; it must still go back to the server unless its own lifetime
// covers it.
TEST_F(NetTest, ClockSetBackDoesNotMakeKeptAnswersFresh) {
    std::atomic<int> served{0};
    server().route(KVServerHost::CDN, "GET", "/day",
                   [&](const KVServerRequest&) { return KVServerResponse::envelope(served.fetch_add(1) + 1); });
    server().route(KVServerHost::CDN, "GET", "/minute", [&](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::envelope(served.fetch_add(1) + 1);
        r.headers.emplace_back("Cache-Control", "max-age=60");
        return r;
    });
    const double start = KVClock::wallNow();
    KVClock::useManualClock(start);
    auto session = mainQueueSession();
    NSURLRequest day(url(KVServerHost::CDN, "/day"));
    EXPECT_EQ(run(session, day).json()["data"], 1);
    ASSERT_NE(session->configuration()->URLCache()->cachedResponseForRequest(day), nullptr);
    KVClock::setWall(start - 3 * 3600);
    EXPECT_EQ(run(session, day).json()["data"], 2);

    // An answer with a lifetime stays fresh while the clock is behind its
    // storing, and goes stale once the lifetime has passed after it.
    NSURLRequest minute(url(KVServerHost::CDN, "/minute"));
    EXPECT_EQ(run(session, minute).json()["data"], 3);
    KVClock::setWall(start - 6 * 3600);
    EXPECT_EQ(run(session, minute).json()["data"], 3);
    KVClock::advance(3 * 3600 + 61);
    EXPECT_EQ(run(session, minute).json()["data"], 4);
    EXPECT_EQ(served, 4);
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

namespace {

unsigned modeOf(const std::filesystem::path& path) {
    return static_cast<unsigned>(std::filesystem::status(path).permissions() & std::filesystem::perms::all);
}

}  // namespace

TEST_F(NetTest, OnlyAnswersThatBelongToNoOneReachTheDisk) {
    NSURLCache::addCredentialHeaderField("X-Test-Session");
    enum class Kept { Nowhere, MemoryOnly, Disk };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> answerHeaders;
        HTTPHeaderFields requestHeaders;
        bool optIn;
        Kept kept;
    } cases[] = {
        {"plain answer", {}, {}, false, Kept::Disk},
        {"request with an empty session header", {}, {{"X-Test-Session", ""}}, false, Kept::Disk},
        {"sets a cookie", {{"Set-Cookie", "sid=s3cr3t; Path=/"}}, {}, false, Kept::Nowhere},
        {"sets a cookie, request opts in", {{"Set-Cookie", "sid=s3cr3t; Path=/"}}, {}, true, Kept::Nowhere},
        {"no-store among other directives", {{"Cache-Control", "max-age=60, No-Store"}}, {}, false, Kept::Nowhere},
        {"request says no-store", {}, {{"Cache-Control", "no-store"}}, false, Kept::Nowhere},
        {"private", {{"Cache-Control", "private, max-age=60"}}, {}, false, Kept::Nowhere},
        {"private, request opts in", {{"Cache-Control", "private"}}, {}, true, Kept::MemoryOnly},
        {"fetched with Authorization", {}, {{"Authorization", "Bearer s3cr3t"}}, false, Kept::Nowhere},
        {"fetched with a registered session header", {}, {{"x-test-session", "s3cr3t"}}, false, Kept::Nowhere},
        {"session header, request opts in", {}, {{"X-Test-Session", "s3cr3t"}}, true, Kept::MemoryOnly},
    };
    auto config = pinnedConfiguration();
    auto cache = std::make_shared<NSURLCache>(1024 * 1024, 10 * 1024 * 1024, "RulesTest");
    config->setURLCache(cache);
    auto session = mainQueueSession(config);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/rules/" + std::to_string(n++);
        server().route(KVServerHost::CDN, "GET", path, [headers = c.answerHeaders](const KVServerRequest&) {
            KVServerResponse r = KVServerResponse::envelope({{"member", "s3cr3t"}});
            for (const auto& h : headers) r.headers.push_back(h);
            return r;
        });
        NSMutableURLRequest request(url(KVServerHost::CDN, path));
        for (const auto& [name, value] : c.requestHeaders) request.setValue(value, name);
        request.setCachesCredentialedResponse(c.optIn);
        ASSERT_EQ(run(session, request).status(), 200);
        cache->waitForPendingWrites();

        EXPECT_EQ(cache->cachedResponseForRequest(request) != nullptr, c.kept != Kept::Nowhere);
        // A cache over the same folder sees only what reached the disk.
        NSURLCache relaunched(1024 * 1024, 10 * 1024 * 1024, "RulesTest");
        EXPECT_EQ(relaunched.cachedResponseForRequest(request) != nullptr, c.kept == Kept::Disk);
    }
    // What is on disk is the app's alone.
    const std::filesystem::path dir = cache->diskDirectory();
    EXPECT_EQ(modeOf(dir), 0700u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        EXPECT_EQ(kvtest::readFile(entry.path()).find("sid="), std::string::npos) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 4);  // meta and body of the two answers that may be kept on disk
}

TEST(NSURLCacheTest, DiskWritesRunOnTheCachesQueueAndReadsDoNotWaitForThem) {
    kvtest::TempDir dir;
    const std::string folder = dir.str() + "/cache";
    NSURLCache cache(20 * 1000, 10 * 1024 * 1024, folder);  // memory keeps entries up to 1000 bytes
    auto request = [](const std::string& name) {
        return NSURLRequest(NSURL::URLWithString("https://cdn.example.com/" + name));
    };
    auto answer = [](const std::string& name, size_t size) {
        auto response = std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("https://cdn.example.com/" + name),
                                                            200, "HTTP/1.1", NSHTTPURLResponse::HeaderLines{});
        return NSCachedURLResponse(response, NSData(size, 'x'));
    };
    auto filesOnDisk = [&] {
        std::error_code ec;
        int n = 0;
        for (auto it = std::filesystem::directory_iterator(folder, ec);
             !ec && it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    };
    cache.storeCachedResponse(answer("old", 100), request("old"));
    cache.waitForPendingWrites();
    ASSERT_EQ(filesOnDisk(), 2);

    // Hold the disk queue: nothing the callers below ask for may touch the disk.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    dispatch_async(cache.diskQueue(), [opened] { opened.wait(); });

    cache.storeCachedResponse(answer("small", 100), request("small"));
    cache.storeCachedResponse(answer("large", 5000), request("large"));  // too large for the memory tier
    cache.removeCachedResponseForRequest(request("old"));
    EXPECT_EQ(filesOnDisk(), 2);  // only the old entry's files so far
    ASSERT_NE(cache.cachedResponseForRequest(request("small")), nullptr);
    auto large = cache.cachedResponseForRequest(request("large"));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->data().size(), 5000u);
    EXPECT_EQ(cache.cachedResponseForRequest(request("old")), nullptr);  // its files are still there

    gate.set_value();
    cache.waitForPendingWrites();
    EXPECT_EQ(filesOnDisk(), 4);
    NSURLCache relaunched(20 * 1000, 10 * 1024 * 1024, folder);
    EXPECT_NE(relaunched.cachedResponseForRequest(request("small")), nullptr);
    EXPECT_NE(relaunched.cachedResponseForRequest(request("large")), nullptr);
    EXPECT_EQ(relaunched.cachedResponseForRequest(request("old")), nullptr);

    // Clearing hides the disk at once, before its files are gone.
    std::promise<void> gate2;
    std::shared_future<void> opened2 = gate2.get_future().share();
    dispatch_async(cache.diskQueue(), [opened2] { opened2.wait(); });
    cache.removeAllCachedResponses();
    EXPECT_EQ(cache.cachedResponseForRequest(request("large")), nullptr);
    EXPECT_EQ(filesOnDisk(), 4);
    gate2.set_value();
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
    EXPECT_EQ(filesOnDisk(), 0);
}

TEST(NSURLCacheTest, AnUnchangedAnswerIsWrittenOnceAndAgainWhenItsDiskCopyWent) {
    kvtest::TempDir dir;
    const std::string folder = dir.str() + "/cache";
    NSURLCache cache(1024 * 1024, 10 * 1024 * 1024, folder);
    NSURLRequest request(NSURL::URLWithString("https://cdn.example.com/feed"));
    auto answer = [](const std::string& body, NSHTTPURLResponse::HeaderLines headers = {}) {
        auto response = std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("https://cdn.example.com/feed"), 200,
                                                            "HTTP/1.1", std::move(headers));
        return NSCachedURLResponse(response, NSData(body.begin(), body.end()));
    };
    auto bodyPath = [&]() -> std::optional<std::filesystem::path> {
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(folder, ec);
             !ec && it != std::filesystem::directory_iterator(); ++it) {
            if (it->path().extension() == ".body") return it->path();
        }
        return std::nullopt;
    };
    // The body file as the last store left it; "" when there is none. Before
    // each store the file is overwritten with a mark: a store that did not
    // write leaves the mark.
    auto store = [&](NSURLCache& c, const NSCachedURLResponse& cached) -> std::string {
        if (auto path = bodyPath()) kvtest::writeFile(*path, "mark");
        c.storeCachedResponse(cached, request);
        c.waitForPendingWrites();
        auto path = bodyPath();
        return path ? kvtest::readFile(*path) : "";
    };

    EXPECT_EQ(store(cache, answer("v1")), "v1");
    EXPECT_EQ(store(cache, answer("v1")), "mark") << "the same answer again is not written";
    EXPECT_EQ(store(cache, answer("v2")), "v2");
    EXPECT_EQ(store(cache, answer("v2", {{"ETag", "\"2\""}})), "v2") << "a changed header is written";
    // With a lifetime, the time of storing counts: the disk copy is renewed.
    EXPECT_EQ(store(cache, answer("v3", {{"Cache-Control", "max-age=60"}})), "v3");
    EXPECT_EQ(store(cache, answer("v3", {{"Cache-Control", "max-age=60"}})), "v3");

    // Once the disk copy is gone (removed, trimmed away), the same answer is
    // written again.
    cache.removeCachedResponseForRequest(request);
    cache.waitForPendingWrites();
    EXPECT_FALSE(bodyPath());
    EXPECT_EQ(store(cache, answer("v4")), "v4");
    cache.setDiskCapacity(1);
    cache.waitForPendingWrites();
    EXPECT_FALSE(bodyPath());
    cache.setDiskCapacity(10 * 1024 * 1024);
    EXPECT_EQ(store(cache, answer("v4")), "v4");

    // An answer read back from disk after a relaunch counts as being there;
    // a clear forgets it.
    NSURLCache relaunched(1024 * 1024, 10 * 1024 * 1024, folder);
    auto found = relaunched.cachedResponseForRequest(request);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found->data().begin(), found->data().end()), "v4");
    EXPECT_EQ(store(relaunched, answer("v4")), "mark");
    relaunched.removeAllCachedResponses();
    EXPECT_EQ(store(relaunched, answer("v4")), "v4");
}

// With no memory tier every read goes to the disk, through the cache's list of
// what the folder holds: that list must follow each write, removal, trim and
// clear made after it was first read.
TEST(NSURLCacheTest, DiskReadsFollowWritesRemovalsTrimsAndClears) {
    kvtest::TempDir dir;
    NSURLCache cache(0, 10 * 1024 * 1024, dir.str() + "/cache");
    auto request = [](const std::string& name) {
        return NSURLRequest(NSURL::URLWithString("https://cdn.example.com/" + name));
    };
    auto store = [&](const std::string& name) {
        auto response =
            std::make_shared<NSHTTPURLResponse>(request(name).URL(), 200, "HTTP/1.1", NSHTTPURLResponse::HeaderLines{});
        cache.storeCachedResponse(NSCachedURLResponse(response, NSData(100, 'x')), request(name));
        cache.waitForPendingWrites();
    };
    auto held = [&](const std::string& name) { return cache.cachedResponseForRequest(request(name)) != nullptr; };

    EXPECT_FALSE(held("a"));  // the first read lists a folder that does not exist yet
    store("a");
    EXPECT_TRUE(held("a")) << "a write after the listing";
    cache.removeCachedResponseForRequest(request("a"));
    cache.waitForPendingWrites();
    EXPECT_FALSE(held("a")) << "a removal";
    store("a");
    store("b");
    EXPECT_TRUE(held("a"));
    EXPECT_TRUE(held("b"));
    cache.setDiskCapacity(1);
    cache.waitForPendingWrites();
    EXPECT_FALSE(held("a")) << "a trim";
    EXPECT_FALSE(held("b")) << "a trim";
    cache.setDiskCapacity(10 * 1024 * 1024);
    store("b");
    EXPECT_TRUE(held("b")) << "a write after a trim";
    cache.removeAllCachedResponses();
    cache.waitForPendingWrites();
    EXPECT_FALSE(held("b")) << "a clear";
    store("b");
    EXPECT_TRUE(held("b")) << "a write after a clear";
}

// An answer fetched with a credential is one member's: it answers only a
// request that carries the same credentials, whichever fields they are in
// (the standard ones and those the app registers), also under the
// cache-first policies, so a token that changes without a logout never shows
// the previous member's data. An answer fetched without any answers no
// credentialed request either.
TEST_F(NetTest, AStoredAnswerServesOnlyTheCredentialsItWasFetchedWith) {
    NSURLCache::addCredentialHeaderField("X-Test-Session");
    std::atomic<int> served{0};
    server().route(KVServerHost::CDN, "GET", "/member", [&](const KVServerRequest& r) {
        KVServerResponse answer = KVServerResponse::envelope(
            {{"round", ++served}, {"who", r.header("Authorization") + "|" + r.header("X-Test-Session")}});
        answer.headers.emplace_back("Cache-Control", "max-age=600");
        return answer;
    });
    struct Case {
        const char* record;
        HTTPHeaderFields headers;
        bool reaches;
        std::string who;
        NSURLRequestCachePolicy policy = NSURLRequestUseProtocolCachePolicy;
        long error = 0;
    } cases[] = {
        {"member A", {{"Authorization", "Bearer A"}}, true, "Bearer A|"},
        {"member A again", {{"authorization", "Bearer A"}}, false, "Bearer A|"},
        {"member B, no logout between", {{"Authorization", "Bearer B"}}, true, "Bearer B|"},
        {"member A, cache only",
         {{"Authorization", "Bearer A"}},
         false,
         "",
         NSURLRequestReturnCacheDataDontLoad,
         NSURLErrorResourceUnavailable},
        {"member A, cache first",
         {{"Authorization", "Bearer A"}},
         true,
         "Bearer A|",
         NSURLRequestReturnCacheDataElseLoad},
        {"no credential", {}, true, "|"},
        {"no credential again", {}, false, "|"},
        {"an empty credential counts as none", {{"X-Test-Session", ""}}, false, "|"},
        {"a credential after an anonymous answer", {{"Authorization", "Bearer A"}}, true, "Bearer A|"},
        {"a registered field", {{"X-Test-Session", "s1"}}, true, "|s1"},
        {"the registered field again", {{"x-test-session", "s1"}}, false, "|s1"},
        {"another value of it", {{"X-Test-Session", "s2"}}, true, "|s2"},
        {"the same value beside another credential",
         {{"X-Test-Session", "s2"}, {"Authorization", "Bearer A"}},
         true,
         "Bearer A|s2"},
        {"both again", {{"Authorization", "Bearer A"}, {"X-Test-Session", "s2"}}, false, "Bearer A|s2"},
    };
    auto config = pinnedConfiguration();
    auto cache = std::make_shared<NSURLCache>(1024 * 1024, 10 * 1024 * 1024, "CredentialTest");
    cache->removeAllCachedResponses();
    config->setURLCache(cache);
    auto session = mainQueueSession(config);
    for (const Case& c : cases) {
        NSMutableURLRequest request(url(KVServerHost::CDN, "/member"));
        for (const auto& [name, value] : c.headers) request.setValue(value, name);
        request.setCachesCredentialedResponse(true);
        request.setCachePolicy(c.policy);
        const int before = served;
        Outcome out = run(session, request);
        EXPECT_EQ(served - before, c.reaches ? 1 : 0) << c.record;
        if (c.error) {
            EXPECT_EQ(out.errorCode(), c.error) << c.record;
            continue;
        }
        ASSERT_EQ(out.error, nullptr) << c.record << ": " << out.describe();
        EXPECT_EQ(out.json()["data"]["who"], c.who) << c.record;
        EXPECT_EQ(out.json()["data"]["round"], served.load()) << c.record << ": the latest answer";
    }

    // The session's own fields count as the request's.
    auto withToken = pinnedConfiguration();
    withToken->setURLCache(cache);
    withToken->setHTTPAdditionalHeaders({{"X-Test-Session", "s2"}});
    NSMutableURLRequest plain(url(KVServerHost::CDN, "/member"));
    plain.setCachesCredentialedResponse(true);
    const int before = served;
    EXPECT_EQ(run(mainQueueSession(withToken), plain).json()["data"]["who"], "|s2");
    EXPECT_EQ(served, before + 1);
    EXPECT_EQ(run(mainQueueSession(withToken), plain).json()["data"]["who"], "|s2");
    EXPECT_EQ(served, before + 1);
}
