// The object manager against the local server: requests built from paths
// and parameters, answers mapped to models, transports chosen, cache-aware
// transports and failures that never reach the network.
#include "CacheTestSupport.h"
#include "certs/KVTestCertificates.h"
#include "LWNetworking/Core/LWHTTPModel.h"
#include "LWNetworking/Network/LWHTTPRequestOperation.h"
#include "LWNetworking/Network/PXObjectManager.h"
#include "LocalServer/KVRequestCacheServer.h"

namespace {

using namespace lwtest;

struct ItemAnswer : LWHTTPModel {
    std::optional<std::string> path, query;
    int64_t version = 0;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("path", &ItemAnswer::path)
                                                   .field("query", &ItemAnswer::query)
                                                   .field("version", &ItemAnswer::version);
        return table;
    }
};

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

}  // namespace
