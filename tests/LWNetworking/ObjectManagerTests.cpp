// The object manager and request descriptions against the local server:
// requests built from paths and parameters, answers mapped to models,
// transports chosen, cache-aware and mock transports, and failures that never
// reach the network.
#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "LWNetworking/Core/LWHTTPModel.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"
#include "LWNetworking/Network/LWBaseRequest+Signal.h"
#include "LWNetworking/Network/LWBaseRequest.h"
#include "LWNetworking/Network/LWHTTPRequestOperation.h"
#include "LWNetworking/Network/LWOperationHelper.h"
#include "LWNetworking/Network/PXMIMETypeSerialization.h"
#include "LWNetworking/Network/PXObjectManager.h"
#include "LocalServer/KVRequestCacheServer.h"
#include "ManagerTestSupport.h"

namespace {

using namespace lwtest;

// Fixture for tests that drive the object manager against the local server. Two similar names are
// in play: manager_ is the object manager that builds and sends requests, while manager, without
// the underscore, is the object asked for cached responses and for pending cache writes. Every
// test starts with one response descriptor for ItemAnswer and a config delegate with no block, and
// changes only what it needs on top of that.
class ObjectManagerTest : public ServedManagerTest {
protected:
    void SetUp() override {
        ServedManagerTest::SetUp();
        manager_->addResponseDescriptor(PXResponseDescriptor::forModel<ItemAnswer>());
        // Without a block it answers no request, so the built one goes.
        manager_->configDelegate = configDelegate_;
    }
    // The cache-aware transport carries the manager's requests.
    void registerCacheAwareTransport() {
        // The null in the second place is the acceptance test. With none given the class refuses
        // nothing, so this transport carries requests as long as no accepting class was registered
        // before it.
        manager_->registerRequestOperationClass(
            {"LWHTTPRequestOperation", nullptr, [](LWURLRequestPtr r, std::shared_ptr<NSURL> base) {
                 return PXHTTPRequestOperationPtr(LWHTTPRequestOperation::create(std::move(r), std::move(base)));
             }});
    }
    // ... and every request it builds is cached by the default policy.
    void cacheEveryRequest() {
        registerCacheAwareTransport();
        // The delegate is asked for each request the manager builds, and the request it returns is
        // the one that goes out. Setting the block again replaces this one while the transport
        // registration stays, which a test can use to change only the cache settings.
        configDelegate_->block = [](const LWURLRequestPtr& r) {
            r->setLw_cachePolicy(1);
            return r;
        };
    }
    // The manager holds its config delegate weakly, so this member is what keeps the delegate
    // alive. Without an owner here the block would be gone before the first request was built.
    std::shared_ptr<BlockConfigDelegate> configDelegate_ = std::make_shared<BlockConfigDelegate>();
    // Sends one request and blocks until its outcome is in. The callbacks fill the local outcome,
    // so the wait has to come before the return. A nullptr for the parameters becomes JSON null
    // and adds nothing to the request. The result keeps the operation as well, which lets tests
    // inspect its class or transport afterwards.
    MappedOutcome send(const std::string& method, const std::string& path, const nlohmann::json& parameters) {
        MappedOutcome outcome;
        auto [success, failure] = outcomeCallbacks(outcome);
        manager_->sendRequest(method, path, parameters, success, failure);
        wait(outcome);
        return outcome;
    }
};

TEST_F(ObjectManagerTest, GetMapsAnswerAndEncodesQuery) {
    // The defaults and the call share the key "b" on purpose, so that the expected query shows
    // which of the two values wins.
    manager_->requestProvider()->defaultParams = {{"a", "1"}, {"b", "2"}};
    auto outcome = send("GET", "lw/cache/item", {{"b", "3"}, {"q", "x y&token=z"}});
    ASSERT_TRUE(outcome.result) << (outcome.error ? outcome.error->localizedDescription() : "");
    auto item = outcome.result->firstObject<ItemAnswer>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->path, "/lw/cache/item");
    // The call's b=3 replaces the default b=2 and the default a=1 is kept. Inside the value, the
    // space becomes %20, "&" becomes %26 and "=" becomes %3D, so "x y&token=z" stays a single
    // field.
    EXPECT_EQ(item->query, "a=1&b=3&q=x%20y%26token%3Dz");
    EXPECT_EQ(item->version, 1);
    // The server's own parsing is checked too: it must find no "token" field and get the original
    // text back for "q". That would catch an escape that only looks right in the echoed string.
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.params.count("token"), 0u) << "a value must not add a query field";
    EXPECT_EQ(sent.params.find("q")->second, "x y&token=z");
}

TEST_F(ObjectManagerTest, PostBodiesAndUnserialisableParameters) {
    // The pairs come out ordered by key, not as they were written here, so "n" precedes "name" in
    // the expected body. The "&" inside the value must be escaped or it would end the field.
    auto form = send("POST", KVRequestCache::kEchoPath, {{"name", "a&b"}, {"n", 2}});
    ASSERT_TRUE(form.result);
    EXPECT_EQ(form.result->json["echo"], "n=2&name=a%26b");
    EXPECT_EQ(server.requests().back().header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");

    // The provider keeps this setting for the rest of the test, so the empty object and the broken
    // string below are also written as JSON.
    manager_->requestProvider()->parameterEncoding = PXRequestProviderJSONParameterEncoding;
    auto json = send("POST", KVRequestCache::kEchoPath, {{"n", 2}});
    ASSERT_TRUE(json.result);
    EXPECT_EQ(json.result->json["echo"], R"({"n":2})");
    // Without an object, empty parameters are still the body.
    MappedOutcome empty;
    // This calls postObject directly, because the case under test is a null object combined with
    // an empty, but not null, parameter object. The body must be "{}" and not an empty string.
    auto [success, failure] = outcomeCallbacks(empty);
    manager_->postObject(nullptr, KVRequestCache::kEchoPath, nlohmann::json::object(), success, failure);
    wait(empty);
    ASSERT_TRUE(empty.result);
    EXPECT_EQ(empty.result->json["echo"], "{}");

    // The count is taken before the call, so the comparison afterwards shows whether the failed
    // request reached the server. The two bytes are not valid UTF-8, so no JSON text can hold
    // them, and the error has to come from building the request.
    const size_t before = server.requests().size();
    auto broken = send("POST", KVRequestCache::kEchoPath, {{"name", std::string("\xff\xfe")}});
    EXPECT_FALSE(broken.result);
    ASSERT_TRUE(broken.error);
    EXPECT_EQ(server.requests().size(), before) << "nothing is sent";
}

TEST_F(ObjectManagerTest, AnswerThatIsNotJsonIsAnError) {
    KVServerFault fault;
    fault.malformedJSON = true;
    // The fault is tied to one host, method and path, so just the GET of the item path gets a
    // malformed body. The error then has to come from reading the answer, since the request itself
    // reaches a working server.
    server.setFault(KVServerHost::API, "GET", KVRequestCache::kItemPath, fault);
    auto outcome = send("GET", KVRequestCache::kItemPath, nullptr);
    EXPECT_FALSE(outcome.result);
    EXPECT_TRUE(outcome.error);
}

TEST_F(ObjectManagerTest, FirstRegisteredAcceptingTransportCarriesTheRequest) {
    std::vector<std::string> used;
    // Makes a registration whose factory notes its name each time it builds an operation. The list
    // therefore shows which class was chosen, and a refusing class that was still asked to build
    // one would show up in it. The name is copied into the factory, while the list is shared by
    // reference and must outlive the requests.
    auto transport = [&](const std::string& name, bool accepts) {
        return PXHTTPOperationClass{name, [accepts](const LWURLRequest&) { return accepts; },
                                    [&used, name](LWURLRequestPtr r, std::shared_ptr<NSURL> base) {
                                        used.push_back(name);
                                        return PXHTTPRequestOperation::create(std::move(r), std::move(base));
                                    }};
    };
    manager_->registerRequestOperationClass(transport("refuses", false));
    manager_->registerRequestOperationClass(transport("first", true));
    manager_->registerRequestOperationClass(transport("second", true));
    // "refuses" is the oldest entry but is passed over, and "first" is older than "second", so
    // "first" carries this request.
    EXPECT_TRUE(send("GET", KVRequestCache::kItemPath, nullptr).result);
    // Registered again, "first" is the newest: the older "second" carries.
    manager_->registerRequestOperationClass(transport("first", true));
    EXPECT_TRUE(send("GET", KVRequestCache::kItemPath, nullptr).result);
    // Two requests leave exactly two names, so each request built one transport operation and no
    // other class was tried on the side.
    EXPECT_EQ(used, (std::vector<std::string>{"first", "second"}));
}

// Object request operation classes: each counts its runs' willFinish calls
// and notes whether the outcome was set by then.
template <int Tag>
struct CountingOperation : PXObjectRequestOperation {
    // The counters are atomic because operations finish on other queues while the test reads from
    // its own thread. The Tag parameter is used for nothing but making distinct types:
    // CountingOperation<1> and CountingOperation<2> behave alike but can be told apart by typeid.
    std::atomic<int> finishing{0};
    std::atomic<bool> outcomeSetWhenFinishing{false};
    // Looks at the result and the error at the moment of the call. The flag becomes true only if
    // one of them was already stored, which pins the order "outcome first, then willFinish".
    void willFinish() override {
        ++finishing;
        outcomeSetWhenFinishing = mappingResult().has_value() || error();
    }
};
struct RefusingOperation : PXObjectRequestOperation {
    // Static, because the manager has to ask the class before any operation of it exists. Refusing
    // everything makes the class a pure obstacle in the registration list.
    static bool canProcessRequest(const LWURLRequest&) { return false; }
};

TEST_F(ObjectManagerTest, RegisteredOperationClassRunsTheRequestsItTakes) {
    using First = CountingOperation<1>;
    using Second = CountingOperation<2>;
    // A registration that has no way to make an operation is turned down and reported by the
    // return value, for object operations and for HTTP operations alike. Had one of these been
    // kept, the first request below could pick an entry that makes nothing.
    EXPECT_FALSE(manager_->registerRequestOperationClass(PXObjectOperationClass{"", nullptr, nullptr}));
    EXPECT_FALSE(manager_->registerRequestOperationClass(PXObjectOperationClass{"nothing to make", nullptr, nullptr}));
    EXPECT_FALSE(manager_->registerRequestOperationClass(PXHTTPOperationClass{"nothing to make", nullptr, nullptr}));
    // Sends a real request and names the class that ran it. typeid on a reference to a polymorphic
    // object gives its dynamic type and matches exactly, so a derived class is not mistaken for
    // the plain operation. An unexpected class is returned by its type name, which makes the
    // failed comparison readable.
    auto ranBy = [this] {
        auto outcome = send("GET", KVRequestCache::kItemPath, nullptr);
        EXPECT_TRUE(outcome.result) << (outcome.error ? outcome.error->localizedDescription() : "");
        const PXObjectRequestOperation& operation = *outcome.operation;
        if (typeid(operation) == typeid(First)) return std::string("first");
        if (typeid(operation) == typeid(Second)) return std::string("second");
        if (typeid(operation) == typeid(PXObjectRequestOperation)) return std::string("plain");
        return std::string(typeid(operation).name());
    };
    EXPECT_EQ(ranBy(), "plain");

    ASSERT_TRUE(manager_->registerRequestOperationClass(PXObjectOperationClass::of<First>("first")));
    auto outcome = send("GET", KVRequestCache::kItemPath, nullptr);
    auto first = std::dynamic_pointer_cast<First>(outcome.operation);
    ASSERT_TRUE(first);
    // Exactly one willFinish per run: zero would mean the hook was skipped, two that the operation
    // finished twice.
    EXPECT_EQ(first->finishing, 1);
    EXPECT_TRUE(first->outcomeSetWhenFinishing);
    EXPECT_TRUE(std::dynamic_pointer_cast<First>(first->copy())) << "a copy is of the same class";

    // The steps build on each other, so their order matters. The list starts as [first], becomes
    // [first, second], then [second, first] when first is registered again, and [second] once
    // first is removed. After that it is [refusing, second] and finally empty. A stale entry of
    // first left at the front would show in the third step, because first would run instead of
    // second.
    struct Step {
        const char* record;
        std::function<void()> change;
        const char* ranBy;
    } steps[] = {
        {"a newer class that takes the request: the first registered still runs it",
         [&] { manager_->registerRequestOperationClass(PXObjectOperationClass::of<Second>("second")); }, "first"},
        {"registered again: first is the newest now",
         [&] { manager_->registerRequestOperationClass(PXObjectOperationClass::of<First>("first")); }, "second"},
        {"removed once: no earlier entry of it is left", [&] { manager_->unregisterRequestOperationClass("first"); },
         "second"},
        {"an older class that refuses is skipped",
         [&] {
             manager_->unregisterRequestOperationClass("second");
             manager_->registerRequestOperationClass(PXObjectOperationClass::of<RefusingOperation>("refusing"));
             manager_->registerRequestOperationClass(PXObjectOperationClass::of<Second>("second"));
         },
         "second"},
        {"all removed",
         [&] {
             manager_->unregisterRequestOperationClass("second");
             manager_->unregisterRequestOperationClass("refusing");
         },
         "plain"},
    };
    // Each change is applied to the registrations left by the step before it, and a fresh request
    // then shows which class is chosen. Running the steps in another order or on their own would
    // need other expected names.
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(ranBy(), step.ranBy) << step.record;
    }
}

TEST_F(ObjectManagerTest, CacheAwareTransportServesRepeatFromTheCache) {
    cacheEveryRequest();
    auto first = send("GET", KVRequestCache::kItemPath, nullptr);
    // The answer is delivered without waiting for the cache to be written. Without this wait the
    // second request could look before the entry is there and go to the server, which would make
    // the count below depend on timing.
    manager->waitForPendingWrites();
    auto second = send("GET", KVRequestCache::kItemPath, nullptr);
    ASSERT_TRUE(first.result && second.result);
    EXPECT_EQ(first.result->json, second.result->json);
    // The equal bodies alone would not prove a cached answer, since the server could have sent the
    // same content twice. The single request on the server does.
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kItemPath), 1);
}

// An answer that reaches the failure callback is never stored: with ten
// minutes of default caching, the repeat still goes to the server (and maps
// as it comes). An answer that maps is stored and serves the repeat.
TEST_F(ObjectManagerTest, AnswerThatFailsToMapIsNeverServedFromTheCache) {
    // Called for its transport registration. The block it installs is replaced right after with
    // one that also sets how long an answer may be kept.
    cacheEveryRequest();
    configDelegate_->block = [](const LWURLRequestPtr& r) {
        r->setLw_cachePolicy(1);
        // The long lifetime matters to the result: with it, a second request to the server can be
        // put down to the answer not having been stored and not to an entry that ran out in
        // between.
        r->setLw_cacheExpireTimeInterval(600);
        return r;
    };
    // Builds an object whose "path" holds arrays nested to the given depth. For depth 2 the text
    // is {"path":[[]]}. The brackets always balance, so the text is well formed and what is tested
    // is the depth.
    auto nested = [](size_t depth) { return R"({"path":)" + std::string(depth, '[') + std::string(depth, ']') + "}"; };
    // The number cases sit just outside what an integer field can take: too large, too small, not
    // whole, and 2^64, which is one more than the largest unsigned 64-bit value,
    // 18446744073709551615. The last case maps and acts as the control, showing that the same
    // setup does store a good answer.
    struct Case {
        const char* record;
        std::string body;
        bool maps;
    } cases[] = {
        {"an integer field given 1e300", R"({"version": 1e300})", false},
        {"an integer field given -1e300", R"({"version": -1e300})", false},
        {"an integer field given a fraction", R"({"version": 1.5})", false},
        {"an integer field given 2^64", R"({"version": 18446744073709551616})", false},
        {"5,000 levels deep", nested(5000), false},
        {"100,000 levels deep", nested(100000), false},
        {"an answer that maps", R"({"path": "/fine", "version": 3})", true},
    };
    const std::string path = "/lw/test/answer";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case routes the same path again with its own body. The handler refers to the
        // element in the cases array, which lives through both requests of the case.
        server.route(KVServerHost::API, "GET", path,
                     [&c](const KVServerRequest&) { return KVServerResponse::text(c.body, "application/json"); });
        // Clearing the log here lets the count at the end of the pass cover this case's two
        // requests alone.
        server.clearRequests();
        const nlohmann::json query = {{"case", i}};  // a cache entry of its own
        auto first = send("GET", path, query);
        manager->waitForPendingWrites();
        auto second = send("GET", path, query);
        EXPECT_EQ(first.result.has_value(), c.maps) << c.record;
        EXPECT_EQ(second.result.has_value(), c.maps) << c.record;
        // A case that maps must show 1 request, the repeat being served from the cache. A case
        // that fails must show 2, because a stored bad answer would have spared the second trip.
        EXPECT_EQ(server.requests(KVServerHost::API, path).size(), c.maps ? 1u : 2u) << c.record;
    }
}

// An operation lives while its request is out and is released once its
// outcome was delivered, through every transport: a cycle between it and its
// HTTP operation would keep both, their sessions and their notification
// observers for the rest of the process.
TEST_F(ObjectManagerTest, DeliveredOperationsAreReleased) {
    auto useCacheAware = [this] {
        manager_->registerRequestOperationClass(
            {"LWHTTPRequestOperation", nullptr, [](LWURLRequestPtr r, std::shared_ptr<NSURL> base) {
                 return PXHTTPRequestOperationPtr(LWHTTPRequestOperation::create(std::move(r), std::move(base)));
             }});
    };
    // Turns on the mock transport and gives every built request a ready answer text. The block
    // stays on the delegate, so this setup belongs in the last case.
    auto useMock = [this] {
        LWBaseRequest::enableMockTestInManager(manager_);
        configDelegate_->block = [](const LWURLRequestPtr& r) {
            r->lw_mockResponseString = R"({"path":"/mocked","version":7})";
            return r;
        };
    };
    // The setups are not undone between cases, so the order counts. The two URL session cases run
    // while no other transport is registered, one ending in success and one in a 404, and the
    // cache-aware and mock transports are added after them.
    struct Case {
        const char* record;
        std::function<void()> setUp;
        std::string path;
        bool succeeds;
    } cases[] = {
        {"URL session transport", [] {}, KVRequestCache::kItemPath, true},
        {"URL session transport, 404", [] {}, std::string(KVRequestCache::kPagePrefix) + "99", false},
        {"cache-aware transport", useCacheAware, KVRequestCache::kItemPath, true},
        {"mock transport", useMock, KVRequestCache::kItemPath, true},
    };
    for (const Case& c : cases) {
        c.setUp();
        // Weak pointers watch the two objects without owning them. They are declared outside the
        // inner block so they can still be asked after every strong reference in it has gone.
        std::weak_ptr<PXObjectRequestOperation> operation;
        std::weak_ptr<PXHTTPRequestOperation> transport;
        {
            // The outcome holds a strong reference to the operation, and so may the callbacks made
            // from it. Closing this block drops them, otherwise the test itself would keep the
            // operation alive and the checks below would fail for the wrong reason.
            MappedOutcome outcome;
            auto [success, failure] = outcomeCallbacks(outcome);
            auto started = manager_->getObjectsAtPath(c.path, nullptr, success, failure);
            ASSERT_TRUE(started) << c.record;
            operation = started;
            transport = started->HTTPRequestOperation();
            // The test gives up its own reference while the request is still out. From here on the
            // operation has to be kept alive by the machinery running it, which the wait that
            // follows depends on.
            started.reset();
            wait(outcome);
            EXPECT_EQ(outcome.result.has_value(), c.succeeds) << c.record;
        }
        // Work still queued on the main loop may hold the operation for a moment after delivery.
        // Letting the loop run dry first means that whatever survives is held by something
        // lasting, such as a reference cycle.
        RunLoop::main().runUntilIdle(10);
        EXPECT_TRUE(operation.expired()) << c.record;
        EXPECT_TRUE(transport.expired()) << c.record;
    }
}

TEST_F(ObjectManagerTest, TenThousandConcurrentRequestsEachGetTheirOwnAnswer) {
    // Cached by the default policy. Half the addresses are stored first; then
    // ten thousand requests go out at once from several threads: those of
    // the stored addresses are answered from the cache as they come, and one
    // in twenty asks for an address not stored yet and goes to the server,
    // side by side with the others. None may see another address's answer,
    // and a stored address is never asked for again.
    cacheEveryRequest();
    // With these numbers 10000 / 20 = 500 requests go to addresses 25 to 49, which is 20 for each
    // of those 25 addresses. The other 9,500 are spread over the stored addresses 0 to 24.
    constexpr int kRequests = 10000, kAddresses = 50, kStored = 25, kThreads = 4, kEveryToNetwork = 20;
    std::atomic<int> done{0}, succeeded{0}, wrongAnswer{0};
    auto get = [&](int address) {
        // The expected query is copied into the success callback, because get returns long before
        // the answer comes. The counters are taken by reference and live in the test body, which
        // waits for all requests before it ends.
        const std::string expected = "n=" + std::to_string(address);
        manager_->getObjectsAtPath(
            KVRequestCache::kItemPath, {{"n", address}},
            [&, expected](const PXObjectRequestOperationPtr&, const PXMappingResult& result) {
                auto item = result.firstObject<ItemAnswer>();
                // The server echoes the query it was asked with, so an answer that belongs to
                // another address carries another "n" and is counted here. A result with no item
                // counts as wrong too.
                if (!item || item->query != expected) ++wrongAnswer;
                ++succeeded;
                // Raised last, so once done has reached its target the other two counters are
                // final. The failure callback raises done as well, so a failed request cannot
                // leave the test waiting and shows up as a shortfall in succeeded.
                ++done;
            },
            [&](const PXObjectRequestOperationPtr&, const NSErrorPtr&) { ++done; });
    };
    // The first 25 addresses are fetched once and their writes awaited before any thread starts.
    // That is what allows the strict check later that none of them is asked for a second time.
    for (int address = 0; address < kStored; ++address) get(address);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done == kStored; }));
    manager->waitForPendingWrites();
    ASSERT_EQ(succeeded, kStored);
    // The counters are reset so the big run is counted from zero. This is done while nothing is in
    // flight, as the condition above has just established.
    done = 0;
    succeeded = 0;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The threads share the range by stride: thread t takes t, t + 4, t + 8 and so on, so
            // each index is used once. For i = 40 the address is 25 + (40 / 20) % 25 = 27 and goes
            // to the network; for i = 41 it is 41 % 25 = 16 and is already stored. Multiples of 20
            // are also multiples of 4, so thread 0 issues all the network requests.
            for (int i = t; i < kRequests; i += kThreads)
                get(i % kEveryToNetwork == 0 ? kStored + (i / kEveryToNetwork) % (kAddresses - kStored) : i % kStored);
        });
    }
    // Joining here waits only for the requests to be issued, not for their answers. The callbacks
    // arrive on the main queue, so they are delivered once the loop below runs.
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done == kRequests; }, 300)) << done << " of " << kRequests;
    EXPECT_EQ(wrongAnswer, 0);
    EXPECT_EQ(succeeded, kRequests);
    std::map<std::string, int> asked;  // by the "n" query field
    for (const auto& request : server.requests(KVServerHost::API, KVRequestCache::kItemPath))
        if (auto n = request.params.find("n"); n != request.params.end()) ++asked[n->second];
    // A stored address must have been asked exactly once, in the warm-up. For the others more than
    // one request is allowed, because several can miss before the first answer has been written.
    // Reading asked[n] for an address not seen yields 0, so a missing one fails the check.
    for (int address = 0; address < kAddresses; ++address) {
        const std::string n = std::to_string(address);
        if (address < kStored)
            EXPECT_EQ(asked[n], 1) << "n=" << n;
        else
            EXPECT_GE(asked[n], 1) << "n=" << n;
    }
    // Upper bound for the whole test: 25 warm-up requests plus 10000 / 20 = 500 that may go to the
    // network, 525 in all. Any more would mean that stored addresses had been fetched again.
    EXPECT_LE(hits(KVRequestCache::kItemPath), kStored + kRequests / kEveryToNetwork);
}

TEST_F(ObjectManagerTest, CancelAllGetsLeavesPostsAlone) {
    KVServerFault slow;
    // The delay keeps the GET in flight long enough for the cancel to find it. Without it the
    // answer could arrive first and there would be nothing left to cancel.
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
        nullptr, KVRequestCache::kEchoPath, {{"x", 1}}, [&](auto&, auto&) { post.done = true; },
        [&](auto&, const NSErrorPtr& e) {
            post.error = e;
            post.done = true;
        });
    // Confirms that both operations are still enqueued, so the survival of the POST below is due
    // to the method filter and not to its having left the queue already.
    EXPECT_EQ(manager_->enqueuedObjectRequestOperationsWithMethod(PXRequestMethodAny).size(), 2u);
    // The value 1 selects GET, as the two checks below show: the GET ends with an error and the
    // POST with none.
    manager_->cancelAllObjectRequestOperationsWithMethod(1);
    // A cancelled operation still reports, through its failure callback, so waiting for both flags
    // ends. The error then tells the cancelled request from the one that went through.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return get.done && post.done; }));
    EXPECT_TRUE(get.error);
    EXPECT_FALSE(post.error);
}

TEST_F(ObjectManagerTest, DeleteWithNothingToMapSucceedsOtherMethodsFail) {
    // Both methods get the same two answers, an empty 204 and an object wrapped in "data", so any
    // difference in the outcome comes from the method alone.
    for (const char* method : {"GET", "DELETE"}) {
        server.route(KVServerHost::API, method, "/lw/test/empty",
                     [](const KVServerRequest&) { return KVServerResponse::text("", "application/json", 204); });
        server.route(KVServerHost::API, method, "/lw/test/wrapped", [](const KVServerRequest&) {
            return KVServerResponse::json({{"data", {{"path", "/wrapped"}, {"version", 3}}}});
        });
    }
    // Each row pairs a request with one descriptor and the outcome expected. Looking for something
    // and not finding it is an error for GET but a success with no objects for DELETE. The rows at
    // "data" show that DELETE still maps what is there.
    struct Case {
        std::string method, path;
        std::optional<std::string> keyPath;
        PXRequestMethod descriptorMethod;
        long errorCode;  // 0: success
        size_t objects;
    } cases[] = {
        {"DELETE", "/lw/test/empty", std::nullopt, PXRequestMethodAny, 0, 0},
        {"GET", "/lw/test/empty", std::nullopt, PXRequestMethodAny, PXMappingErrorNotFound, 0},
        {"DELETE", "/lw/test/wrapped", "missing", PXRequestMethodAny, 0, 0},
        {"GET", "/lw/test/wrapped", "missing", PXRequestMethodAny, PXMappingErrorNotFound, 0},
        {"DELETE", "/lw/test/wrapped", "data", PXRequestMethodAny, 0, 1},
        {"GET", "/lw/test/wrapped", "data", PXRequestMethodAny, 0, 1},
        // No descriptor for the method at all: nothing was looked for, nothing is missing.
        {"GET", "/lw/test/wrapped", "missing", 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path + " at " + c.keyPath.value_or("(root)"));
        // Built for each row and handed to the operation directly, so the fixture's own descriptor
        // plays no part. Without a key path the model is looked for at the root of the answer,
        // with one only at that key.
        auto descriptor = PXResponseDescriptor::forModel<ItemAnswer>(c.keyPath);
        descriptor.method = c.descriptorMethod;
        NSErrorPtr error;
        MappedOutcome outcome;
        auto [success, failure] = outcomeCallbacks(outcome);
        auto operation = manager_->objectRequestOperationWithRequest(
            manager_->requestWithMethod(c.method, c.path, nullptr, &error), {descriptor}, success, failure);
        manager_->enqueueObjectRequestOperation(operation);
        wait(outcome);
        // The error rows end here and move on to the next, so the code below may read
        // outcome.result without its being empty.
        if (c.errorCode) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->domain, PXMappingErrorDomain);
            EXPECT_EQ(outcome.error->code, c.errorCode);
            EXPECT_FALSE(operation->mappingResult());
            // The answer stays readable as the response object.
            const nlohmann::json wrapped = {{"data", {{"path", "/wrapped"}, {"version", 3}}}};
            // The wrapped answer was parsed and is kept even though nothing in it matched the key
            // path. The 204 had no body, so its response object is JSON null.
            EXPECT_EQ(operation->responseObject(), c.path == "/lw/test/wrapped" ? wrapped : nlohmann::json());
            continue;
        }
        ASSERT_TRUE(outcome.result) << (outcome.error ? outcome.error->localizedDescription() : "");
        ASSERT_EQ(outcome.result->array.size(), c.objects);
        if (c.objects) EXPECT_EQ(outcome.result->firstObject<ItemAnswer>()->version, 3);
    }
}

// Answers are mapped and tested on the one shared mapping queue, off the
// main thread; the outcome goes to the callbacks given, even when the stored
// ones were cleared before it came. A failed validity test keeps the mapped
// objects in its error and a finished mapping; a failed mapping never
// finished.
TEST_F(ObjectManagerTest, MappingRunsOnTheSharedQueueAndOutcomesReachTheGivenCallbacks) {
    server.route(KVServerHost::API, "GET", "/lw/test/huge", [](const KVServerRequest&) {
        return KVServerResponse::text(R"({"version": 1e300})", "application/json");
    });
    constexpr long kModelError = 1;  // of the model's own domain
    struct Case {
        const char* record;
        std::string path;
        bool valid;
        long errorCode;  // 0: success
        bool mappingFinished;
    } cases[] = {
        {"a valid answer", KVRequestCache::kItemPath, true, 0, true},
        {"an answer failing the validity test", KVRequestCache::kItemPath, false, PXMappingErrorFromMappingResult,
         true},
        {"an answer that does not map", "/lw/test/huge", true, kModelError, false},
    };
    for (const Case& c : cases) {
        NSErrorPtr error;
        MappedOutcome outcome;
        auto [success, failure] = outcomeCallbacks(outcome);
        auto operation =
            manager_->objectRequestOperationWithRequest(manager_->requestWithMethod("GET", c.path, nullptr, &error),
                                                        manager_->responseDescriptors(), success, failure);
        std::string testedOn;
        // The test runs on another queue and writes into a local variable. That works because the
        // wait below does not return before the outcome is in, and the validity test runs before
        // that.
        operation->validResultBlock = [&](const PXObjectRequestOperation&) {
            testedOn = dispatch_current_queue_label();
            return c.valid;
        };
        // Done before the operation is enqueued, so its stored callbacks are gone for the entire
        // run. The next line confirms it; the wait further down can end only if the outcome still
        // reaches the callbacks passed in above.
        operation->clearCompletionBlocks();
        EXPECT_FALSE(operation->successBlock()) << c.record;
        manager_->enqueueObjectRequestOperation(operation);
        wait(outcome);
        ASSERT_TRUE(outcome.done) << c.record;
        EXPECT_EQ(outcome.error ? outcome.error->code : 0, c.errorCode) << c.record;
        EXPECT_EQ(operation->mappingDidFinishDate().has_value(), c.mappingFinished) << c.record;
        EXPECT_TRUE(operation->mappingDidStartDate()) << c.record;
        const std::string state = c.errorCode ? "state: Failed" : "state: Successful";
        // The description must name the final state, the cancel flag and the method together.
        // Searching for one joined text also fixes the order in which they appear.
        EXPECT_NE(operation->description().find(state + ", isCancelled=NO, request: GET https://127.0.0.1"),
                  std::string::npos)
            << c.record << ": " << operation->description();
        // When mapping itself fails the validity test does not run, so testedOn is still empty and
        // the queue check below would not apply.
        if (c.errorCode == kModelError) continue;  // never tested
        EXPECT_EQ(testedOn, "PXObjectRequestOperation Response Mapping Queue") << c.record;
        if (c.errorCode == PXMappingErrorFromMappingResult) {
            // The user info holds values as std::any, and any_cast throws unless the exact stored
            // type is named. The list is therefore read as a vector of the base model type, and
            // the single element is cast down to ItemAnswer afterwards.
            auto objects = std::any_cast<std::vector<std::shared_ptr<LWHTTPModel>>>(
                outcome.error->userInfo.at(PXMappingErrorObjectsKey));
            ASSERT_EQ(objects.size(), 1u) << c.record;
            EXPECT_EQ(std::dynamic_pointer_cast<ItemAnswer>(objects[0])->path, KVRequestCache::kItemPath);
        }
    }
}

// The transport reports on the shared operation queue, so an HTTP failure
// finishes there, and takes only the content types the serialization
// registry knows; the callbacks still arrive on the main queue.
TEST_F(ObjectManagerTest, TransportReportsOnTheOperationQueueAndTakesRegisteredTypesOnly) {
    // The test steers the answer through the query: "type" sets the content type and "status" the
    // status code, which is 200 when left out. The body is the same valid JSON each time, so a
    // refusal can only come from the type or the status. "type" has no default, so each request
    // must carry it.
    server.route(KVServerHost::API, "GET", "/lw/test/typed", [](const KVServerRequest& request) {
        const auto status = request.params.find("status");
        return KVServerResponse::text(R"({"path": "/typed", "version": 3})", request.params.find("type")->second,
                                      status == request.params.end() ? 200 : std::stoi(status->second));
    });
    const std::string operationQueue = "org.zephrin.network.object-request-operation-queue";
    struct Case {
        const char* type;
        int status;
        long errorCode;  // 0: success
    } cases[] = {
        {"application/json", 200, 0},
        {"application/json; charset=utf-8", 200, 0},
        {"application/json", 500, LWNetworkingErrorUnacceptableStatus},
        {"text/html", 200, LWNetworkingErrorUnacceptableContentType},
        {"text/plain", 200, LWNetworkingErrorUnacceptableContentType},
    };
    for (const Case& c : cases) {
        std::string finishedOn, reportedOn;
        // Notes the queue on which the operation announced that it had finished. The observer
        // writes into a local of this pass, so it has to be removed before the pass ends, and it
        // is, right after the wait.
        id observer = NSNotificationCenter::defaultCenter()->addObserverForName(
            PXObjectRequestOperationDidFinishNotification, nullptr, nullptr,
            [&finishedOn](const NSNotification&) { finishedOn = dispatch_current_queue_label(); });
        MappedOutcome outcome;
        auto [success, failure] = outcomeCallbacks(outcome);
        // The callbacks are wrapped to note the queue they run on before passing the outcome
        // along. The captures written as success = success make copies, because before C++20 a
        // lambda cannot capture a structured binding directly.
        manager_->sendRequest(
            "GET", "/lw/test/typed", {{"type", c.type}, {"status", std::to_string(c.status)}},
            [&, success = success](const PXObjectRequestOperationPtr& op, const PXMappingResult& result) {
                reportedOn = dispatch_current_queue_label();
                success(op, result);
            },
            [&, failure = failure](const PXObjectRequestOperationPtr& op, const NSErrorPtr& error) {
                reportedOn = dispatch_current_queue_label();
                failure(op, error);
            });
        wait(outcome);
        NSNotificationCenter::defaultCenter()->removeObserver(observer);
        EXPECT_EQ(outcome.error ? outcome.error->code : 0, c.errorCode) << c.type << " " << c.status;
        if (c.errorCode) {
            ASSERT_TRUE(outcome.error) << c.type << " " << c.status;
            EXPECT_EQ(outcome.error->domain, LWNetworkingErrorDomain) << c.type << " " << c.status;
            // Checked for failures alone: these are finished by the transport, on the operation
            // queue. A success goes through mapping first, and where it finishes is left open
            // here.
            EXPECT_EQ(finishedOn, operationQueue)
                << c.type << " " << c.status << ": the transport's failure finishes there";
        } else {
            ASSERT_TRUE(outcome.result) << c.type << " " << c.status;
            EXPECT_EQ(outcome.result->firstObject<ItemAnswer>()->version, 3) << c.type << " " << c.status;
        }
        EXPECT_EQ(reportedOn, "com.apple.main-thread") << c.type << " " << c.status;
    }
    EXPECT_EQ(dispatch_queue_get_label(PXObjectRequestOperation::dispatchQueue()), operationQueue);
    // JSON is the only type registered at this point, which explains the refusal of text/html and
    // text/plain above. A registration left behind by another test would fail here.
    EXPECT_EQ(PXMIMETypeSerialization::registeredMIMETypes(), std::set<std::string>{PXMIMETypeJSON});

    // A type registered later is taken by the operations made from then on,
    // and its answers are read by its own serialization.
    PXSerialization html = *PXMIMETypeSerialization::serializationForMIMEType(PXMIMETypeJSON);
    // A copy of the JSON serialization whose reader ignores the bytes and answers version 13. The
    // server's body says version 3, so reading 13 below shows that the answer went through this
    // reader.
    html.objectFromData = [](const NSData&, NSErrorPtr*) -> std::optional<nlohmann::json> {
        return nlohmann::json{{"path", "/html"}, {"version", 13}};
    };
    ASSERT_TRUE(PXMIMETypeSerialization::registerSerialization("text/html", html));
    const auto registered = send("GET", "/lw/test/typed", {{"type", "text/html"}});
    // The registry is shared by the whole process, so the type is removed before the first
    // assertion that could leave the test early.
    PXMIMETypeSerialization::unregisterSerialization("text/html");
    ASSERT_TRUE(registered.result) << (registered.error ? registered.error->localizedDescription() : "");
    EXPECT_EQ(registered.result->firstObject<ItemAnswer>()->version, 13);
    const auto& transport = registered.operation->HTTPRequestOperation();
    EXPECT_EQ(transport->completionQueue(), PXObjectRequestOperation::dispatchQueue());
    // The type has been unregistered by now, yet this operation still lists it. The accepted types
    // are settled when the operation is made and later changes to the registry do not reach it.
    EXPECT_EQ(transport->acceptableContentTypes(), (std::set<std::string>{PXMIMETypeJSON, "text/html"}));
}

// The status codes the descriptors name are the ones the transport takes.
TEST_F(ObjectManagerTest, StatusCodesOfTheDescriptorsAreTheAcceptedOnes) {
    // The body would map without trouble, so the status 422 is the only thing that can make the
    // request fail.
    server.route(KVServerHost::API, "GET", "/lw/test/refused", [](const KVServerRequest&) {
        return KVServerResponse::json({{"path", "/refused"}, {"version", 422}}, 422);
    });
    // An empty set of codes stands for 200 to 299 and not for "any status", so the third case must
    // fail just as the second does.
    struct Case {
        const char* record;
        std::set<long> codes;
        bool maps;
    } cases[] = {
        {"a descriptor naming 422", {422}, true},
        {"a descriptor naming other codes", {200, 201}, false},
        {"a descriptor naming none (200-299)", {}, false},
    };
    for (const Case& c : cases) {
        auto descriptor = PXResponseDescriptor::forModel<ItemAnswer>();
        descriptor.statusCodes = c.codes;
        NSErrorPtr error;
        MappedOutcome outcome;
        auto [success, failure] = outcomeCallbacks(outcome);
        auto operation = manager_->objectRequestOperationWithRequest(
            manager_->requestWithMethod("GET", "/lw/test/refused", nullptr, &error), {descriptor}, success, failure);
        manager_->enqueueObjectRequestOperation(operation);
        wait(outcome);
        // An assertion that stops the test, so the result is read below only when it is there.
        ASSERT_EQ(outcome.result.has_value(), c.maps) << c.record;
        if (c.maps) EXPECT_EQ(outcome.result->firstObject<ItemAnswer>()->version, 422) << c.record;
    }
}

TEST_F(ObjectManagerTest, ParametersAreWrittenInTheProvidersStringEncoding) {
    auto provider = manager_->requestProvider();
    // The provider is shared by all requests of this test, and each change of encoding holds until
    // the next one.
    provider->stringEncoding = NSGBKStringEncoding;
    auto form = send("POST", KVRequestCache::kEchoPath, {{"name", "中文"}, {"n", 2}});
    ASSERT_TRUE(form.result) << (form.error ? form.error->localizedDescription() : "");
    // In GBK the first character is the bytes D6 D0 and the second CE C4, each byte written as one
    // percent escape. In UTF-8 each would have taken three bytes. The content type must name the
    // same encoding, or the server could not read the field.
    EXPECT_EQ(form.result->json["echo"], "n=2&name=%D6%D0%CE%C4");
    EXPECT_EQ(server.requests().back().header("Content-Type"), "application/x-www-form-urlencoded; charset=gbk");

    // The same encoding applies to a GET, where the parameters are written into the query instead
    // of a body.
    auto query = send("GET", KVRequestCache::kItemPath, {{"q", "中"}});
    ASSERT_TRUE(query.result);
    EXPECT_EQ(query.result->firstObject<ItemAnswer>()->query, "q=%D6%D0");

    // What the encoding cannot write is refused before anything is sent,
    // naming the parameter but not its value.
    const size_t before = server.requests().size();
    // Latin-1 has no Chinese characters, so this value cannot be written. The two checks on the
    // message make sure the error helps to find the field without putting its content into logs.
    provider->stringEncoding = NSISOLatin1StringEncoding;
    auto latin = send("POST", KVRequestCache::kEchoPath, {{"password", "秘密"}});
    ASSERT_TRUE(latin.error);
    EXPECT_NE(latin.error->localizedDescription().find("\"password\""), std::string::npos);
    EXPECT_EQ(latin.error->localizedDescription().find("秘密"), std::string::npos);
    provider->stringEncoding = NSUTF16StringEncoding;  // a form cannot be written in it at all
    EXPECT_TRUE(send("GET", KVRequestCache::kItemPath, {{"q", "a"}}).error);
    provider->stringEncoding = NSGBKStringEncoding;
    provider->parameterEncoding = PXRequestProviderJSONParameterEncoding;  // JSON is UTF-8 only
    EXPECT_TRUE(send("POST", KVRequestCache::kEchoPath, {{"n", 2}}).error);
    // One check covers the three refused requests: the Latin-1 form, the UTF-16 query and the JSON
    // body in GBK. None of them may have added to the server's log.
    EXPECT_EQ(server.requests().size(), before);

    provider->stringEncoding = NSASCIIStringEncoding;
    auto ascii = send("POST", KVRequestCache::kEchoPath, {{"name", "é"}});
    ASSERT_TRUE(ascii.result);
    EXPECT_EQ(ascii.result->json["echo"], R"({"name":"\u00e9"})");
    EXPECT_EQ(server.requests().back().header("Content-Type"), "application/json; charset=us-ascii");
}

// GET lw/cache/item as a request description.
struct ItemRequest : LWBaseRequest {
    nlohmann::json params;
    std::optional<std::string> key;
    std::string requestUrl() const override { return "/lw/cache/item"; }
    nlohmann::json requestParams() const override { return params; }
    // The "&" in this value checks the escaping of query parameters that a class declares itself.
    // In the address it must appear as sort=new%26old, ahead of the fields that come from params.
    nlohmann::json urlQueryParams() const override { return {{"sort", "new&old"}}; }
    std::vector<PXResponseDescriptor> responseDescriptors() const override {
        return {PXResponseDescriptor::forModel<ItemAnswer>()};
    }
    // Left unset, the key is computed from the request. Two requests given the same text here
    // share one cache entry.
    std::optional<std::string> customCacheKey() const override { return key; }
};

struct RecordingDelegate : LWRequestDelegate {
    // Not owned: the vector belongs to the caller and has to outlive the delegate. Sharing it with
    // the completion blocks puts both kinds of event into one list, which is how their order can
    // be compared.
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
        // The parameter called manager hides the fixture's cache member of the same name within
        // this method. When it is left null, the request picks its own object manager.
        std::vector<std::string> events;
        // The delegate is held by this frame until the wait is over, and it writes into the local
        // list. The callbacks set below refer to the same frame, so the method must not return
        // before one of them has run.
        auto delegate = std::make_shared<RecordingDelegate>(&events);
        request->requestDelegate = delegate;
        bool done = false;
        request->setCompletionBlockWithSuccess(
            [&](const PXObjectRequestOperationPtr&, const PXMappingResult&) {
                events.push_back("success");
                done = true;
            },
            [&](const PXObjectRequestOperationPtr&, const NSErrorPtr& error) {
                // A missing error is recorded as "failure 0". A test that expects a certain code
                // thus also notices a failure reported with no error at all.
                events.push_back("failure " + std::to_string(error ? error->code : 0));
                done = true;
            });
        // Started only after the delegate and the blocks are in place, because a request that
        // cannot be built may report before this call returns.
        request->startWithManager(std::move(manager));
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }));
        return events;
    }
};

// A build step that answers no operation and says nothing about why.
struct UnbuildableRequest : ItemRequest {
    PXObjectRequestOperationPtr buildRequestOperationWithManager(const std::shared_ptr<PXObjectManager>&,
                                                                 NSErrorPtr*) override {
        return nullptr;
    }
};

// Nothing is sent, and the failure callback always gets an error to read.
TEST_F(BaseRequestTest, StartThatCannotBuildItsOperationIsReported) {
    // Each case makes its request through a function, because the second one also has to take away
    // the shared manager first. It comes last, since the shared manager stays cleared afterwards
    // and the case before it should fail for its own reason.
    struct Case {
        const char* record;
        std::function<std::shared_ptr<LWBaseRequest>()> make;
        long code;
    } cases[] = {
        {"a build step answering no operation and no error", [] { return std::make_shared<UnbuildableRequest>(); },
         LWRequestErrorNoOperation},
        {"no object manager",
         [] {
             PXObjectManager::setSharedManager(nullptr);
             return std::make_shared<ItemRequest>();
         },
         LWRequestErrorNoObjectManager},
    };
    for (const Case& c : cases) {
        const auto events = run(c.make());
        // The comparison covers the whole list, so it fixes three things at once: the delegate
        // hears first, the callback gets the expected code, and nothing is reported twice.
        EXPECT_EQ(events, (std::vector<std::string>{"delegate failed", "failure " + std::to_string(c.code)}))
            << c.record;
    }
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kItemPath), 0);
}

// Request classes that register their descriptors on first use; each test
// below uses its own, since a class registers once per process.
template <int Tag>
struct FirstUseRequest : LWBaseRequest {
    std::string requestUrl() const override { return KVRequestCache::kItemPath; }
    static PXResponseDescriptor declaredDescriptor() {
        auto descriptor = PXResponseDescriptor::forModel<ItemAnswer>();
        // Two classes with equal descriptors could not be counted apart on one manager. With Tag 1
        // the prefix is "/lw/cache/item?1", with Tag 2 it ends in "?2".
        descriptor.pathPrefix = "/lw/cache/item?" + std::to_string(Tag);  // tells the classes' descriptors apart
        return descriptor;
    }
    // As the class registers it: with the request's statusCodes and method.
    static PXResponseDescriptor responseDescriptor() {
        // Registration fills in status codes and method, so the descriptor found on a manager
        // differs from the declared one. Counting by equality needs this completed form; the bare
        // one would not match.
        auto descriptor = declaredDescriptor();
        descriptor.statusCodes = FirstUseRequest().statusCodes();
        descriptor.method = PXRequestMethodFromString("GET");
        return descriptor;
    }
    // Returns the bare declaration, so that completing it is left to the code under test.
    // Returning the completed form here would hide a registration that forgets to do so.
    std::vector<PXResponseDescriptor> responseDescriptors() const override { return {declaredDescriptor()}; }
    std::optional<PXRequestDescriptor> requestDescriptor() const override {
        return PXRequestDescriptor::forModel<ItemAnswer>("tag" + std::to_string(Tag));
    }
};

template <int Tag>
size_t registered(const std::shared_ptr<PXObjectManager>& manager) {
    // Counts response and request descriptors together. A class that is fully registered once
    // gives 1 + 1 = 2, a value of 1 means that one of the two is missing, and more than 2 that
    // something was registered twice.
    const auto responses = manager->responseDescriptors();
    const auto requests = manager->requestDescriptors();
    return std::count(responses.begin(), responses.end(), FirstUseRequest<Tag>::responseDescriptor()) +
           std::count(requests.begin(), requests.end(), *FirstUseRequest<Tag>().requestDescriptor());
}

TEST_F(BaseRequestTest, ClassRegistersWithTheSharedManagerOnItsFirstStart) {
    auto other = pinnedManager(server);
    // The test depends on the fixture's manager being the shared one, while the requests below go
    // through another. Without that difference the two counts could not tell the managers apart.
    ASSERT_EQ(PXObjectManager::sharedManager(), manager_);
    EXPECT_EQ(registered<1>(manager_), 0u);
    run(std::make_shared<FirstUseRequest<1>>(), other);
    EXPECT_EQ(registered<1>(manager_), 2u) << "the shared manager, whatever manager the request used";
    EXPECT_EQ(registered<1>(other), 2u) << "and the manager it went through, whose descriptors map its answers";
    // Removing one of the two descriptors leaves a mark that a second registration would wipe out.
    // The count stays at 1 after the next start, which shows that the class did not register
    // again.
    manager_->removeResponseDescriptor(FirstUseRequest<1>::responseDescriptor());
    run(std::make_shared<FirstUseRequest<1>>(), other);
    EXPECT_EQ(registered<1>(manager_), 1u) << "once per class: the removed descriptor stays removed";

    // First used while there is no shared manager: nothing then, nor later
    // on its own; registerInMananger does it on request.
    PXObjectManager::setSharedManager(nullptr);
    run(std::make_shared<FirstUseRequest<2>>(), other);
    PXObjectManager::setSharedManager(manager_);
    run(std::make_shared<FirstUseRequest<2>>(), other);
    EXPECT_EQ(registered<2>(manager_), 0u);
    FirstUseRequest<2>().registerInMananger(manager_);
    EXPECT_EQ(registered<2>(manager_), 2u);
}

// A class's descriptors on the shared manager take only answers to its
// own method and path: another request relying on the manager's descriptors
// is not mapped into that class's model.
struct PagedItemRequest : LWBaseRequest {
    // The address carries a placeholder and a query on purpose. What gets registered as the prefix
    // must stop before both, leaving "/lw/cache/page", or no real page address would match it.
    std::string requestUrl() const override { return "/lw/cache/page/:n?per=2"; }
    std::vector<PXResponseDescriptor> responseDescriptors() const override {
        return {PXResponseDescriptor::forModel<ItemAnswer>()};
    }
};

TEST_F(BaseRequestTest, RegisteredDescriptorsKeepToTheirRequestsMethodAndPath) {
    // A new manager is used because the fixture's already has a general ItemAnswer descriptor.
    // That one would map the answers of all three cases and hide whether the class's own
    // descriptor kept to its path.
    auto shared = pinnedManager(server);
    PXObjectManager::setSharedManager(shared);
    PagedItemRequest().registerInMananger(shared);
    ASSERT_EQ(shared->responseDescriptors().size(), 1u);
    EXPECT_EQ(shared->responseDescriptors()[0].method, PXRequestMethodFromString("GET"));
    EXPECT_EQ(shared->responseDescriptors()[0].pathPrefix, "/lw/cache/page");
    // The two requests that do not match still succeed, with no objects. No descriptor applied to
    // them, so nothing was looked for and nothing counts as missing.
    struct Case {
        const char* record;
        std::string method, path;
        size_t objects;
    } cases[] = {
        {"its own path", "GET", "/lw/cache/page/1", 1},
        {"another path", "GET", KVRequestCache::kItemPath, 0},
        {"another method", "POST", KVRequestCache::kEchoPath, 0},
    };
    for (const Case& c : cases) {
        MappedOutcome outcome;
        auto [success, failure] = outcomeCallbacks(outcome);
        shared->sendRequest(c.method, c.path, nullptr, success, failure);
        wait(outcome);
        ASSERT_TRUE(outcome.result) << c.record;
        EXPECT_EQ(outcome.result->array.size(), c.objects) << c.record;
    }
}

TEST_F(BaseRequestTest, ClassesFirstStartedOnManyThreadsAtOnceRegisterSafely) {
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    // Tags 3 to 6 are not used by other tests, so each class still has its first start ahead of
    // it. Four classes registering at the same time is the situation being tested.
    std::vector<std::shared_ptr<LWBaseRequest>> requests = {
        std::make_shared<FirstUseRequest<3>>(), std::make_shared<FirstUseRequest<4>>(),
        std::make_shared<FirstUseRequest<5>>(), std::make_shared<FirstUseRequest<6>>()};
    for (auto& request : requests) {
        // The blocks are set on this thread before the worker is created, so the request is
        // complete by the time it is started elsewhere. Success and failure both count, because
        // the test is about registration and not about the answers.
        request->setCompletionBlockWithSuccess([&](auto&, auto&) { ++done; }, [&](auto&, auto&) { ++done; });
        threads.emplace_back([request, this] {
            request->startWithManager(manager_);
            for (int i = 0; i < 200; ++i) (void)manager_->responseDescriptors();  // readers meanwhile
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done == 4; }));
    // Four classes with two descriptors each make 8. A lost update would give less and a double
    // registration more.
    EXPECT_EQ(registered<3>(manager_) + registered<4>(manager_) + registered<5>(manager_) + registered<6>(manager_),
              8u);
}

// A ready query string goes out as written: repeated keys, and escapes the
// caller made, are not encoded again.
// ... and, cached, each query has an entry of its own.
TEST_F(BaseRequestTest, ReadyQueryStringGoesOutAsWrittenAndKeysItsOwnEntry) {
    // The string replaces the parameters the base class declares: the query echoed below has no
    // "sort" field, although ItemRequest still provides one.
    struct ReadyQueryRequest : ItemRequest {
        std::string query;
        std::string urlQueryParamString() const override { return query; }
    };
    registerCacheAwareTransport();
    // The first and the third string are the same, so three runs need only two requests to the
    // server. The escape %2F must arrive unchanged; encoding it again would turn it into %252F.
    for (const std::string query : {"tag=a&tag=b&to=%2Fhome", "tag=c", "tag=a&tag=b&to=%2Fhome"}) {
        auto ready = std::make_shared<ReadyQueryRequest>();
        ready->cacheId = 1;
        ready->query = query;
        EXPECT_EQ(run(ready, manager_), (std::vector<std::string>{"delegate finished", "success"})) << query;
        auto item = ready->requestResult()->firstObject<ItemAnswer>();
        ASSERT_TRUE(item) << query;
        EXPECT_EQ(item->query, query);
        // The entry has to be written before the next pass, or the third run could miss it and
        // raise the count to 3.
        manager->waitForPendingWrites();
    }
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kItemPath), 2) << "the repeat came from the cache";
}

TEST_F(BaseRequestTest, CachedCallUsesItsCustomKeyAndReportsOnce) {
    registerCacheAwareTransport();
    auto first = std::make_shared<ItemRequest>();
    first->cacheId = 1;
    first->key = "item-feed";
    first->params = {{"page", 1}};
    EXPECT_EQ(run(first, manager_), (std::vector<std::string>{"delegate finished", "success"}));
    auto item = first->requestResult()->firstObject<ItemAnswer>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->query, "sort=new%26old&page=1");
    manager->waitForPendingWrites();
    // The address of this probe has nothing to do with the request that was stored. The lookup can
    // therefore succeed only through the custom key.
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

    // Neither request has a custom key, so both compute one. Equal parameters must give equal
    // keys, and changing the page from 2 to 3 must give another, otherwise one page would be
    // answered with the other's content.
    auto computedA = std::make_shared<ItemRequest>(), computedB = std::make_shared<ItemRequest>();
    computedA->params = computedB->params = {{"page", 2}};
    EXPECT_EQ(computedA->cacheKeyWithManager(manager_), computedB->cacheKeyWithManager(manager_));
    computedB->params = {{"page", 3}};
    EXPECT_NE(computedA->cacheKeyWithManager(manager_), computedB->cacheKeyWithManager(manager_));
}

TEST_F(BaseRequestTest, MockAnswerFromTheBundleFile) {
    const auto bundle = container_.path() / "mock.bundle";
    // The file name is made from the request: the method in lower case and the path with its
    // slashes turned into underscores, so GET /lw/cache/item reads get_lw_cache_item.json.
    kvtest::writeFile(bundle / "get_lw_cache_item.json", std::string(R"({"path":"/mocked","version":42})"));
    // The main bundle path is shared by the whole process, so it is kept here and put back at the
    // end of the test.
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
    // Version 42 exists nowhere but in the bundle file; the server's own answer has version 1.
    // Together with the count of 0 below, this shows where the answer came from.
    EXPECT_EQ(item->version, 42);
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kItemPath), 0);

    LWBaseRequest::disableMockTestInManager(manager_);
    auto real = std::make_shared<ItemRequest>();
    // The request still asks for a mock, but the manager no longer has the transport that would
    // honour it. Both sides have to agree, so this one goes to the server and gets version 1.
    real->enableMock = true;
    run(real, manager_);
    EXPECT_EQ(real->requestResult()->firstObject<ItemAnswer>()->version, 1) << "mock transport switched off";
    NSBundle::setMainBundlePath(previousBundle);
}

// Serves one stored answer to every request it is asked about.
struct CannedPolicy : LWCachePolicy {
    // Counts how often an answer was taken from this policy. That lets a test tell one request
    // served twice from two requests served once each.
    std::atomic<int> asked{0};
    bool hasCacheForRequest(LWCachePolicyContext&) override { return true; }
    std::shared_ptr<NSCachedURLResponse> cachedResponseForRequest(LWCachePolicyContext& operation) override {
        ++asked;
        // The response is made up for the address of the request that asks, with status 200 and a
        // JSON content type, so it passes the same checks as a real answer. Version 5 marks it as
        // coming from here.
        return std::make_shared<NSCachedURLResponse>(
            httpResponse(operation.cacheRequest().URL()->absoluteString(), 200, {{"Content-Type", "application/json"}}),
            bytes(R"({"path":"/canned","version":5})"));
    }
};

struct PolicyRequest : ItemRequest {
    LWCachePolicyPtr policy;
    LWCachePolicyPtr cachePolicyClass() const override { return policy; }
};

TEST_F(BaseRequestTest, PolicyClassServesItsIdOnceARequestRegisteredIt) {
    registerCacheAwareTransport();
    auto canned = std::make_shared<CannedPolicy>();
    auto builtInDefault = LWCachePolicyManager::sharedInstance().policyWithId(1);
    // Runs the request on the default manager and uses the version as a marker: 5 comes from the
    // canned policy, 1 from the server.
    auto versionOf = [this](const std::shared_ptr<LWBaseRequest>& request) {
        EXPECT_EQ(run(request), (std::vector<std::string>{"delegate finished", "success"}));
        return request->requestResult()->firstObject<ItemAnswer>()->version;
    };

    // The id must be free at the start, otherwise the checks below could be met by a registration
    // left over from elsewhere.
    EXPECT_FALSE(LWCachePolicyManager::sharedInstance().policyWithId(7));
    auto declaring = std::make_shared<PolicyRequest>();
    declaring->cacheId = 7;
    declaring->policy = canned;
    EXPECT_EQ(versionOf(declaring), 5);
    EXPECT_TRUE(declaring->isDataFromCache());
    EXPECT_EQ(LWCachePolicyManager::sharedInstance().policyWithId(7), canned);

    // This request names no policy, only the id. It is served by the class that the request before
    // it registered.
    auto other = std::make_shared<ItemRequest>();
    other->cacheId = 7;
    EXPECT_EQ(versionOf(other), 5) << "the id is served by the class for every request";
    // Two requests asked the same object once each. The server saw neither of them.
    EXPECT_EQ(canned->asked, 2);
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 0);

    // Every start registers the class again; the same kind of policy serving
    // the id already adds nothing, so the list does not grow per request.
    const auto registered = [] {
        // Counts the entries for id 7 in the list of registrations. It is read anew on each call,
        // so comparing before and after the loop shows whether starting requests makes the list
        // grow.
        const auto all = LWCachePolicyManager::sharedInstance().registrations();
        return std::count_if(all.begin(), all.end(), [](const auto& r) { return r.cachePolicyId == 7; });
    };
    EXPECT_EQ(registered(), 1);
    for (int i = 0; i < 3; ++i) {
        auto again = std::make_shared<PolicyRequest>();
        again->cacheId = 7;
        // A new policy object each time, but of a type already serving the id. Telling policies
        // apart by object and not by kind would add three entries here.
        again->policy = std::make_shared<CannedPolicy>();
        EXPECT_EQ(versionOf(again), 5);
    }
    EXPECT_EQ(registered(), 1);

    // Ids 0 and 1 cannot be taken over.
    auto defaultId = std::make_shared<PolicyRequest>();
    defaultId->cacheId = 1;
    defaultId->policy = std::make_shared<CannedPolicy>();
    // Version 1 means that the server answered, so the canned policy was not used although the
    // request declared it for this id. The next line confirms that the built-in object is still in
    // place.
    EXPECT_EQ(versionOf(defaultId), 1);
    EXPECT_EQ(LWCachePolicyManager::sharedInstance().policyWithId(1), builtInDefault);
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 1);
    // The policy manager is a single shared instance, so the registration for id 7 would otherwise
    // stay for whichever tests run next.
    LWCachePolicyManager::sharedInstance().removeCahcePolicyClass<CannedPolicy>();
}

// A request whose class sends through an object manager of its own.
struct OwnManagerRequest : ItemRequest {
    // Static, so all requests of this class, including temporary ones, see the same manager. A
    // test has to set it before starting a request and reset it afterwards, as it would otherwise
    // live until the process ends.
    static inline std::shared_ptr<PXObjectManager> own;

protected:
    std::shared_ptr<PXObjectManager> defaultObjectManager() const override { return own; }
};

TEST_F(BaseRequestTest, ClassOperationsActOnTheClassesOwnManager) {
    OwnManagerRequest::own = pinnedManager(server);
    ASSERT_NE(PXObjectManager::sharedManager(), OwnManagerRequest::own);
    KVServerFault slow;
    // Both requests must still be waiting for their answers when the cancel comes. The delay
    // provides the time for that.
    slow.delayMs = 300;
    server.setFault(KVServerHost::API, "GET", KVRequestCache::kItemPath, slow);
    MappedOutcome ownOutcome, sharedOutcome;
    auto [ownSuccess, ownFailure] = outcomeCallbacks(ownOutcome);
    auto [sharedSuccess, sharedFailure] = outcomeCallbacks(sharedOutcome);
    auto inOwn = std::make_shared<OwnManagerRequest>();
    auto inShared = std::make_shared<ItemRequest>();
    inOwn->startWithSuccess(ownSuccess, ownFailure);
    inShared->startWithSuccess(sharedSuccess, sharedFailure);
    // Called on a temporary instance, which has sent nothing itself. The call acts on the whole
    // manager of the class, which is why it reaches the request started by another object.
    OwnManagerRequest().cancelAllRequests();
    wait(ownOutcome);
    wait(sharedOutcome);
    EXPECT_TRUE(ownOutcome.error) << "cancelled in the class's manager";
    EXPECT_TRUE(inOwn->requestOperation()->isCancelled());
    EXPECT_TRUE(sharedOutcome.result) << "the shared manager's request goes on";
    // The later part of the test does not need slow answers, so the delay is taken away before it
    // goes on.
    server.clearFault(KVServerHost::API, "GET", KVRequestCache::kItemPath);

    auto mocked = [] {
        auto request = std::make_shared<OwnManagerRequest>();
        request->enableMock = true;
        request->mockResponseString = R"({"path":"/mocked","version":7})";
        return request;
    };
    auto versionOf = [this](const std::shared_ptr<LWBaseRequest>& request) {
        EXPECT_EQ(run(request), (std::vector<std::string>{"delegate finished", "success"}));
        return request->requestResult()->firstObject<ItemAnswer>()->version;
    };
    OwnManagerRequest().enableMockTest();
    // The slow requests above used the same path, so the check compares with the count at this
    // point and not with 0.
    const int before = hits(KVRequestCache::kItemPath);
    EXPECT_EQ(versionOf(mocked()), 7);
    EXPECT_EQ(hits(KVRequestCache::kItemPath), before);
    // Set up just like the mocked requests of the other class, apart from the manager it goes
    // through. Getting version 1 shows that switching the mock on for one manager leaves the other
    // alone.
    auto sharedMocked = std::make_shared<ItemRequest>();
    sharedMocked->enableMock = true;
    sharedMocked->mockResponseString = R"({"path":"/mocked","version":7})";
    EXPECT_EQ(versionOf(sharedMocked), 1) << "the shared manager keeps its transport";
    OwnManagerRequest().disableMockTest();
    EXPECT_EQ(versionOf(mocked()), 1);
    OwnManagerRequest::own.reset();
}

// A GET of any of the cache endpoints.
struct PathRequest : LWBaseRequest {
    std::string path = KVRequestCache::kItemPath;
    std::string requestUrl() const override { return path; }
    std::vector<PXResponseDescriptor> responseDescriptors() const override {
        return {PXResponseDescriptor::forModel<ItemAnswer>()};
    }
};

class SignalTest : public BaseRequestTest {
protected:
    // Makes a new request each time. Tests that pass several requests to one signal therefore
    // never reuse an object that has already been started.
    std::shared_ptr<PathRequest> request(const std::string& path) {
        auto r = std::make_shared<PathRequest>();
        r->path = path;
        return r;
    }
    struct Seen {
        std::vector<std::string> values;
        NSErrorPtr error;
        bool ended = false;
    };
    Seen collect(const LWRequestSignal& signal) {
        // The state is shared with the three callbacks, so it stays valid if the signal keeps them
        // after this method has returned. A copy is handed to the caller.
        auto seen = std::make_shared<Seen>();
        signal.subscribe(
            [seen](const LWRequestTuple& t) {
                // Each value is noted as the path of its mapped item, which tells the tests which
                // endpoint answered. A tuple without a result is noted as an empty text.
                seen->values.push_back(t.result ? t.result->firstObject<ItemAnswer>()->path.value_or("") : "");
            },
            [seen](const NSErrorPtr& e) {
                seen->error = e;
                seen->ended = true;
            },
            [seen] { seen->ended = true; });
        // An error and a completion both end the wait, so a failing signal does not run into the
        // time limit. Which of the two it was can be read from the error.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return seen->ended; }));
        return *seen;
    }
    void offline(const char* path) {
        KVServerFault fault;
        // The server drops the connection instead of answering, so the request fails in the
        // transport and not with a status code.
        fault.closeConnection = true;
        server.setFault(KVServerHost::API, "GET", path, fault);
    }
};

TEST_F(SignalTest, ReplayedStartSendsOnceColdStartPerSubscriber) {
    auto replayed = signalStart(request(KVRequestCache::kItemPath), manager_);
    // The second subscriber gets the recorded value without a new request. No cache is involved,
    // as this test registers no cache-aware transport, so the single hit is due to the replay.
    EXPECT_EQ(collect(replayed).values, std::vector<std::string>{"/lw/cache/item"});
    EXPECT_EQ(collect(replayed).values, std::vector<std::string>{"/lw/cache/item"});
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 1);

    auto cold = basicSignalStart(request(KVRequestCache::kNoStorePath), manager_);
    // The signal exists but nobody has subscribed, and the server has seen nothing. The two
    // subscribers that follow each cause a request of their own, hence 2.
    EXPECT_EQ(hits(KVRequestCache::kNoStorePath), 0) << "nothing before a subscriber";
    collect(cold);
    collect(cold);
    EXPECT_EQ(hits(KVRequestCache::kNoStorePath), 2);
}

TEST_F(SignalTest, RetryGivesUpAfterCountAndKeepsTheErrorCode) {
    offline(KVRequestCache::kItemPath);
    // The count is the number of repeats after the first attempt, so 2 gives 1 + 2 = 3 requests on
    // the server.
    auto seen = collect(signalStartWithRetry(request(KVRequestCache::kItemPath), 2, manager_));
    ASSERT_TRUE(seen.error);
    EXPECT_TRUE(seen.values.empty());
    const auto sent = server.requests();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const KVServerRequest& r) { return r.path == KVRequestCache::kItemPath; }),
              3);
    // The error after the last attempt is still the transport's own and has not been replaced by a
    // general "gave up" error. The operation that failed can be found in its user info.
    EXPECT_EQ(seen.error->domain, NSURLErrorDomain);
    EXPECT_TRUE(seen.error->userInfo.count("operation"));
}

TEST_F(SignalTest, ConditionalSendsOnlyTheChosenBranch) {
    // The arguments are the condition, the request for success and the request for failure. Only
    // the value of the chosen branch comes out; the condition's own answer is not among the
    // values.
    auto seen = collect(ifRequestSucceed(request(KVRequestCache::kItemPath), request(KVRequestCache::kNoStorePath),
                                         request(KVRequestCache::kPartialPath), manager_));
    EXPECT_EQ(seen.values, std::vector<std::string>{"/lw/cache/nostore"});
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 1) << "the condition is sent once";
    EXPECT_EQ(hits(KVRequestCache::kNoStorePath), 1);
    EXPECT_EQ(hits(KVRequestCache::kPartialPath), 0) << "the else-request is not sent";

    // From here on the condition fails. The last argument is now sent, and the one meant for
    // success must not be.
    offline(KVRequestCache::kItemPath);
    auto otherWay = collect(ifRequestSucceed(request(KVRequestCache::kItemPath), request(KVRequestCache::kConflictPath),
                                             request(KVRequestCache::kPartialPath), manager_));
    EXPECT_EQ(otherWay.values, std::vector<std::string>{"/lw/cache/partial"});
    EXPECT_EQ(hits(KVRequestCache::kConflictPath), 0);
    EXPECT_FALSE(ifRequestSucceed(nullptr, request("/a"), request("/b"), manager_));

    // The item path is still offline, so one of the two requests in the batch fails and that is
    // enough to end the whole batch with an error.
    auto batch =
        collect(batchSignalsOfRequests({request(KVRequestCache::kItemPath), request(KVRequestCache::kNoStorePath)}));
    EXPECT_TRUE(batch.error) << "the first error ends the batch";
}

TEST_F(SignalTest, OperationSequenceBatchAndConditional) {
    // Builds an operation without sending it and without callbacks. Sending is left to the signal
    // under test, so the request counts show when it does so.
    auto op = [&](const std::string& path) {
        NSErrorPtr error;
        return manager_->objectRequestOperationWithRequest(manager_->requestWithMethod("GET", path, nullptr, &error),
                                                           nullptr, nullptr);
    };
    auto operations = std::make_shared<std::vector<std::string>>();
    auto seen = std::make_shared<Seen>();
    auto watch = [seen, operations](const LWOperationSignal& signal) {
        // One Seen object serves all the watches in this test. It is cleared before subscribing,
        // because a leftover ended flag would stop the next wait at once.
        seen->values.clear();
        seen->ended = false;
        seen->error = nullptr;
        signal.subscribe(
            [seen](const PXObjectRequestOperationPtr& done) {
                seen->values.push_back(done->HTTPRequestOperation()->request()->URL()->path());
            },
            [seen](const NSErrorPtr& e) {
                seen->error = e;
                seen->ended = true;
            },
            [seen] { seen->ended = true; });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return seen->ended; }));
    };

    // Each step starts after the previous one delivered; the last value comes out.
    watch(LWOperationHelper::combinedSignalWith(
        op(KVRequestCache::kItemPath),
        {[&](const PXObjectRequestOperationPtr&, const std::shared_ptr<PXObjectManager>& m) {
            // The step is called once the first operation has delivered, so its request has to be
            // on the server already. The step then answers with the signal for the next operation
            // and uses the manager it is given.
            EXPECT_EQ(hits(KVRequestCache::kItemPath), 1);
            return rac_enqueueInManager(op(KVRequestCache::kNoStorePath), m);
        }},
        manager_));
    EXPECT_EQ(seen->values, std::vector<std::string>{"/lw/cache/nostore"});

    watch(LWOperationHelper::batchedSignalWith(
        {op(KVRequestCache::kItemPath), op(KVRequestCache::kPartialPath), op(KVRequestCache::kConflictPath)},
        manager_));
    // Three operations give three values, one each. The order in which they arrive is not checked.
    EXPECT_EQ(seen->values.size(), 3u);
    EXPECT_FALSE(seen->error);
    EXPECT_FALSE(LWOperationHelper::batchedSignalWith({}, manager_));

    // The stats answer maps to no model: the standard test rejects it, so the else branch runs.
    // However often the conditional is watched, the condition and the chosen
    // branch are each sent once, and the other branch never.
    const int partialBefore = hits(KVRequestCache::kPartialPath);
    // Both endpoints were already used by the batch above, so the checks at the end compare with
    // the counts at this point.
    const int conflictBefore = hits(KVRequestCache::kConflictPath);
    auto statsRequests = [this] {
        const auto sent = server.requests();
        return std::count_if(sent.begin(), sent.end(),
                             [](const KVServerRequest& r) { return r.path == KVRequestCache::kStatsPath; });
    };
    NSErrorPtr error;
    // Built with an empty list of descriptors, so that nothing in the stats answer is mapped. The
    // request itself succeeds; it is the validity test passed to ifThenElse that turns the
    // condition down.
    auto condition = manager_->objectRequestOperationWithRequest(
        manager_->requestWithMethod("GET", KVRequestCache::kStatsPath, nullptr, &error), {}, nullptr, nullptr);
    auto conditional =
        LWOperationHelper::ifThenElse(condition, op(KVRequestCache::kPartialPath), op(KVRequestCache::kConflictPath),
                                      manager_, LWOperationHelper::defaultValidResultBlock());
    EXPECT_FALSE(condition->isEnqueued()) << "nothing is sent before a subscriber comes";
    watch(conditional);
    EXPECT_EQ(seen->values, std::vector<std::string>{"/lw/cache/conflict"});
    // The second watch must repeat the first one's value from what was recorded. The counts below
    // would be one higher if watching had started the requests again.
    watch(conditional);
    EXPECT_EQ(seen->values, std::vector<std::string>{"/lw/cache/conflict"}) << "the second watcher sees the same";
    EXPECT_EQ(statsRequests(), 1);
    EXPECT_EQ(hits(KVRequestCache::kConflictPath), conflictBefore + 1);
    EXPECT_EQ(hits(KVRequestCache::kPartialPath), partialBefore);
}

TEST_F(ObjectManagerTest, CredentialGoesOnlyToTheBaseURLsOwnOriginOverHttps) {
    const std::string apiHttps = server.baseURL(KVServerHost::API);
    const std::string apiHttp = server.baseURL(KVServerHost::API, false);
    const std::string otherPort = server.baseURL(KVServerHost::H5);  // the same loopback address, another port
    const std::string basic = "Basic bWVtYmVyOnBhNTV3b3Jk";          // member:pa55word
    // Each row differs from the first in one respect of the origin: the port, a redirect, the
    // scheme of the request or the scheme of the base address. The server asks for credentials
    // every time, so an unanswered challenge shows up as a failed request.
    struct Case {
        const char* record;
        std::string base, path;
        nlohmann::json parameters;
        bool answered;  // the challenge was answered with the credential
    } cases[] = {
        {"the base URL's own origin over HTTPS", apiHttps, KVRequestCache::kPrivatePath, nullptr, true},
        {"another port of the same host", apiHttps, otherPort + KVRequestCache::kPrivatePath, nullptr, false},
        {"redirected to another port",
         apiHttps,
         KVRequestCache::kRedirectPath,
         {{"to", otherPort + KVRequestCache::kPrivatePath}},
         false},
        {"plain HTTP to the HTTPS base's host", apiHttps, apiHttp + KVRequestCache::kPrivatePath, nullptr, false},
        {"a base URL over plain HTTP", apiHttp, KVRequestCache::kPrivatePath, nullptr, false},
    };
    std::vector<std::string> lines;
    // Collects the log lines of all cases so that they can be searched for the password at the
    // end. The logger is global and the block writes into a local list, which is why it is taken
    // off again before the test ends.
    LWNAdditionalLogger::setBlock(
        [&](int, const char*, int, const char*, const std::string& message) { lines.push_back(message); });
    for (const Case& c : cases) {
        server.clearRequests();
        // Each case gets its own provider and manager, because the base address and the credential
        // belong to the provider. Nothing is carried over from the case before.
        auto provider = PXRequestProvider::requestProviderWithBaseURL(NSURL::URLWithString(c.base));
        provider->securityPolicy = localServerPolicy();
        provider->defaultCredential = LWURLCredential{"member", "pa55word"};
        auto own = PXObjectManager::create(provider);
        own->addResponseDescriptor(PXResponseDescriptor::forModel<ItemAnswer>());
        MappedOutcome outcome;
        auto [success, failure] = outcomeCallbacks(outcome);
        own->sendRequest("GET", c.path, c.parameters, success, failure);
        wait(outcome);

        EXPECT_EQ(static_cast<bool>(outcome.result), c.answered) << c.record;
        std::vector<std::string> authorizations;
        size_t challenged = 0;
        for (const KVServerRequest& request : server.requests()) {
            // The redirect case also produces a request to the redirecting path. Skipping it keeps
            // the counts to requests that reached the protected path.
            if (request.path != KVRequestCache::kPrivatePath) continue;
            ++challenged;
            authorizations.push_back(request.header("Authorization"));
        }
        // Never up front: the first request carries nothing; only the base
        // origin's challenge is answered, once.
        if (c.answered)
            EXPECT_EQ(authorizations, (std::vector<std::string>{"", basic})) << c.record;
        else
            EXPECT_EQ(authorizations, std::vector<std::string>{""}) << c.record;
        // An answered challenge takes two requests: one without the header, which is refused, and
        // one that carries it. If the credential is held back, it stays at the first.
        EXPECT_EQ(challenged, c.answered ? 2u : 1u) << c.record;
    }
    LWNAdditionalLogger::setBlock(nullptr);
    for (const std::string& line : lines) EXPECT_EQ(line.find("pa55word"), std::string::npos) << line;
}

TEST_F(ObjectManagerTest, ConfigDelegateReplacesBuiltRequestsUnlessItAnswersNone) {
    // This test needs a delegate it can release itself. The one in the fixture is held by a member
    // and would stay alive until the test is over.
    auto delegate = std::make_shared<BlockConfigDelegate>();
    manager_->configDelegate = delegate;
    struct Case {
        const char* record;
        std::function<LWURLRequestPtr(const LWURLRequestPtr&)> block;
        const char* header;
    } cases[] = {
        {"a request in its place",
         [](const LWURLRequestPtr& r) {
             // Copies the built request and changes the copy, so the header can reach the server
             // only if the manager really sends the request it was handed back.
             auto replaced = std::make_shared<LWURLRequest>(*r);
             replaced->setValue("replaced", "X-Config");
             return replaced;
         },
         "replaced"},
        {"no request: the built one goes", [](const LWURLRequestPtr&) { return LWURLRequestPtr(); }, ""},
    };
    for (const Case& c : cases) {
        delegate->block = c.block;
        EXPECT_TRUE(send("GET", KVRequestCache::kItemPath, nullptr).result) << c.record;
        EXPECT_EQ(server.requests().back().header("X-Config"), c.header) << c.record;
    }
    // The last block returned null, so the header would be missing either way. What this adds is
    // that a manager whose delegate is gone still sends the request it built.
    delegate.reset();  // held weakly: gone, nothing changes any more
    EXPECT_TRUE(send("GET", KVRequestCache::kItemPath, nullptr).result);
    EXPECT_FALSE(server.requests().back().hasHeader("X-Config"));
}

}  // namespace
