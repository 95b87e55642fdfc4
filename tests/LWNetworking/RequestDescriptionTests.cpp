// Request descriptions set up without a subclass (LWAutoBaseRequest), the
// provider's default headers and multipart bodies, against the local server.
#include <algorithm>
#include <set>

#include "Foundation/NSBundle.h"
#include "Foundation/NSLocale.h"
#include "LWNetworking/Network/LWAutoBaseRequest.h"
#include "LWNetworking/Network/LWHTTPRequestOperation.h"
#include "LWNetworking/Network/PXObjectManager.h"
#include "LocalServer/KVRequestCacheServer.h"
#include "ManagerTestSupport.h"
#include "UIKit/KVDeviceProfile.h"

namespace {

using namespace lwtest;

// GET (or the method given) of one of the cache endpoints, described by properties.
struct AutoRequest : LWAutoBaseRequest {
    // A test that sets nothing sends a GET of the item endpoint with null parameters. The plain
    // public fields let a test change one aspect and leave the rest at these defaults.
    std::string url = KVRequestCache::kItemPath;
    std::string method = "GET";
    nlohmann::json params;
    std::string requestMethod() const override { return method; }
    std::string requestUrl() const override { return url; }
    nlohmann::json requestParams() const override { return params; }
    // The model named here must match the one the tests read back with firstObject<ItemAnswer>();
    // with another class those lookups would find no object.
    std::vector<PXResponseDescriptor> responseDescriptors() const override {
        return {PXResponseDescriptor::forModel<ItemAnswer>()};
    }
};

// The same path as a plain subclass.
struct PlainRequest : LWBaseRequest {
    std::string url;
    std::string requestUrl() const override { return url; }
    std::vector<PXResponseDescriptor> responseDescriptors() const override {
        return {PXResponseDescriptor::forModel<ItemAnswer>()};
    }
};

using DescribedOutcome = MappedOutcome;

// Sends requests through manager_, the object manager they are started with. The similarly named
// manager, without the underscore, is a different member: the tests use it to wait for pending
// cache writes.
class RequestDescriptionTest : public ServedManagerTest {
protected:
    // The base set-up has to come first, because the registration below already goes through
    // manager_.
    void SetUp() override {
        ServedManagerTest::SetUp();
        // The factory takes the URL request and the base by value and moves both into the new
        // operation, so it keeps no reference to the caller's pointers.
        manager_->registerRequestOperationClass(
            {"LWHTTPRequestOperation", nullptr, [](LWURLRequestPtr r, std::shared_ptr<NSURL> base) {
                 return PXHTTPRequestOperationPtr(LWHTTPRequestOperation::create(std::move(r), std::move(base)));
             }});
    }
    // The preferred languages are set through a static call and so outlive a test. They are reset
    // here rather than at the end of the language test, so that a failed ASSERT there cannot carry
    // its languages into the next test.
    void TearDown() override {
        NSLocale::setPreferredLanguages({});
        ServedManagerTest::TearDown();
    }
    // Turns the asynchronous start into a blocking call. The callbacks fill the local outcome, so
    // the wait has to come before the return. Tests that need to look at a request while it is
    // still under way must start it themselves instead.
    DescribedOutcome run(const std::shared_ptr<LWBaseRequest>& request) {
        DescribedOutcome outcome;
        auto [success, failure] = outcomeCallbacks(outcome);
        request->startWithManager(manager_, success, failure);
        wait(outcome);
        return outcome;
    }
    // Follows the chain from the request to its object operation, the HTTP operation and the URL
    // request that was sent. No link is checked for null, so call it only after a start. The
    // result is a reference into that chain, so the request must stay alive while it is used.
    LWURLRequest& sentRequest(const std::shared_ptr<LWBaseRequest>& request) {
        return *request->requestOperation()->HTTPRequestOperation()->request();
    }
};

// POSTs an answer model to the echo endpoint, its body described by a request descriptor.
struct PostingRequest : AutoRequest {
    // "item" becomes the root key under which the model's fields are nested. The 2 is the same
    // value that the registration test passes on to mergedParametersWithObject.
    std::optional<PXRequestDescriptor> requestDescriptor() const override {
        return PXRequestDescriptor::forModel<ItemAnswer>("item", 2);
    }
};

// A null manager is accepted and changes nothing. The descriptor functions build new objects on
// each call, so the second registration with manager_ must recognise a descriptor it already holds
// although it is handed a fresh one.
TEST_F(RequestDescriptionTest, RegistrationAddsEachDescriptorOnce) {
    PostingRequest request;
    request.registerInMananger(nullptr);
    request.registerInMananger(manager_);
    request.registerInMananger(manager_);
    ASSERT_EQ(manager_->responseDescriptors().size(), 1u);
    ASSERT_EQ(manager_->requestDescriptors().size(), 1u);
    // The request's descriptor was made from the model alone; the base URL comes from the manager
    // it is registered with.
    EXPECT_EQ(manager_->responseDescriptors()[0].baseURL, manager_->baseURL());
    auto answer = std::make_shared<ItemAnswer>();
    answer->path = "/a";
    // Only path was set, yet all three fields appear: an unset optional is written as null and the
    // untouched version as 0. The final nullptr means there are no further parameters to merge in.
    EXPECT_EQ(manager_->mergedParametersWithObject(answer, 2, nullptr),
              (nlohmann::json{{"item", {{"path", "/a"}, {"query", nullptr}, {"version", 0}}}}));
}

// A search whose parameters are its own fields. Its table also names
// settings of the request itself, which must never be mapped.
struct SearchRequest : LWBaseRequest {
    std::optional<std::string> keyword;
    int64_t page = 1;
    // A set keeps its elements sorted, which makes the JSON array predictable: "new", "hot" goes
    // in and "hot", "new" comes out.
    std::set<std::string> filters;
    std::string requestMethod() const override { return "POST"; }
    std::string requestUrl() const override { return KVRequestCache::kEchoPath; }
    // The request is its own parameter model, so whatever modelToJSONObject lets through goes out
    // to the server. That is why the settings listed in the table below must be held back.
    nlohmann::json requestParams() const override { return modelToJSONObject(); }
    const LWModelFieldTable& fieldTable() const override {
        // The table holds member pointers and no values of one object, so a single static table,
        // built on the first call, serves all instances.
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("keyword", &SearchRequest::keyword)
                                                   .field("page", &SearchRequest::page)
                                                   .field("filters", &SearchRequest::filters)
                                                   .field("enableMock", &SearchRequest::enableMock)
                                                   .field("lwVersion", &SearchRequest::lwVersion);
        return table;
    }
};

struct AutoSearchRequest : AutoRequest {
    // key is filed in the table under the name customCacheKey, which is also a setting of the
    // automatic request. The field must therefore be skipped because of its table name, even
    // though the member behind it is an ordinary one of this class.
    std::optional<std::string> keyword, key;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("keyword", &AutoSearchRequest::keyword)
                                                   .field("customCacheKey", &AutoSearchRequest::key)
                                                   .field("enableMock", &AutoSearchRequest::enableMock);
        return table;
    }
};

// A request that names only its mappings: the descriptors are made of them.
struct MappingOnlyRequest : LWBaseRequest {
    // Left empty, this gives a descriptor without a key path, so the answer is mapped from its
    // root.
    std::optional<std::string> key;
    std::string requestUrl() const override { return KVRequestCache::kItemPath; }
    std::optional<PXObjectMapping> responseMapping() const override { return PXObjectMapping::forModel<ItemAnswer>(); }
    std::optional<std::string> keyPath() const override { return key; }
    // The extra "mapped" level is there to be recognised: it shows up in the parameters only if
    // this function, and not the model's default conversion, produced them.
    std::function<nlohmann::json(const LWHTTPModel&)> requestMapping() const override {
        return [](const LWHTTPModel& model) { return nlohmann::json{{"mapped", model.modelToJSONObject()}}; };
    }
    std::optional<PXObjectClass> requestObjectClass() const override { return PXObjectClass::of<ItemAnswer>(); }
    std::string requestRootKeyPath() const override { return "item"; }
};

TEST_F(RequestDescriptionTest, DescriptorsAreMadeOfTheRequestsMappingsPathAndStatusCodes) {
    auto request = std::make_shared<MappingOnlyRequest>();
    const auto descriptor = request->responseDescriptor();
    ASSERT_TRUE(descriptor);
    // The request does not override requestMethod, so GET is the base's default. The request
    // descriptor further down differs here: it is made for any method.
    EXPECT_EQ(descriptor->method, PXRequestMethodFromString("GET"));
    EXPECT_FALSE(descriptor->keyPath);
    EXPECT_EQ(descriptor->statusCodes, request->statusCodes());
    EXPECT_EQ(descriptor->objectClass.name, PXObjectClass::of<ItemAnswer>().name);
    EXPECT_EQ(request->pathPattern(), KVRequestCache::kItemPath);
    ASSERT_EQ(request->responseDescriptors().size(), 1u);
    // The answer maps through the mapping alone.
    const auto outcome = run(request);
    ASSERT_TRUE(outcome.result) << (outcome.error ? outcome.error->localizedDescription() : "");
    // The count of one descriptor above and this lookup belong together: the class overrides no
    // descriptor list, so the object can only come from the descriptor made of responseMapping.
    ASSERT_TRUE(outcome.result->firstObject<ItemAnswer>());
    EXPECT_EQ(outcome.result->firstObject<ItemAnswer>()->path.value_or(""), KVRequestCache::kItemPath);

    const auto body = request->requestDescriptor();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->method, PXRequestMethodAny);
    EXPECT_EQ(body->rootKeyPath.value_or(""), "item");
    auto answer = std::make_shared<ItemAnswer>();
    answer->path = "/a";
    // The parameters come straight from the descriptor's mapping function, so the path sits under
    // "mapped" and the root key "item" is not part of this result.
    EXPECT_EQ(body->parametersOfObject(*answer)["mapped"]["path"], "/a");

    // Without mappings there are no descriptors.
    PlainRequest plain;
    plain.url = KVRequestCache::kItemPath;
    // PlainRequest overrides only the plural responseDescriptors. The two singular functions asked
    // here are the base's own, and with no mapping to build from they return nothing.
    LWBaseRequest& base = plain;
    EXPECT_FALSE(base.responseDescriptor());
    EXPECT_FALSE(base.requestDescriptor());
}

// A plain GET that declares its parameters, query, timeout and a header field.
struct DeclaringRequest : LWBaseRequest {
    std::string requestUrl() const override { return KVRequestCache::kItemPath; }
    nlohmann::json requestParams() const override { return {{"page", 2}}; }
    // These go into the URL separately from requestParams. The test expects "sort=new&page=2" on
    // the wire, while the operation's metadata lists page alone.
    nlohmann::json urlQueryParams() const override { return {{"sort", "new"}}; }
    double requestTimeoutInterval() const override { return 30; }
    std::map<std::string, std::string> requestHeaderFieldValueDictionary() const override {
        return {{"X-Declared", "yes"}};
    }
    std::optional<PXObjectMapping> responseMapping() const override { return PXObjectMapping::forModel<ItemAnswer>(); }
};

// Without a cache id, request type, mock or freeze, the start takes the
// manager's operation for its path and parameters: the descriptors the
// class registered there, the query metadata, and a URL request without
// cache, type or mock settings; what the request declares still goes out.
TEST_F(RequestDescriptionTest, PlainStartTakesTheManagersOperationForItsPathAndParameters) {
    auto request = std::make_shared<DeclaringRequest>();
    // Checks the precondition of the whole test: if this were true, the start would take the
    // decorated path and the expectations below would not apply.
    ASSERT_FALSE(request->needCustomRequest());
    const auto outcome = run(request);
    ASSERT_TRUE(outcome.result) << (outcome.error ? outcome.error->localizedDescription() : "");
    ASSERT_TRUE(outcome.result->firstObject<ItemAnswer>()) << "mapped by the descriptor registered on the manager";

    const auto& operation = request->requestOperation();
    // The metadata carries the parameters with their JSON types, so page is the number 2 here
    // although it travels as text in the query.
    EXPECT_EQ(operation->mappingMetadata, (nlohmann::json{{"query", {{"parameters", {{"page", 2}}}}}}));
    ASSERT_EQ(manager_->responseDescriptors().size(), 1u);
    // The test registers nothing itself. Starting the request put its descriptor on the manager,
    // and the operation then took its list from there, so both lists have to be equal.
    EXPECT_EQ(operation->responseDescriptors(), manager_->responseDescriptors());
    EXPECT_EQ(manager_->responseDescriptors()[0].pathPrefix, KVRequestCache::kItemPath);

    const LWURLRequest& sent = sentRequest(request);
    EXPECT_EQ(sent.lw_cachePolicy(), 0u);
    EXPECT_FALSE(sent.px_requestTypeName);
    EXPECT_FALSE(sent.lw_mockJsonFilePath);
    EXPECT_FALSE(sent.lw_mockResponseString);
    EXPECT_FALSE(sent.lw_mockResponseObject);
    EXPECT_EQ(sent.timeoutInterval(), 30);
    // Takes a copy of the last request the server saw, so the checks below look at what was really
    // sent and not at the client's own objects.
    const auto wire = server.requests().back();
    EXPECT_EQ(wire.query, "sort=new&page=2") << "the query as written, then the parameters";
    EXPECT_EQ(wire.header("X-Declared"), "yes");
}

TEST_F(RequestDescriptionTest, TheClassesManagerItsBaseAndItsMockFileAreOffered) {
    PlainRequest request;
    request.url = KVRequestCache::kItemPath;
    EXPECT_EQ(request.objectManager(), PXObjectManager::sharedManager());
    EXPECT_EQ(request.defaultObjectManager(), request.objectManager());
    const auto shared = PXObjectManager::sharedManager();
    // Either the shared manager or its provider may be absent, depending on what was set up in the
    // process before. Each step is guarded, and the expected value becomes nullopt if one is
    // missing, so the test holds in both situations.
    const auto base = shared && shared->requestProvider() ? shared->requestProvider()->baseURL() : nullptr;
    EXPECT_EQ(request.defaultBaseURL(), base ? std::optional<std::string>(base->absoluteString()) : std::nullopt);
    // No "get_lw_cache_item.json" in the bundle: no mock file, whether mock is on or off.
    EXPECT_FALSE(request.defaultMockJsonFilePath());
    request.enableMock = true;
    // With mocking on and no path given, the request falls back to the default path. That default
    // was just found to be empty, so both sides are empty here.
    EXPECT_EQ(request.mockJsonFilePath(), request.defaultMockJsonFilePath());
    EXPECT_FALSE(request.successCompletionBlock());
    EXPECT_FALSE(request.failureCompletionBlock());
}

TEST_F(RequestDescriptionTest, RequestsMapTheirOwnFieldsButNeverTheirSettings) {
    auto search = std::make_shared<SearchRequest>();
    // The input names two settings that the table also lists. The call still succeeds: settings
    // are passed over, they do not make the whole object invalid.
    ASSERT_TRUE(search->modelSetWithJSON(std::string(
        R"({"keyword": "tea cup", "page": 2, "filters": ["new", "hot"], "enableMock": true, "lwVersion": 3})")));
    EXPECT_EQ(search->keyword, "tea cup");
    EXPECT_EQ(search->page, 2);
    EXPECT_FALSE(search->enableMock) << "a setting is not filled from JSON";
    EXPECT_EQ(search->lwVersion, 0);
    // Gives the setting a value other than its default, so that its absence from the output below
    // cannot be put down to it being zero.
    search->lwVersion = 9;
    const nlohmann::json fields = {{"filters", {"hot", "new"}}, {"keyword", "tea cup"}, {"page", 2}};
    EXPECT_EQ(search->modelToJSONObject(), fields);
    // A model can only be filled from a JSON object, so an array at the root is refused with
    // false.
    EXPECT_FALSE(search->modelSetWithJSON(std::string("[1]")));

    // The JSON encoding keeps the types in the body. The echo endpoint returns that body as a
    // string, which is parsed again below and compared with the fields; in a form-encoded body
    // page would be text and not the number 2.
    manager_->requestProvider()->parameterEncoding = PXRequestProviderJSONParameterEncoding;
    auto outcome = run(search);
    ASSERT_TRUE(outcome.result) << (outcome.error ? outcome.error->localizedDescription() : "");
    EXPECT_EQ(nlohmann::json::parse(outcome.result->json["echo"].get<std::string>()), fields);

    // The automatic request's own settings are left out as well as the base's.
    AutoSearchRequest automatic;
    // Returns true although only one of the three keys is taken up. customCacheKey and enableMock
    // are in the table but are skipped, so key stays empty.
    ASSERT_TRUE(automatic.modelSetWithDictionary({{"keyword", "pot"}, {"customCacheKey", "k"}, {"enableMock", true}}));
    EXPECT_FALSE(automatic.key);
    EXPECT_EQ(automatic.modelToJSONObject(), (nlohmann::json{{"keyword", "pot"}}));
    const auto names = automatic.modelPropertyBlacklist();
    for (const char* name : {"cacheId", "mockResponseString", "customCacheKey", "customRequestBlock"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST_F(RequestDescriptionTest, TimeoutKeepsTheManagersUnlessWholeSecondsAreSet) {
    // 45 differs from the request's own default of 60, so the test can tell which side supplied
    // the timeout.
    manager_->requestProvider()->defaultTimeout = 45;
    struct Case {
        const char* record;
        double custom;
        double expected;
    } cases[] = {
        {"unset", 0, 45},           {"under a second", 0.5, 45},       {"the default 60", 60, 45},
        {"thirty seconds", 30, 30}, {"a second and a half", 1.5, 1.5},
    };
    // Values below one second and exactly 60 count as not set and leave the manager's 45 in place.
    // Others are used unrounded: 1.5 stays 1.5. Each case needs a fresh request, since the timeout
    // is read from the one that was sent.
    for (const Case& c : cases) {
        auto request = std::make_shared<AutoRequest>();
        request->setCustomRequestTimeoutInterval(c.custom);
        ASSERT_TRUE(run(request).result) << c.record;
        EXPECT_EQ(sentRequest(request).timeoutInterval(), c.expected) << c.record;
    }
}

TEST_F(RequestDescriptionTest, FullPathDropsTheQueryOfTheAutoRequestOnly) {
    auto automatic = std::make_shared<AutoRequest>();
    // The automatic request cuts the path at the question mark, so "drop=1" reaches neither the
    // full path nor the wire.
    automatic->url = "/lw/cache/item?drop=1";
    EXPECT_EQ(automatic->requestFullPath(), "/lw/cache/item");
    ASSERT_TRUE(run(automatic).result);
    EXPECT_EQ(server.requests().back().query, "");

    auto plain = std::make_shared<PlainRequest>();
    // Holds both a raw space and an escaped one. The raw one becomes %20 and the existing %20 is
    // left alone; escaping it again would give %2520, and the server would then not read "a b c".
    plain->url = "/lw/cache/item?q=a b%20c&drop=1";
    EXPECT_EQ(plain->requestFullPath(), "/lw/cache/item?q=a%20b%20c&drop=1") << "the written escape is kept";
    ASSERT_TRUE(run(plain).result);
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.path, KVRequestCache::kItemPath);
    EXPECT_EQ(sent.params.find("q")->second, "a b c");
    EXPECT_EQ(sent.params.find("drop")->second, "1");
}

TEST_F(RequestDescriptionTest, CacheAndFreezeKeysFromPropertiesAndBlocks) {
    auto request = std::make_shared<AutoRequest>();
    request->params = {{"page", 1}};
    const std::string computed = request->cacheKeyWithManager(manager_);
    // With no sensitive data both keys come from the same inputs and are equal. Setting "member-1"
    // then changes the freeze key, which keeps the frozen answers of different members apart.
    EXPECT_EQ(request->freezeKeyWithManager(manager_), computed) << "same recipe without sensitive data";
    request->setFreezeSensitiveData("member-1");
    EXPECT_NE(request->freezeKeyWithManager(manager_), computed);

    request->setCustomCacheKey("");
    EXPECT_EQ(request->cacheKeyWithManager(manager_), computed) << "an empty custom key is no key";
    request->setCustomCacheKey("feed");
    request->setCustomFreezeKey("frozen");
    EXPECT_EQ(request->cacheKey(), "feed");
    EXPECT_EQ(request->freezeKey(), "frozen");

    // The key filed on the URL request comes from the key block when there is one.
    request->cacheId = 1;
    // The block outranks the custom key "feed" when the key is computed for a manager. It is given
    // the request and the manager, so the result here is "block:" plus the URL plus ":with
    // manager".
    request->setCacheKeyBlock([](const LWAutoBaseRequest& r, const std::shared_ptr<PXObjectManager>& m) {
        return "block:" + r.requestUrl() + (m ? ":with manager" : "");
    });
    request->setFreezeKeyBlock([](const LWAutoBaseRequest&, const std::shared_ptr<PXObjectManager>&) {
        return std::string("frozen by block");
    });
    EXPECT_EQ(request->freezeKeyWithManager(manager_), "frozen by block");
    ASSERT_TRUE(run(request).result);
    EXPECT_EQ(sentRequest(request).lw_cacheKey(), "block:/lw/cache/item:with manager");
    EXPECT_EQ(request->cacheKey(), "feed") << "the custom key still answers cacheKey";
}

TEST_F(RequestDescriptionTest, FilteredParametersShareOneCacheEntry) {
    // Makes requests that differ only in ts. The filter removes ts from a copy of the parameters,
    // so stamps 100 and 200 both leave {"page": 1} for the key, and the second request finds the
    // answer of the first.
    auto make = [](int stamp) {
        auto r = std::make_shared<AutoRequest>();
        r->cacheId = 1;
        r->params = {{"page", 1}, {"ts", stamp}};
        r->setCacheParamsFilterBlock([](const LWAutoBaseRequest&, const nlohmann::json& params) {
            nlohmann::json kept = params;
            kept.erase("ts");
            return kept;
        });
        return r;
    };
    auto first = make(100);
    ASSERT_TRUE(run(first).result);
    // The answer is written to the cache after the caller has been told of it. Without this wait
    // the second request could start before the entry exists and go to the server.
    manager->waitForPendingWrites();
    auto second = make(200);
    ASSERT_TRUE(run(second).result);
    EXPECT_TRUE(second->isDataFromCache());
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kItemPath), 1);
    EXPECT_EQ(sentRequest(first).lw_cacheKey(), sentRequest(second).lw_cacheKey());

    auto unfiltered = std::make_shared<AutoRequest>();
    unfiltered->cacheId = 1;
    unfiltered->params = {{"page", 1}, {"ts", 300}};
    // This request is not started. Its key is computed directly and still contains ts, so it must
    // differ from the filtered one.
    EXPECT_NE(unfiltered->cacheKeyWithManager(manager_), sentRequest(first).lw_cacheKey());
}

TEST_F(RequestDescriptionTest, CustomRequestBlockRunsOnTheDecoratedStartOnly) {
    // The block runs if it is asked for by the flag or if a request type is given. An empty type
    // counts as none, so the last case behaves like the plain start.
    struct Case {
        const char* record;
        bool configNeedCustomRequest;
        std::optional<std::string> requestType;
        bool expectBlock;
    } cases[] = {
        {"plain start", false, std::nullopt, false},
        {"asked for", true, std::nullopt, true},
        {"request type given", false, "PXHTTPRequest", true},
        {"empty request type", false, "", false},
    };
    for (const Case& c : cases) {
        auto request = std::make_shared<AutoRequest>();
        request->setConfigNeedCustomRequest(c.configNeedCustomRequest);
        request->setCustomRequestType(c.requestType);
        int calls = 0;
        // calls is captured by reference, which works because run returns only once the request
        // has ended. Counting calls, and not just looking for the header, also catches a block
        // that runs twice.
        request->setCustomRequestBlock([&calls](LWAutoBaseRequest&, LWURLRequest& urlRequest) {
            ++calls;
            urlRequest.setValue("yes", "X-Custom");
        });
        EXPECT_EQ(request->needCustomRequest(), c.expectBlock) << c.record;
        ASSERT_TRUE(run(request).result) << c.record;
        EXPECT_EQ(calls, c.expectBlock ? 1 : 0) << c.record;
        EXPECT_EQ(server.requests().back().header("X-Custom"), c.expectBlock ? "yes" : "") << c.record;
    }
}

TEST_F(RequestDescriptionTest, ValidityTestFromThePropertyFailsTheRequest) {
    auto request = std::make_shared<AutoRequest>();
    int asked = 0;
    // The block sees the operation after mapping, so it can judge the model itself. The server
    // starts at version 1, and 1 > 1 is false, so the answer fails though it was received and
    // mapped. A missing item fails as well.
    request->setCustomValidResultBlock([&asked](const PXObjectRequestOperation& op) {
        ++asked;
        auto item = op.mappingResult()->firstObject<ItemAnswer>();
        return item && item->version > 1;
    });
    auto outcome = run(request);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(outcome.result);
    ASSERT_TRUE(outcome.error);

    // Version 2 passes the same test, 2 > 1. The block is read back from the first request, so
    // this also shows that the property returns a usable block; it still counts into asked, which
    // is in scope.
    KVRequestCache::setVersion(server, 2);
    auto again = std::make_shared<AutoRequest>();
    again->setCustomValidResultBlock(request->customValidResultBlock());
    EXPECT_TRUE(run(again).result);
}

TEST_F(RequestDescriptionTest, MultipartBodyReachesTheServerPartByPart) {
    // A file of a few megabytes with every byte value, read back by digest.
    std::string large(3 * 1024 * 1024 + 17, '\0');
    // 131 is odd, so any 256 neighbouring bytes within a run of 977 take all 256 values. The added
    // i / 977 shifts the pattern by one after each run, so blocks differ and a lost or swapped
    // piece changes the digest. The odd 17 bytes at the end keep the size off a round buffer
    // boundary.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    const auto file = container_.path() / "movie clip.bin";
    kvtest::writeFile(file, large);

    auto request = std::make_shared<AutoRequest>();
    request->method = "POST";
    request->url = KVRequestCache::kUploadPath;
    request->params = {{"title", "Spring & sale"}, {"count", 2}};
    bool appended = false;
    // No cache id or request type is set, so this is a plain start, and the block has to work
    // there too. The first part comes from memory, the second from a file; appended records
    // whether the file could be added.
    request->setCustomConstructingBlock([&](KVMultipartFormData& form) {
        form.appendPartWithFileData(bytes("{\"a\":1}"), "meta", "meta.json", "application/json");
        appended = form.appendPartWithFileURL(*NSURL::fileURLWithPath(file.string()), "clip", "clip\"1.bin",
                                              "application/octet-stream");
    });
    auto outcome = run(request);
    ASSERT_TRUE(outcome.result) << (outcome.error ? outcome.error->localizedDescription() : "");
    EXPECT_TRUE(appended);
    EXPECT_EQ(request->requestOperation()->mappingMetadata,
              (nlohmann::json{{"query", {{"parameters", request->params}}}}))
        << "the plain start's metadata, with the multipart body kept";
    const nlohmann::json answer = outcome.result->json;
    // rfind with position 0 tests for a prefix only. The boundary after it is not compared.
    EXPECT_EQ(answer["contentType"].get<std::string>().rfind("multipart/form-data; boundary=", 0), 0u);

    // The parameters become parts without file name or content type, as raw text: the number 2 is
    // one byte, and "Spring & sale" is 13 bytes with its ampersand unescaped. In the file name
    // clip"1.bin the quote is sent as %22, since a bare one would end the quoted name in the
    // part's header.
    struct Part {
        const char* name;
        std::string filename, contentType;
        size_t size;
        std::string digest;
    } expected[] = {
        {"count", "", "", 1, KVRequestCache::partDigest("2")},
        {"title", "", "", 13, KVRequestCache::partDigest("Spring & sale")},
        {"meta", "meta.json", "application/json", 7, KVRequestCache::partDigest("{\"a\":1}")},
        {"clip", "clip%221.bin", "application/octet-stream", large.size(), KVRequestCache::partDigest(large)},
    };
    // The count is checked first, because the search below would not notice an additional part.
    ASSERT_EQ(answer["parts"].size(), std::size(expected));
    for (const Part& want : expected) {
        // The server lists the parts by name.
        auto found = std::find_if(answer["parts"].begin(), answer["parts"].end(),
                                  [&](const nlohmann::json& p) { return p["name"] == want.name; });
        ASSERT_NE(found, answer["parts"].end()) << want.name;
        const nlohmann::json& part = *found;
        EXPECT_EQ(part["filename"], want.filename) << want.name;
        EXPECT_EQ(part["contentType"], want.contentType) << want.name;
        EXPECT_EQ(part["size"], want.size) << want.name;
        EXPECT_EQ(part["digest"], want.digest) << want.name;
    }
}

TEST_F(RequestDescriptionTest, MultipartWithAMissingFileSendsTheOtherParts) {
    auto request = std::make_shared<AutoRequest>();
    request->method = "POST";
    request->url = KVRequestCache::kUploadPath;
    NSErrorPtr fileError;
    // Adding the missing file reports its problem through fileError and contributes no part. It
    // does not stop the request, so a caller who needs the file must look at the error or the
    // return value.
    request->setCustomConstructingBlock([&](KVMultipartFormData& form) {
        form.appendPartWithFormData(bytes("kept"), "note");
        form.appendPartWithFileURL(*NSURL::fileURLWithPath((container_.path() / "gone.bin").string()), "clip",
                                   "gone.bin", "application/octet-stream", &fileError);
    });
    auto outcome = run(request);
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(fileError);
    ASSERT_EQ(outcome.result->json["parts"].size(), 1u);
    EXPECT_EQ(outcome.result->json["parts"][0]["name"], "note");
}

TEST_F(RequestDescriptionTest, MultipartFileGoneBeforeSendingFailsTheOperation) {
    const auto file = container_.path() / "clip.bin";
    kvtest::writeFile(file, std::string(300000, 'v'));
    NSErrorPtr error;
    // Builds the request directly on the manager, so the test can remove the file between building
    // and sending; a start through a request object would do both in one go.
    auto request = manager_->multipartFormRequestWithMethod(
        "POST", KVRequestCache::kUploadPath, {{"title", "gone"}},
        [&](KVMultipartFormData& form) {
            EXPECT_TRUE(form.appendPartWithFileURL(*NSURL::fileURLWithPath(file.string()), "clip", "clip.bin",
                                                   "application/octet-stream"));
        },
        &error);
    ASSERT_TRUE(request) << (error ? error->localizedDescription() : "");
    // The file stays on disk until the body is sent: the request holds a
    // stream of the right length, not the bytes.
    EXPECT_FALSE(request->HTTPBody());
    ASSERT_TRUE(request->HTTPBodyStream());
    EXPECT_EQ(request->valueForHTTPHeaderField("Content-Length"),
              std::to_string(request->HTTPBodyStream()->knownLength()));
    // The length is greater than the file's 300000 bytes because it also covers the boundaries,
    // the part headers and the title field.
    EXPECT_GT(request->HTTPBodyStream()->knownLength(), 300000);

    // The file must disappear after the length is fixed and before the operation is queued.
    // Removing it earlier would test the failing append, as in the previous test.
    std::filesystem::remove(file);
    MappedOutcome outcome;
    auto [success, failure] = outcomeCallbacks(outcome);
    manager_->enqueueObjectRequestOperation(manager_->objectRequestOperationWithRequest(request, success, failure));
    wait(outcome);
    EXPECT_FALSE(outcome.result) << "a body without its file is not a success";
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, NSURLErrorFileDoesNotExist) << outcome.error->localizedDescription();
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kUploadPath), 0) << "nothing went out";
}

TEST_F(RequestDescriptionTest, AcceptLanguageListsAtMostSixLanguages) {
    struct Case {
        const char* record;
        std::vector<std::string> languages;
        std::string header;
    } cases[] = {
        {"one language", {"zh-CN"}, "zh-CN;q=1"},
        {"three languages", {"zh-CN", "en", "fr"}, "zh-CN;q=1, en;q=0.9, fr;q=0.8"},
        {"seven languages",
         {"zh-CN", "en", "fr", "de", "ja", "ko", "es"},
         "zh-CN;q=1, en;q=0.9, fr;q=0.8, de;q=0.7, ja;q=0.6, ko;q=0.5"},
    };
    // The weight starts at 1 and drops by 0.1 per language, so the sixth gets 0.5. The seventh,
    // "es", is left out. The languages are set before each provider is created, so the new
    // provider picks them up.
    for (const Case& c : cases) {
        NSLocale::setPreferredLanguages(c.languages);
        auto provider = PXRequestProvider::requestProviderWithBaseURL(NSURL::URLWithString("https://api.test/"));
        EXPECT_EQ(provider->defaultValueForHeader("Accept-Language"), c.header) << c.record;
    }
    NSLocale::setPreferredLanguages({"en", "zh-CN"});
    auto plain = std::make_shared<PlainRequest>();
    plain->url = KVRequestCache::kItemPath;
    // The manager from the set-up was created before these languages were chosen, so a new one is
    // made to get the header onto the wire.
    manager_ = pinnedManager(server);
    ASSERT_TRUE(run(plain).result);
    EXPECT_EQ(server.requests().back().header("Accept-Language"), "en;q=1, zh-CN;q=0.9");
}

TEST_F(RequestDescriptionTest, UserAgentNamesTheAppInLatinLetters) {
    // The main bundle and the device profile are shared by the whole process, so the old path is
    // kept and put back at the end.
    const std::string previousBundle = NSBundle::mainBundle()->bundlePath();
    KVDeviceProfile::setCurrent("iPhoneX");
    struct Case {
        const char* record;
        nlohmann::json info;
        std::string agent;
    } cases[] = {
        {"executable and version",
         {{"CFBundleExecutable", "Korvane"}, {"CFBundleVersion", "7.2.1"}},
         "Korvane/7.2.1 (iPhone; iOS " + KVDeviceProfile::current().systemVersion + "; Scale/3.00)"},
        {"identifier without executable",
         {{"CFBundleIdentifier", "com.korvane.mall"}, {"CFBundleVersion", "1"}},
         "com.korvane.mall/1 (iPhone; iOS " + KVDeviceProfile::current().systemVersion + "; Scale/3.00)"},
        {"name in Chinese",
         {{"CFBundleExecutable", "商城"}, {"CFBundleVersion", "2"}},
         "shang cheng/2 (iPhone; iOS " + KVDeviceProfile::current().systemVersion + "; Scale/3.00)"},
    };
    // The executable name comes first, the bundle identifier stands in when it is absent, and
    // Chinese characters are transliterated, since a header value should stay within ASCII. Each
    // case writes its own bundle folder, agent-0 to agent-2, and makes it the main bundle before
    // the provider is created.
    for (const Case& c : cases) {
        const auto bundle = container_.path() / (std::string("agent-") + std::to_string(&c - cases) + ".bundle");
        kvtest::writeFile(bundle / "Info.json", c.info.dump());
        NSBundle::setMainBundlePath(bundle.string());
        auto provider = PXRequestProvider::requestProviderWithBaseURL(NSURL::URLWithString("https://api.test/"));
        EXPECT_EQ(provider->defaultValueForHeader("User-Agent"), c.agent) << c.record;
    }
    // The loop uses EXPECT for its check, which does not leave the function, so a wrong header
    // still reaches these restoring calls.
    NSBundle::setMainBundlePath(previousBundle);
    KVDeviceProfile::resetCurrent();
}

TEST_F(RequestDescriptionTest, DefaultHeadersAndAuthorization) {
    auto provider = PXRequestProvider::requestProviderWithBaseURL(NSURL::URLWithString("https://api.test/v2"));
    // The slash is added so that relative paths resolve below /v2/; without it, URL resolution
    // would replace the last segment "v2".
    EXPECT_EQ(provider->baseURL()->absoluteString(), "https://api.test/v2/");
    const auto defaults = provider->defaultHeaders();
    provider->setDefaultHeaders({});
    EXPECT_EQ(provider->defaultHeaders(), defaults) << "an empty map changes nothing";
    // A map that is not empty replaces the defaults as a whole. Nothing of the earlier headers
    // remains, only X-App.
    provider->setDefaultHeaders({{"X-App", "mall"}});
    EXPECT_EQ(provider->defaultHeaders(), (std::map<std::string, std::string>{{"X-App", "mall"}}));

    provider->setAuthorizationHeaderWithToken("abc");
    EXPECT_EQ(provider->defaultValueForHeader("Authorization"), "Token token=\"abc\"");
    // Replaces the token value, as both setters write the same header. The Basic scheme joins name
    // and password with a colon before Base64; the password may contain a colon itself, because
    // the first one separates the two.
    provider->setAuthorizationHeaderWithUsername("member", "pa:ss");
    EXPECT_EQ(provider->defaultValueForHeader("Authorization"), "Basic bWVtYmVyOnBhOnNz");
    provider->clearAuthorizationHeader();
    EXPECT_FALSE(provider->defaultValueForHeader("Authorization"));
    EXPECT_NE(provider->description().find("baseURL: https://api.test/v2/, defaultHeaders: {\"X-App\":\"mall\"}>"),
              std::string::npos)
        << provider->description();
}

// How often the item endpoint was asked, and how often with validators.
struct ItemCounts {
    // A conditional request is counted in both numbers: {2, 1} means two requests, one of which
    // carried validators.
    int requests, conditional;
};

TEST_F(RequestDescriptionTest, RevalidatedAnswerArrivesAsTheStoredOneWithItsModel) {
    const char* path = KVRequestCache::kItemPath;
    auto counts = [&] { return ItemCounts{hits(path), KVRequestCache::conditionalCount(server)}; };
    // The steps build on each other through the shared cache, clock and server counts, so they
    // cannot be reordered or run singly. The served number tells a stored body from a new one: it
    // stays at 1 when the 304 hands over the first answer and becomes 2 when the server sends a
    // full body again.
    struct Step {
        const char* record;
        std::function<void()> before;
        int served;        // the "served" count in the body the caller gets
        bool fromCache;    // the body came from the cache
        ItemCounts after;  // what reached the server so far
    } steps[] = {
        {"first answer, stored", [] {}, 1, false, {1, 0}},
        {"stale: revalidated, the 304 hands over the stored answer", [] { KVClock::advance(61); }, 1, true, {2, 1}},
        {"the 304's max-age made it fresh: asked without validators", [] {}, 2, false, {3, 1}},
        {"stale again, a 304 without lifetime",
         [&] {
             // From here on a 304 no longer renews the lifetime. The stored answer therefore
             // remains stale after this step, and the last step is conditional again without
             // moving the clock.
             KVRequestCache::setNotModifiedLifetime(server, false);
             KVClock::advance(61);
         },
         2,
         true,
         {4, 2}},
        {"still stale: revalidated again", [] {}, 2, true, {5, 3}},
    };
    for (const Step& step : steps) {
        step.before();
        auto request = std::make_shared<AutoRequest>();
        request->cacheId = 3;
        auto outcome = run(request);
        // The next step depends on what this one stored, so pending writes must be finished before
        // it starts.
        manager->waitForPendingWrites();
        ASSERT_TRUE(outcome.result) << step.record << ": "
                                    << (outcome.error ? outcome.error->localizedDescription() : "");
        auto item = outcome.result->firstObject<ItemAnswer>();
        ASSERT_TRUE(item) << step.record << ": the model is mapped";
        EXPECT_EQ(item->version, 1) << step.record;
        EXPECT_EQ(outcome.result->json["served"], step.served) << step.record;
        auto response = request->requestOperation()->HTTPRequestOperation()->response();
        ASSERT_TRUE(response) << step.record;
        EXPECT_EQ(response->statusCode(), 200) << step.record << ": never the bare 304";
        // An answer confirmed by a 304 counts as coming from the cache although the server was
        // asked, because its body is the stored one.
        EXPECT_EQ(request->isDataFromCache(), step.fromCache) << step.record;
        const ItemCounts now = counts();
        EXPECT_EQ(now.requests, step.after.requests) << step.record;
        EXPECT_EQ(now.conditional, step.after.conditional) << step.record;
    }
}

// A request that sends validators of its own: a 304 with nothing stored
// behind it has no model to give.
struct ConditionalRequest : PlainRequest {
    std::map<std::string, std::string> requestHeaderFieldValueDictionary() const override {
        // The inner quotes are part of the value: an entity tag is a quoted string in HTTP.
        return {{"If-None-Match", "\"v1\""}};
    }
};

TEST_F(RequestDescriptionTest, NotModifiedWithNothingStoredIsAFailure) {
    auto request = std::make_shared<ConditionalRequest>();
    request->url = KVRequestCache::kItemPath;
    // 304 is among the accepted status codes, so the failure expected below does not come from the
    // status check but from the mapping, which finds nothing to map.
    EXPECT_TRUE(request->statusCodes().count(304));
    auto outcome = run(request);
    EXPECT_EQ(KVRequestCache::conditionalCount(server), 1);
    EXPECT_FALSE(outcome.result) << "no success without a model";
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, PXMappingErrorNotFound);
}

// Records each step of its start, in order.
struct SteppedRequest : PlainRequest {
    bool decorated = false;
    // Not owned and not checked for null. It must be set before the start, and the vector must
    // outlive the request, since each step below writes to it.
    std::vector<std::string>* steps = nullptr;
    // Replaces the base's decision, so a test can choose between the two build functions without
    // setting a cache id or a request type.
    bool needCustomRequest() const override { return decorated; }
    std::string buildRequestFullPath() const override {
        steps->push_back("path");
        // The base's path is used with a query appended, which presumes that the URL has none yet.
        // The query seen by the server shows that the value returned here is the one sent.
        return PlainRequest::buildRequestFullPath() + "?from=steps";
    }
    PXObjectRequestOperationPtr buildRequestOperationWithManager(const std::shared_ptr<PXObjectManager>& manager,
                                                                 NSErrorPtr* error) override {
        // Recorded before calling the base, which is where the path is asked for; that is why
        // "plain build" precedes "path" in the expected order.
        steps->push_back("plain build");
        return PlainRequest::buildRequestOperationWithManager(manager, error);
    }
    PXObjectRequestOperationPtr buildCustomRequestOperationWithManager(const std::shared_ptr<PXObjectManager>& manager,
                                                                       NSErrorPtr* error) override {
        steps->push_back("custom build");
        return PlainRequest::buildCustomRequestOperationWithManager(manager, error);
    }
    LWURLRequestPtr customURLRequest(const LWURLRequestPtr& request,
                                     const std::shared_ptr<PXObjectManager>& manager) override {
        steps->push_back("decorate");
        // The header goes on the request that the base returns, not on the argument, because the
        // returned one is what is passed on.
        auto decoratedRequest = PlainRequest::customURLRequest(request, manager);
        decoratedRequest->setValue("yes", "X-Decorated");
        return decoratedRequest;
    }
    void configOperation(const PXObjectRequestOperationPtr& operation) override {
        steps->push_back("config");
        PlainRequest::configOperation(operation);
    }
    void handleSuccessfulResultWithRequest(const std::shared_ptr<LWBaseRequest>& request,
                                           const PXObjectRequestOperationPtr& operation,
                                           const PXMappingResult& result) override {
        steps->push_back("success");
        // Calling the base is needed for the caller's success block to be reached; the test checks
        // the outcome as well as the list of steps. The error step below works the same way.
        PlainRequest::handleSuccessfulResultWithRequest(request, operation, result);
    }
    void handleErrorWithRequest(const std::shared_ptr<LWBaseRequest>& request,
                                const PXObjectRequestOperationPtr& operation, const NSErrorPtr& error) override {
        steps->push_back("error");
        PlainRequest::handleErrorWithRequest(request, operation, error);
    }
};

// The path is asked for during the build, the decoration comes only with the custom build, and the
// configuration follows both. The outcome step comes last, and a missing path changes only that
// one.
TEST_F(RequestDescriptionTest, StartRunsItsOverridableStepsInOrder) {
    struct Case {
        bool decorated;
        std::string path;
        std::vector<std::string> steps;
        const char* decoratedHeader;
    } cases[] = {
        {false, KVRequestCache::kItemPath, {"plain build", "path", "config", "success"}, ""},
        {true, KVRequestCache::kItemPath, {"custom build", "path", "decorate", "config", "success"}, "yes"},
        {true, "/lw/cache/missing", {"custom build", "path", "decorate", "config", "error"}, "yes"},
    };
    for (const Case& c : cases) {
        // Declared before the request, so it is destroyed after it and the raw pointer stays
        // valid.
        std::vector<std::string> steps;
        auto request = std::make_shared<SteppedRequest>();
        request->url = c.path;
        request->decorated = c.decorated;
        request->steps = &steps;
        auto outcome = run(request);
        EXPECT_EQ(steps, c.steps) << c.path << (c.decorated ? " decorated" : " plain");
        // The expected outcome is read from the last listed step, so a new case needs no separate
        // flag for success.
        EXPECT_EQ(static_cast<bool>(outcome.result), c.steps.back() == "success") << "the caller hears the outcome";
        const auto sent = server.requests().back();
        EXPECT_EQ(sent.header("X-Decorated"), c.decoratedHeader);
        EXPECT_EQ(sent.query, "from=steps");
    }
}

TEST_F(RequestDescriptionTest, IsExecutingWhileTheAnswerIsUnderWay) {
    // The server withholds its answer for this path until release is called, which gives the test
    // a stretch of time in which the request is surely unfinished.
    KVRequestCache::HeldAnswer held(server);
    auto request = std::make_shared<PlainRequest>();
    request->url = KVRequestCache::kHeldPath;
    EXPECT_FALSE(request->isExecuting()) << "not started";
    DescribedOutcome outcome;
    auto [success, failure] = outcomeCallbacks(outcome);
    request->startWithManager(manager_, success, failure);
    // The operation need not be executing as soon as the start returns, so the main loop is run
    // until it is. The check of done after it confirms that this was seen before any outcome
    // arrived.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return request->isExecuting(); }));
    EXPECT_FALSE(outcome.done);
    // Has to come before the wait: as long as the answer is held, the outcome cannot arrive.
    held.release();
    wait(outcome);
    EXPECT_FALSE(request->isExecuting()) << "finished";
}

}  // namespace
