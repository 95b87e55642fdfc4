// The object manager and request descriptions against the local server:
// requests built from paths and parameters, answers mapped to models,
// transports chosen, cache-aware and mock transports, and failures that never
// reach the network.
#include "CacheTestSupport.h"
#include "certs/KVTestCertificates.h"
#include "LWNetworking/Core/LWHTTPModel.h"
#include "LWNetworking/Network/LWHTTPRequestOperation.h"
#include "LWNetworking/Network/LWBaseRequest.h"
#include "LWNetworking/Network/PXObjectManager.h"
#include "Foundation/NSBundle.h"
#include "LocalServer/KVRequestCacheServer.h"

namespace {

using namespace lwtest;

struct MappedOutcome {
    bool done = false;
    std::optional<PXMappingResult> result;
    NSErrorPtr error;
};

class ObjectManagerTest : public CacheContainer {
protected:
    void SetUp() override {
        CacheContainer::SetUp();
        ASSERT_TRUE(server.start());
        KVRequestCache::install(server);
        manager_ = PXObjectManager::create(
            PXRequestProvider::requestProviderWithBaseURL(NSURL::URLWithString(server.baseURL(KVServerHost::API))));
        manager_->requestProvider()->securityPolicy = std::make_shared<LWSecurityPolicy>(
            LWSecurityPolicy{std::vector<NSData>{bytes(kvtest::readFile(KVTestServerCertificateDER))}});
        manager_->addResponseDescriptor(PXResponseDescriptor::forModel<ItemAnswer>());
    }
    void TearDown() override {
        PXObjectManager::setSharedManager(nullptr);
        server.stop();
        CacheContainer::TearDown();
    }
    MappedOutcome send(const std::string& method, const std::string& path, const nlohmann::json& parameters) {
        MappedOutcome outcome;
        manager_->sendRequest(
            method, path, parameters,
            [&](const PXObjectRequestOperationPtr&, const PXMappingResult& result) {
                outcome.result = result;
                outcome.done = true;
            },
            [&](const PXObjectRequestOperationPtr&, const NSErrorPtr& error) {
                outcome.error = error;
                outcome.done = true;
            });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome.done; }));
        return outcome;
    }

    KVLocalServer server;
    std::shared_ptr<PXObjectManager> manager_;
};

TEST_F(ObjectManagerTest, GetMapsAnswerAndEncodesQuery) {
    manager_->requestProvider()->defaultParams = {{"a", "1"}, {"b", "2"}};
    auto outcome = send("GET", "lw/cache/item", {{"b", "3"}, {"q", "x y&token=z"}});
    ASSERT_TRUE(outcome.result) << (outcome.error ? outcome.error->localizedDescription() : "");
    auto item = outcome.result->firstObject<ItemAnswer>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->path, "/lw/cache/item");
    EXPECT_EQ(item->query, "a=1&b=3&q=x%20y%26token%3Dz");
    EXPECT_EQ(item->version, 1);
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.params.count("token"), 0u) << "a value must not add a query field";
    EXPECT_EQ(sent.params.find("q")->second, "x y&token=z");
}

TEST_F(ObjectManagerTest, PostBodiesAndUnserialisableParameters) {
    auto form = send("POST", KVRequestCache::kEchoPath, {{"name", "a&b"}, {"n", 2}});
    ASSERT_TRUE(form.result);
    EXPECT_EQ(form.result->json["echo"], "n=2&name=a%26b");
    EXPECT_EQ(server.requests().back().header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");

    manager_->requestProvider()->parameterEncoding = PXRequestProviderJSONParameterEncoding;
    auto json = send("POST", KVRequestCache::kEchoPath, {{"n", 2}});
    ASSERT_TRUE(json.result);
    EXPECT_EQ(json.result->json["echo"], R"({"n":2})");

    const size_t before = server.requests().size();
    auto broken = send("POST", KVRequestCache::kEchoPath, {{"name", std::string("\xff\xfe")}});
    EXPECT_FALSE(broken.result);
    ASSERT_TRUE(broken.error);
    EXPECT_EQ(server.requests().size(), before) << "nothing is sent";
}

TEST_F(ObjectManagerTest, AnswerThatIsNotJsonIsAnError) {
    KVServerFault fault;
    fault.malformedJSON = true;
    server.setFault(KVServerHost::API, "GET", KVRequestCache::kItemPath, fault);
    auto outcome = send("GET", KVRequestCache::kItemPath, nullptr);
    EXPECT_FALSE(outcome.result);
    EXPECT_TRUE(outcome.error);
}

TEST_F(ObjectManagerTest, NewestAcceptingTransportCarriesTheRequest) {
    std::vector<std::string> used;
    auto transport = [&](const std::string& name, bool accepts) {
        return PXHTTPOperationClass{name, [accepts](const LWURLRequest&) { return accepts; },
                                    [&used, name](LWURLRequestPtr r, std::shared_ptr<NSURL> base) {
                                        used.push_back(name);
                                        return PXHTTPRequestOperation::create(std::move(r), std::move(base));
                                    }};
    };
    manager_->registerHTTPRequestOperationClass(transport("first", true));
    manager_->registerHTTPRequestOperationClass(transport("second", true));
    manager_->registerHTTPRequestOperationClass(transport("refuses", false));
    EXPECT_TRUE(send("GET", KVRequestCache::kItemPath, nullptr).result);
    EXPECT_EQ(used, std::vector<std::string>{"second"});
}

TEST_F(ObjectManagerTest, CacheAwareTransportServesRepeatFromTheCache) {
    manager_->registerHTTPRequestOperationClass(
        {"LWHTTPRequestOperation", nullptr, [](LWURLRequestPtr r, std::shared_ptr<NSURL> base) {
             return PXHTTPRequestOperationPtr(LWHTTPRequestOperation::create(std::move(r), std::move(base)));
         }});
    manager_->customRequest = [](const LWURLRequestPtr& r) {
        r->setLw_cachePolicy(1);
        return r;
    };
    auto first = send("GET", KVRequestCache::kItemPath, nullptr);
    manager->waitForPendingWrites();
    auto second = send("GET", KVRequestCache::kItemPath, nullptr);
    ASSERT_TRUE(first.result && second.result);
    EXPECT_EQ(first.result->json, second.result->json);
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kItemPath), 1);
}

TEST_F(ObjectManagerTest, CancelAllGetsLeavesPostsAlone) {
    KVServerFault slow;
    slow.delayMs = 300;
    server.setFault(KVServerHost::API, "GET", KVRequestCache::kItemPath, slow);
    MappedOutcome get, post;
    manager_->getObjectsAtPath(
        KVRequestCache::kItemPath, nullptr, [&](auto&, auto&) { get.done = true; },
        [&](auto&, const NSErrorPtr& e) {
            get.error = e;
            get.done = true;
        });
    manager_->postObject(
        KVRequestCache::kEchoPath, {{"x", 1}}, [&](auto&, auto&) { post.done = true; },
        [&](auto&, const NSErrorPtr& e) {
            post.error = e;
            post.done = true;
        });
    EXPECT_EQ(manager_->enqueuedObjectRequestOperationsWithMethod(PXRequestMethodAny).size(), 2u);
    manager_->cancelAllObjectRequestOperationsWithMethod(1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return get.done && post.done; }));
    EXPECT_TRUE(get.error);
    EXPECT_FALSE(post.error);
}

// GET lw/cache/item as a request description.
struct ItemRequest : LWBaseRequest {
    nlohmann::json params;
    std::optional<std::string> key;
    std::string requestUrl() const override { return "/lw/cache/item"; }
    nlohmann::json requestParams() const override { return params; }
    nlohmann::json urlQueryParams() const override { return {{"sort", "new&old"}}; }
    std::vector<PXResponseDescriptor> responseDescriptors() const override {
        return {PXResponseDescriptor::forModel<ItemAnswer>()};
    }
    std::optional<std::string> customCacheKey() const override { return key; }
};

struct RecordingDelegate : LWRequestDelegate {
    std::vector<std::string>* events;
    explicit RecordingDelegate(std::vector<std::string>* e) : events(e) {}
    void lwRequestFinished(LWBaseRequest&) override { events->push_back("delegate finished"); }
    void lwRequestFailed(LWBaseRequest&) override { events->push_back("delegate failed"); }
};

class BaseRequestTest : public ObjectManagerTest {
protected:
    // Starts and waits; the events in the order they arrived.
    std::vector<std::string> run(const std::shared_ptr<LWBaseRequest>& request,
                                 std::shared_ptr<PXObjectManager> manager = nullptr) {
        std::vector<std::string> events;
        auto delegate = std::make_shared<RecordingDelegate>(&events);
        request->requestDelegate = delegate;
        bool done = false;
        request->setCompletionBlockWithSuccess(
            [&](const PXObjectRequestOperationPtr&, const PXMappingResult&) {
                events.push_back("success");
                done = true;
            },
            [&](const PXObjectRequestOperationPtr&, const NSErrorPtr& error) {
                events.push_back("failure " + std::to_string(error ? error->code : 0));
                done = true;
            });
        request->startWithManager(std::move(manager));
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }));
        return events;
    }
};

TEST_F(BaseRequestTest, StartWithoutObjectManagerIsReported) {
    PXObjectManager::setSharedManager(nullptr);
    auto request = std::make_shared<ItemRequest>();
    const auto events = run(request);
    EXPECT_EQ(events, (std::vector<std::string>{"delegate failed",
                                                "failure " + std::to_string(LWRequestErrorNoObjectManager)}));
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kItemPath), 0);
}

TEST_F(BaseRequestTest, CachedCallUsesItsCustomKeyAndReportsOnce) {
    manager_->registerHTTPRequestOperationClass(
        {"LWHTTPRequestOperation", nullptr, [](LWURLRequestPtr r, std::shared_ptr<NSURL> base) {
             return PXHTTPRequestOperationPtr(LWHTTPRequestOperation::create(std::move(r), std::move(base)));
         }});
    auto first = std::make_shared<ItemRequest>();
    first->cacheId = 1;
    first->key = "item-feed";
    first->params = {{"page", 1}};
    EXPECT_EQ(run(first, manager_), (std::vector<std::string>{"delegate finished", "success"}));
    auto item = first->requestResult()->firstObject<ItemAnswer>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->query, "sort=new%26old&page=1");
    manager->waitForPendingWrites();
    LWURLRequest probe(NSURL::URLWithString("https://unused.test/"));
    probe.setLw_cacheKey("item-feed");
    EXPECT_TRUE(manager->cachedResponseForRequest(probe)) << "filed under the custom key";

    auto again = std::make_shared<ItemRequest>();
    again->cacheId = 1;
    again->key = "item-feed";
    again->params = {{"page", 1}};
    run(again, manager_);
    EXPECT_TRUE(again->isDataFromCache());
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kItemPath), 1);

    auto computedA = std::make_shared<ItemRequest>(), computedB = std::make_shared<ItemRequest>();
    computedA->params = computedB->params = {{"page", 2}};
    EXPECT_EQ(computedA->cacheKeyWithManager(manager_), computedB->cacheKeyWithManager(manager_));
    computedB->params = {{"page", 3}};
    EXPECT_NE(computedA->cacheKeyWithManager(manager_), computedB->cacheKeyWithManager(manager_));
}

TEST_F(BaseRequestTest, MockAnswerFromTheBundleFile) {
    const auto bundle = container_.path() / "mock.bundle";
    kvtest::writeFile(bundle / "get_lw_cache_item.json", std::string(R"({"path":"/mocked","version":42})"));
    const std::string previousBundle = NSBundle::mainBundle()->bundlePath();
    NSBundle::setMainBundlePath(bundle.string());
    LWBaseRequest::disableMockTestInManager(manager_);
    LWBaseRequest::enableMockTestInManager(manager_);
    auto request = std::make_shared<ItemRequest>();
    request->enableMock = true;
    ASSERT_EQ(request->mockJsonFilePath(), (bundle / "get_lw_cache_item.json").string());
    EXPECT_EQ(run(request, manager_), (std::vector<std::string>{"delegate finished", "success"}));
    auto item = request->requestResult()->firstObject<ItemAnswer>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->version, 42);
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kItemPath), 0);

    LWBaseRequest::disableMockTestInManager(manager_);
    auto real = std::make_shared<ItemRequest>();
    real->enableMock = true;
    run(real, manager_);
    EXPECT_EQ(real->requestResult()->firstObject<ItemAnswer>()->version, 1) << "mock transport switched off";
    NSBundle::setMainBundlePath(previousBundle);
}

}  // namespace
