// Objects through the object manager: routes, request descriptors and the
// parameters they make, target objects, paginators, batches, cancelling by
// path and the manager's signals; operations started from the manager's
// queue, their notifications, summary line and tracing metric, against the
// local server.
#include "ManagerTestSupport.h"
#include <future>

#include "Foundation/NSNotificationCenter.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"
#include "LWNetworking/Core/LWNetworkingConfig.h"
#include "LWNetworking/Network/PXObjectManager+Signal.h"
#include "LWNetworking/Network/PXObjectRequestOperationLogger.h"
#include "LWNetworking/Network/PXObjectManager.h"
#include "LocalServer/KVRequestCacheServer.h"

namespace {

using namespace lwtest;

// An entry of the cache endpoints: its name picks the endpoint, the answer
// fills path and version.
struct Entry : LWHTTPModel {
    // Both strings are optional because an unset one is a state of its own: it goes out as JSON
    // null in a request body, and an unset name leaves a ":name" route with nothing to fill in.
    std::optional<std::string> name, path;
    int64_t version = 0;
    // One table serves both directions: the same fields make up the request parameters and take
    // the values of an answer. It is a function-local static, so it is built on the first call and
    // then shared by later ones.
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("name", &Entry::name)
                                                   .field("path", &Entry::path)
                                                   .field("version", &Entry::version);
        return table;
    }
};
// Adds no fields and inherits the table of Entry, so its parameters look the same. What differs is
// the type, which is what the route and descriptor tests need to tell a subclass match from a base
// class match.
struct PinnedEntry : Entry {};

// Passing std::nullopt gives an entry whose route cannot be filled, which several tests use to
// provoke the case of an object without a URL.
std::shared_ptr<Entry> entry(std::optional<std::string> name) {
    auto e = std::make_shared<Entry>();
    e->name = std::move(name);
    return e;
}

using RoutedOutcome = MappedOutcome;

// Gives each test a manager of its own, so routes, descriptors and queues set in one test are not
// seen by the next. The usual course is to register routes or descriptors, start an operation with
// the callbacks from into(), then wait() on the outcome before looking at it.
class ObjectRoutingTest : public ServedManagerTest {
protected:
    // The base set-up has to come first, because makeManager() hands its server to the new
    // manager. JSON is the default encoding here, and the body test makes further managers with
    // other encodings.
    void SetUp() override {
        ServedManagerTest::SetUp();
        manager_ = makeManager(PXRequestProviderJSONParameterEncoding);
    }
    std::shared_ptr<PXObjectManager> makeManager(PXRequestProviderParameterEncoding encoding) {
        return pinnedManager(server, encoding);
    }
    // The outcome is taken by reference and filled in later, when the operation ends, so it must
    // stay in scope until wait() has returned for it.
    std::pair<PXObjectRequestOperation::Success, PXObjectRequestOperation::Failure> into(RoutedOutcome& outcome) {
        return outcomeCallbacks(outcome);
    }
};

// Follows one GET from the route table to the filled object, then starts requests from a named
// route and from a relationship route, and ends with a route name that is not registered.
TEST_F(ObjectRoutingTest, GetFillsTheObjectFromItsRoute) {
    manager_->router()->routeSet().addRoute(PXRoute::routeWithClass<Entry>("lw/cache/:name", 1));
    manager_->addResponseDescriptor(PXResponseDescriptor::forModel<Entry>());
    auto item = entry("item");
    RoutedOutcome outcome;
    auto [success, failure] = into(outcome);
    // The empty path makes the manager look up the route for the class and method. With the name
    // "item" the pattern "lw/cache/:name" becomes "lw/cache/item", and the page parameter goes to
    // the query.
    auto operation = manager_->getObject(item, "", {{"page", 2}}, success, failure);
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->targetObject, item);
    // The metadata keeps the pattern as registered, not the filled path. The values put into it
    // are listed separately, here name = item, and the query parameters have an entry of their
    // own.
    EXPECT_EQ(operation->mappingMetadata["routing"]["route"], "lw/cache/:name");
    EXPECT_EQ(operation->mappingMetadata["routing"]["parameters"], (nlohmann::json{{"name", "item"}}));
    EXPECT_EQ(operation->mappingMetadata["query"]["parameters"], (nlohmann::json{{"page", 2}}));
    wait(outcome);
    ASSERT_TRUE(outcome.result);
    ASSERT_EQ(outcome.result->array.size(), 1u);
    // Compares pointers, not contents: the answer has to be written into the caller's object, and
    // a new Entry with equal fields would fail here.
    EXPECT_EQ(outcome.result->array[0], item) << "mapped into the object itself";
    EXPECT_EQ(item->path, "/lw/cache/item");
    EXPECT_EQ(item->version, 1);
    EXPECT_EQ(server.requests().back().query, "page=2") << "a GET carries no object parameters";

    // Named and relationship routes: a GET of the route's path, with routing metadata.
    manager_->router()->routeSet().addRoute(PXRoute::routeWithName("stats", "lw/cache/stats", 1));
    manager_->router()->routeSet().addRoute(PXRoute::routeWithRelationshipName<Entry>("twin", "lw/cache/:name", 1));
    // Each row holds a function and not a finished operation, so a request starts only when the
    // loop calls it and the two are sent one after the other. The check on the last request after
    // the loop relies on that order.
    for (const auto& [record, start] :
         std::vector<std::pair<const char*, std::function<PXObjectRequestOperationPtr(RoutedOutcome&)>>>{
             {"named route",
              [&](RoutedOutcome& o) {
                  auto [s, f] = into(o);
                  return manager_->getObjectsAtPathForRouteNamed("stats", nullptr, nullptr, s, f);
              }},
             {"relationship",
              [&](RoutedOutcome& o) {
                  auto [s, f] = into(o);
                  // The object here supplies values for the route and is not what the request
                  // fetches: its name turns ":name" into "nostore", which gives the path checked
                  // after the loop.
                  return manager_->getObjectsAtPathForRelationship("twin", entry("nostore"), nullptr, s, f);
              }},
         }) {
        RoutedOutcome routed;
        auto op = start(routed);
        ASSERT_TRUE(op) << record;
        wait(routed);
        EXPECT_TRUE(routed.result) << record;
        EXPECT_TRUE(op->mappingMetadata.contains("routing")) << record;
    }
    EXPECT_EQ(server.requests().back().path, KVRequestCache::kNoStorePath);
    // An unknown route name gives the caller two signs: the returned operation is null, and the
    // failure callback still runs with an error. Code that waits for a callback therefore does not
    // hang.
    RoutedOutcome missing;
    auto [s, f] = into(missing);
    EXPECT_FALSE(manager_->getObjectsAtPathForRouteNamed("nothing", nullptr, nullptr, s, f));
    wait(missing);
    EXPECT_EQ(missing.error->code, PXObjectManagerErrorNoRoute);
}

// Shows which route wins when several fit. A class and method pair can be registered once, and a
// name once, and addRoute() answers false for the repeat and leaves the first route in place.
TEST_F(ObjectRoutingTest, RoutesPreferTheObjectsOwnClassAndExactMethod) {
    auto& routes = manager_->router()->routeSet();
    EXPECT_TRUE(routes.addRoute(PXRoute::routeWithClass<Entry>("entries/any", PXRequestMethodAny)));
    EXPECT_TRUE(routes.addRoute(PXRoute::routeWithClass<Entry>("entries/get", 1)));
    EXPECT_TRUE(routes.addRoute(PXRoute::routeWithClass<PinnedEntry>("pinned/any", PXRequestMethodAny)));
    EXPECT_FALSE(routes.addRoute(PXRoute::routeWithClass<Entry>("entries/again", 1))) << "same class and method";
    EXPECT_TRUE(routes.addRoute(PXRoute::routeWithName("feed", "feed/:name", 2)));
    // The path and the method both differ from the first "feed" route, yet it is refused: for
    // named routes the name alone has to be unique.
    EXPECT_FALSE(routes.addRoute(PXRoute::routeWithName("feed", "other", 1)));

    // The second row asks for method 2, which "entries/get" does not cover, so the mask route
    // answers. In the third row "entries/get" matches the method exactly but belongs to the base
    // class, and "pinned/any" wins: class is weighed before method.
    struct Case {
        const char* record;
        std::shared_ptr<Entry> object;
        PXRequestMethod method;
        std::string path;
    } cases[] = {
        {"exact class, exact method", entry("a"), 1, "entries/get"},
        {"exact class, method in mask", entry("a"), 2, "entries/any"},
        {"subclass route first", std::make_shared<PinnedEntry>(), 1, "pinned/any"},
    };
    for (const Case& c : cases) {
        const PXRoute* route = routes.routeForObject(*c.object, c.method);
        ASSERT_TRUE(route) << c.record;
        EXPECT_EQ(route->pathPattern, c.path) << c.record;
    }
    // Starts at 0 so that the 2 checked below must have been written by the lookup, which reports
    // the method of the named route through this pointer.
    PXRequestMethod method = 0;
    auto url = manager_->router()->URLForRouteNamed("feed", &method, entry("spring sale"));
    ASSERT_TRUE(url);
    EXPECT_EQ(method, 2u);
    EXPECT_EQ(url->absoluteString(), server.baseURL(KVServerHost::API) + "/feed/spring%20sale");
    // Method and object may both be null for a lookup by name, and an unknown name gives a null
    // URL.
    EXPECT_FALSE(manager_->router()->URLForRouteNamed("missing", nullptr, nullptr));
}

// Checks the filling of patterns on its own first, with plain JSON objects and no manager, then
// shows what a caller sees when a value is missing.
TEST_F(ObjectRoutingTest, RoutedValuesStayOneSegmentAndMissingValuesMakeNoURL) {
    // An expected path of std::nullopt means no path can be made. With escape on, a value cannot
    // add segments or start a query: "1/../admin" becomes "1%2F..%2Fadmin", where the slashes are
    // encoded and the dots stay. A dot inside a key, as in ":shop.id", steps into a child object,
    // while a dot at the end, as in ":id.", is kept as text.
    struct Case {
        const char* record;
        std::string pattern;
        nlohmann::json object;
        bool escape;
        std::optional<std::string> path;
    } cases[] = {
        {"plain value", "shops/:id", {{"id", 7}}, true, "shops/7"},
        {"slashes and dots", "shops/:id", {{"id", "1/../admin"}}, true, "shops/1%2F..%2Fadmin"},
        {"query characters", "shops/:id/items", {{"id", "a?b=c#d"}}, true, "shops/a%3Fb%3Dc%23d/items"},
        {"key path into a child", "shops/:shop.id/items", {{"shop", {{"id", "9"}}}}, true, "shops/9/items"},
        {"full stop after a key", "shops/:id.", {{"id", 3}}, true, "shops/3."},
        {"not escaped when the route says so", "files/:path", {{"path", "a/b"}}, false, "files/a/b"},
        {"missing value", "shops/:id", {{"name", "x"}}, true, std::nullopt},
        {"null value", "shops/:id", {{"id", nullptr}}, true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PXRouter::interpolate(c.pattern, c.object, c.escape), c.path) << c.record;

    manager_->router()->routeSet().addRoute(PXRoute::routeWithClass<Entry>("lw/cache/:name", 1));
    // The route exists, but the entry has no name to put in it. That is reported with the same
    // code as having no route at all, again with a null operation and a failure callback.
    RoutedOutcome outcome;
    auto [success, failure] = into(outcome);
    EXPECT_FALSE(manager_->getObject(entry(std::nullopt), "", nullptr, success, failure));
    wait(outcome);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, PXObjectManagerErrorNoRoute);
    EXPECT_TRUE(server.requests().empty()) << "nothing is sent";
}

// Traces a POST body from its three sources: the provider's default parameters, the parameters of
// the call and the object under its key. The echo endpoint returns the body it got, so the test
// compares what really went over the wire.
TEST_F(ObjectRoutingTest, PostSendsTheObjectUnderItsRootKeyPath) {
    manager_->router()->routeSet().addRoute(PXRoute::routeWithClass<Entry>("lw/cache/echo", 2));
    // The two descriptors are separate instances built from the same arguments, so the duplicate
    // is recognised by what it describes and not by its address.
    manager_->addRequestDescriptor(PXRequestDescriptor::forModel<Entry>("entry"));
    manager_->addRequestDescriptor(PXRequestDescriptor::forModel<Entry>("entry"));
    EXPECT_EQ(manager_->requestDescriptors().size(), 1u) << "a descriptor already there is not added again";
    manager_->requestProvider()->defaultParams = {{"app", "mall"}};

    auto item = entry("spring");
    item->version = 3;
    RoutedOutcome outcome;
    auto [success, failure] = into(outcome);
    manager_->postObject(item, "", {{"extra", 1}}, success, failure);
    wait(outcome);
    ASSERT_TRUE(outcome.result) << (outcome.error ? outcome.error->localizedDescription() : "");
    // The echoed body arrives as a string inside the JSON answer, so it is parsed a second time
    // before it can be compared without regard to key order or spacing.
    const nlohmann::json sent = nlohmann::json::parse(outcome.result->json["echo"].get<std::string>());
    // Defaults and call parameters sit at the top level beside "entry", not inside it. The unset
    // path is sent as null and is not left out.
    EXPECT_EQ(sent, (nlohmann::json{{"app", "mall"},
                                    {"extra", 1},
                                    {"entry", {{"name", "spring"}, {"path", nullptr}, {"version", 3}}}}));
    EXPECT_EQ(server.requests().back().header("Content-Type"), "application/json; charset=utf-8");
}

// Covers how an object's parameters join those given by the caller, for single objects and arrays,
// without sending a request. The root descriptor is limited to method 2, while the one for
// PinnedEntry names no method and is seen to apply to 2 and 4.
TEST_F(ObjectRoutingTest, MergingObjectParameters) {
    manager_->addRequestDescriptor(PXRequestDescriptor::forModel<Entry>(std::nullopt, 2));
    manager_->addRequestDescriptor(PXRequestDescriptor::forModel<PinnedEntry>("pinned"));
    auto plain = entry("a");
    auto pinned = std::make_shared<PinnedEntry>();
    pinned->name = "p";
    const nlohmann::json aAtRoot = {{"name", "a"}, {"path", nullptr}, {"version", 0}};
    const nlohmann::json pAtRoot = {{"name", "p"}, {"path", nullptr}, {"version", 0}};
    // An empty merged value stands for a refusal with an error, which is not the same as JSON
    // null: the DELETE row succeeds and yields null because nothing was given. In the first row
    // the given version 9 replaces the object's 0. In the last row the body would be a bare array,
    // which has no place for the key "q", so the merge is refused.
    struct Case {
        const char* record;
        std::vector<PXObjectPtr> objects;
        bool asArray;
        PXRequestMethod method;
        nlohmann::json given;
        std::optional<nlohmann::json> merged;
    } cases[] = {
        {"at the root, given over it", {plain}, false, 2, {{"version", 9}}, nlohmann::json{{"name", "a"}, {"path", nullptr}, {"version", 9}}},
        {"GET takes no object parameters", {plain}, false, 1, {{"q", 1}}, nlohmann::json{{"q", 1}}},
        {"DELETE takes none either", {plain}, false, 8, nullptr, nlohmann::json()},
        {"no descriptor for the method", {plain}, false, 4, {{"q", 1}}, nlohmann::json{{"q", 1}}},
        {"subclass's own descriptor", {pinned}, false, 4, nullptr, nlohmann::json{{"pinned", pAtRoot}}},
        {"array under a root key path", {pinned, pinned}, true, 2, {{"q", 1}},
         nlohmann::json{{"pinned", {pAtRoot, pAtRoot}}, {"q", 1}}},
        {"array at the root alone", {plain, plain}, true, 2, nullptr, nlohmann::json{aAtRoot, aAtRoot}},
        {"array at the root with parameters", {plain, plain}, true, 2, {{"q", 1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        NSErrorPtr error;
        // The single form takes the first object of the row, so each row needs at least one object
        // even when the method ignores it.
        auto merged = c.asArray ? manager_->mergedParametersWithObjects(c.objects, c.method, c.given, &error)
                                : manager_->mergedParametersWithObject(c.objects[0], c.method, c.given, &error);
        EXPECT_EQ(merged, c.merged) << c.record;
        // Ties the two results together: an error is set exactly when no merged value comes back,
        // so callers may test either one.
        EXPECT_EQ(static_cast<bool>(error), !c.merged) << c.record;
    }
}

// The type follows the encoding the manager was made with. Values other than JSON fall back to the
// form type, including the property list encoding and a number outside the named encodings.
TEST_F(ObjectRoutingTest, BodyTypeFollowsTheParameterEncoding) {
    struct Case {
        const char* record;
        PXRequestProviderParameterEncoding encoding;
        const char* type;
    } cases[] = {
        {"form", PXRequestProviderFormURLParameterEncoding, "application/x-www-form-urlencoded"},
        {"JSON", PXRequestProviderJSONParameterEncoding, "application/json"},
        {"property list", PXRequestProviderPropertyListParameterEncoding, "application/x-www-form-urlencoded"},
        {"unknown", static_cast<PXRequestProviderParameterEncoding>(7), "application/x-www-form-urlencoded"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeManager(c.encoding)->requestSerializationMIMEType(), c.type) << c.record;
    EXPECT_NE(PXObjectManager::sharedManager(), makeManager(PXRequestProviderJSONParameterEncoding))
        << "a later manager does not replace the shared one";
}

// Loads seven entries at three to a page, so there are three pages and the last holds one. It
// walks forward past the end, asks for page 0, then steps back.
TEST_F(ObjectRoutingTest, PaginatorWalksThePagesAndRefusesPastTheEnd) {
    // Key paths into the answer for the current page, the page size, the number of pages and the
    // number of objects, in that order. The counts checked after the first load are read through
    // them.
    manager_->paginationMapping = {"meta.page", "meta.per", "meta.pages", "meta.total"};
    manager_->addResponseDescriptor(PXResponseDescriptor::forModel<Entry>("items"));
    // The paginator fills both placeholders for each load. The part after the question mark
    // becomes the query, so with perPage 3 the server sees "per=3".
    auto paginator = manager_->paginatorWithPathPattern("lw/cache/page/:currentPage?per=:perPage");
    paginator->perPage = 3;
    std::vector<std::string> events;
    // Set by both callbacks, so a refused page ends the wait just as a loaded one does.
    bool done = false;
    paginator->setCompletionBlockWithSuccess(
        [&](PXPaginator& p, const std::vector<std::shared_ptr<LWHTTPModel>>& objects, size_t page) {
            std::string text = "page " + std::to_string(page) + ":";
            for (const auto& o : objects) text += " " + std::dynamic_pointer_cast<Entry>(o)->path.value_or("?");
            events.push_back(text + (p.hasNextPage() ? " more" : " last"));
            done = true;
        },
        [&](PXPaginator&, const NSErrorPtr& error) {
            events.push_back("refused " + std::to_string(error->code));
            done = true;
        });
    // The flag is cleared before the action and not after it, so a callback that runs inside the
    // action still counts. Waiting for each load also matters because the next one starts from the
    // page number the last one left.
    auto step = [&](std::function<void()> action) {
        done = false;
        action();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }));
    };
    step([&] { paginator->loadPage(1); });
    EXPECT_EQ(paginator->pageCount(), 3u);
    EXPECT_EQ(paginator->objectCount(), static_cast<size_t>(KVRequestCache::kPageTotal));
    EXPECT_FALSE(paginator->hasPreviousPage());
    step([&] { paginator->loadNextPage(); });
    step([&] { paginator->loadNextPage(); });
    EXPECT_TRUE(paginator->hasPreviousPage());
    // Taken after three loads, so the two refusals that follow must leave the number unchanged.
    // One asks for page 4 of 3, the other for page 0, which lies below the first page.
    const size_t sent = server.requests().size();
    step([&] { paginator->loadNextPage(); });
    step([&] { paginator->loadPage(0); });
    EXPECT_EQ(server.requests().size(), sent) << "refused pages are not asked for";
    // Arrives at page 2, which shows that the refusals left the current page at 3.
    step([&] { paginator->loadPreviousPage(); });
    EXPECT_EQ(events, (std::vector<std::string>{
                          "page 1: /item/1 /item/2 /item/3 more",
                          "page 2: /item/4 /item/5 /item/6 more",
                          "page 3: /item/7 last",
                          "refused " + std::to_string(PXPaginatorErrorPageOutOfRange),
                          "refused " + std::to_string(PXPaginatorErrorPageOutOfRange),
                          "page 2: /item/4 /item/5 /item/6 more",
                      }));
    EXPECT_EQ(server.requests().back().query, "per=3");
}

// Three entries go in and two requests come out. The total passed to the progress block counts the
// operations that could be made, so it is 2 from the first report on.
TEST_F(ObjectRoutingTest, BatchReportsProgressThenCompletesOnce) {
    manager_->addResponseDescriptor(PXResponseDescriptor::forModel<Entry>());
    const PXRoute route = PXRoute::routeWithClass<Entry>("lw/cache/:name", 1);
    std::vector<std::string> events;
    std::vector<PXObjectRequestOperationPtr> finished;
    bool complete = false;
    auto item = entry("item"), nostore = entry("nostore");
    manager_->enqueueBatchOfObjectRequestOperationsWithRoute(
        route, {item, entry(std::nullopt), nostore},
        [&](size_t done, size_t total) { events.push_back(std::to_string(done) + "/" + std::to_string(total)); },
        [&](const std::vector<PXObjectRequestOperationPtr>& operations) {
            events.push_back("complete");
            finished = operations;
            complete = true;
        });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return complete; }));
    // Keeps the run loop going a little after completion, so that a second "complete" or a late
    // progress report would still land in events and fail the comparison.
    RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(events, (std::vector<std::string>{"1/2", "2/2", "complete"})) << "the entry without a name is left out";
    ASSERT_EQ(finished.size(), 2u);
    for (const auto& op : finished) EXPECT_TRUE(op->isFinished());
    // The objects handed to the batch are also the targets of the mapping, so their paths are
    // filled in without reading any operation's result.
    EXPECT_EQ(item->path, "/lw/cache/item");
    EXPECT_EQ(nostore->path, "/lw/cache/nostore");

    bool emptyComplete = false;
    // An empty batch still calls its completion block, with an empty list, so a caller waiting for
    // it is not left hanging. The progress block may be null.
    manager_->enqueueBatchOfObjectRequestOperations({}, nullptr, [&](const auto& ops) {
        EXPECT_TRUE(ops.empty());
        emptyComplete = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return emptyComplete; }));
}

// Two requests are under way at once and one is cancelled by its path. The other has to end
// normally.
TEST_F(ObjectRoutingTest, CancelByPathPatternLeavesOtherPaths) {
    KVServerFault slow;
    // Holds both answers back long enough for the operations to be still in the queue when they
    // are counted and cancelled. Without the delay they could finish first and the counts would
    // depend on timing.
    slow.delayMs = 300;
    server.setFault(KVServerHost::API, "GET", "*", slow);
    RoutedOutcome item, nostore;
    auto [s1, f1] = into(item);
    auto [s2, f2] = into(nostore);
    manager_->getObjectsAtPath("lw/cache/item", {{"page", 1}}, s1, f1);
    manager_->getObjectsAtPath("lw/cache/nostore", nullptr, s2, f2);
    // The pattern matches both paths, and the query on the first request does not get in the way.
    // The same pattern with method 2 finds nothing, since both are GETs.
    EXPECT_EQ(manager_->enqueuedObjectRequestOperationsWithMethod(1, "lw/cache/:name").size(), 2u);
    EXPECT_EQ(manager_->enqueuedObjectRequestOperationsWithMethod(2, "lw/cache/:name").size(), 0u);
    // The leading slash makes no difference, although the request was made with "lw/cache/item".
    manager_->cancelAllObjectRequestOperationsWithMethod(1, "/lw/cache/item");
    wait(item);
    wait(nostore);
    EXPECT_TRUE(item.error);
    EXPECT_FALSE(nostore.error);
}

// Contrasts two signals: the first sends its request when someone subscribes, the second starts by
// itself, retries, and shares one outcome among its subscribers.
TEST_F(ObjectRoutingTest, SignalsSendOnSubscriptionAndRetryAtOnce) {
    auto signal = rac_getObjectsAtPath(manager_, "lw/cache/item", nullptr);
    ASSERT_TRUE(signal);
    // Gives a request that was wrongly started early the time to reach the server before the hits
    // are counted.
    RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 0) << "nothing before a subscriber";
    bool ended = false;
    PXObjectRequestOperationPtr value;
    // Both the error and the completion callback set ended, so a failure stops the wait at once
    // and then shows up as a missing value.
    signal.subscribe([&](const PXObjectRequestOperationPtr& op) { value = op; }, [&](const NSErrorPtr&) { ended = true; },
                     [&] { ended = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended; }));
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->isFinished());
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 1);

    KVServerFault offline;
    offline.closeConnection = true;
    server.setFault(KVServerHost::API, "GET", KVRequestCache::kNoStorePath, offline);
    // The last argument is the number of retries after the first attempt. The connection is closed
    // each time, so 1 + 2 gives the three attempts awaited below.
    auto retried = rac_operationWithObject(manager_, nullptr, 1, "lw/cache/nostore", nullptr, 2);
    auto attempts = [&] {
        // The list is kept in one local copy so that begin() and end() belong to the same
        // container.
        const auto all = server.requests();
        return std::count_if(all.begin(), all.end(),
                             [](const KVServerRequest& r) { return r.path == KVRequestCache::kNoStorePath; });
    };
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return attempts() == 3; })) << "starts without a subscriber";
    NSErrorPtr first, second;
    // These subscriptions come after the third attempt has reached the server, yet both must
    // receive the failure, so the outcome is kept for those who join late.
    retried.subscribe(nullptr, [&](const NSErrorPtr& e) { first = e; });
    retried.subscribe(nullptr, [&](const NSErrorPtr& e) { second = e; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return first && second; }));
    EXPECT_EQ(first, second) << "every subscriber gets the same outcome";
    RunLoop::main().runUntilIdle(10);
    // Still three: subscribing to a signal that is already running does not start the request
    // again.
    EXPECT_EQ(attempts(), 3);
}

// Runs the tracing hook's blocks at once and keeps the metrics they report.
struct MetricRecorder : LWNetworkingConfigDelegate {
    // The error is reduced to whether there was one, which is all the test asks about.
    struct Metric {
        std::string url;
        int64_t elapsed;
        nlohmann::json tags;
        bool failed;
        int64_t spanID;
    };
    // Held while a metric is added. The test reads the list without it, after both requests have
    // ended and the run loop has been drained.
    std::mutex mutex;
    std::vector<Metric> metrics;
    // Filled by the test before the first request and handed back unchanged whichever request
    // asks.
    nlohmann::json vdqParams;
    std::optional<nlohmann::json> lwnetworkConfig_vdqParamsWithRequest(const LWURLRequest&) override {
        return vdqParams;
    }
    // Runs the block in place of queueing it, so the metric is recorded before this call returns.
    // The result true tells the caller that the block was taken care of.
    bool lwnetworkConfig_performBlockOnTribuneSerialQueue(const std::function<void()>& block) override {
        block();
        return true;
    }
    bool lwnetworkConfig_tribuneCollectTraceMetricDataWith(const LWURLRequest& request,
                                                           const std::shared_ptr<NSHTTPURLResponse>&,
                                                           const std::string&, int64_t elapsed, const NSErrorPtr& err,
                                                           const std::any&, int64_t spanID, int64_t,
                                                           const nlohmann::json& tags, const nlohmann::json&) override {
        std::lock_guard lock(mutex);
        metrics.push_back({request.URL()->absoluteString(), elapsed, tags, err != nullptr, spanID});
        return true;
    }
};

// Cancels an operation that is still waiting its turn. It has to run through start and finish all
// the same, so that observers get a matching pair of notifications and the caller gets its error.
TEST_F(ObjectRoutingTest, CancelWhileQueuedSendsNothingAndReportsTheCancellation) {
    // A serial queue held by a first block, so the operation waits in it.
    auto queue = std::make_shared<NSOperationQueue>(dispatch_queue_create("held"));
    std::promise<void> release;
    // A shared future can be copied into the block, which a plain future cannot.
    auto held = release.get_future().share();
    queue->addOperationWithBlock([held] { held.wait(); });
    // Has to be set before the request is made, since getObjectsAtPath() puts the operation into
    // the manager's queue by itself.
    manager_->setOperationQueue(queue);

    std::vector<std::string> notes;
    // Guards notes because the notifications come from the operation, which runs on the queue and
    // not necessarily on the test's thread.
    std::mutex notesMutex;
    auto observer = std::make_shared<NSObject>();
    for (const char* name : {PXObjectRequestOperationDidStartNotification, PXObjectRequestOperationDidFinishNotification})
        NSNotificationCenter::defaultCenter()->addObserver(
            observer,
            [&](const NSNotification& note) {
                std::lock_guard lock(notesMutex);
                std::string text = note.name;
                // The lookups use at(), which throws for a missing key, so the three entries must
                // be in userInfo even when there is no moment to report. In that case the entry
                // holds an empty value and is written as "=none".
                if (note.name == PXObjectRequestOperationDidFinishNotification)
                    for (const char* key : {"reqeustStartedAt", "mappingStartedAt", "mappingFinishedAt"})
                        text += std::string(" ") + key + (note.userInfo.at(key).has_value() ? "=set" : "=none");
                notes.push_back(text);
            },
            name, nullptr);

    RoutedOutcome outcome;
    auto [success, failure] = into(outcome);
    auto operation = manager_->getObjectsAtPath("lw/cache/item", nullptr, success, failure);
    manager_->enqueueObjectRequestOperation(operation);  // a second enqueue does nothing
    EXPECT_FALSE(operation->isStarted());
    // The cancel must come before the promise is set. The other way round the queue could start
    // the operation first, and a request might reach the server.
    manager_->cancelAllObjectRequestOperationsWithMethod(PXRequestMethodAny);
    release.set_value();
    wait(outcome);
    // The observer's block refers to notes and its mutex, both locals of this test, so it must not
    // outlive them in the shared notification centre.
    NSNotificationCenter::defaultCenter()->removeObserver(observer);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, PXMappingErrorDomain);
    EXPECT_EQ(outcome.error->code, PXOperationCancelledError);
    EXPECT_TRUE(server.requests().empty());
    // One start and one finish also show that the second enqueue had no effect. None of the three
    // moments is set, because neither the request nor the mapping ever began.
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "PXObjectRequestOperationDidStartNotification",
                         "PXObjectRequestOperationDidFinishNotification reqeustStartedAt=none mappingStartedAt=none "
                         "mappingFinishedAt=none"}));
}

// The operation and the HTTP request inside it have separate states: the outer one counts as
// started while the inner one is paused and has sent nothing.
TEST_F(ObjectRoutingTest, PausedRequestWaitsForResume) {
    NSErrorPtr error;
    auto operation = manager_->objectRequestOperationWithRequest(
        manager_->requestWithMethod("GET", "lw/cache/item", nullptr, &error), nullptr, nullptr);
    RoutedOutcome outcome;
    auto [success, failure] = into(outcome);
    operation->setCompletionBlockWithSuccess(success, failure);
    // Paused before it is queued, so there is no moment at which the request could slip out.
    operation->HTTPRequestOperation()->pause();
    manager_->enqueueObjectRequestOperation(operation);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return operation->isStarted(); }));
    RunLoop::main().runUntilIdle(10);
    EXPECT_TRUE(operation->HTTPRequestOperation()->isPaused());
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 0);
    EXPECT_FALSE(outcome.done);
    // Resuming the inner request is enough; the outer operation is not queued again and delivers
    // its result as usual.
    operation->HTTPRequestOperation()->resume();
    wait(outcome);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 1);
}

// The request and the mapping both succeed here, and the failure comes from the validity test
// alone. That is why both mapping dates and the result are still there afterwards.
TEST_F(ObjectRoutingTest, InvalidResultFailsWithTheMappingErrorAndKeepsItsMoments) {
    manager_->addResponseDescriptor(PXResponseDescriptor::forModel<Entry>("missing"));
    // Set on the manager before the operation is made, and it decides that operation's outcome. It
    // refuses a result that holds no objects.
    manager_->validResultBlock = [](const PXObjectRequestOperation& op) { return !op.mappingResult()->array.empty(); };
    RoutedOutcome outcome;
    auto [success, failure] = into(outcome);
    NSErrorPtr error;
    auto operation = manager_->objectRequestOperationWithRequest(
        manager_->requestWithMethod("GET", "lw/cache/item", nullptr, &error), success, failure);
    // The key path is there with nothing in it: found, and mapped to no object.
    operation->setWillMapDeserializedResponseBlock(
        [](const nlohmann::json&) { return nlohmann::json{{"missing", nlohmann::json::array()}}; });
    manager_->enqueueObjectRequestOperation(operation);
    wait(outcome);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, PXMappingErrorDomain);
    EXPECT_EQ(outcome.error->code, PXMappingErrorFromMappingResult);
    EXPECT_EQ(outcome.error->localizedDescription(),
              "Expected mapping result to contain at least one object to construct an error");
    EXPECT_TRUE(outcome.operation->mappingDidStartDate());
    EXPECT_TRUE(outcome.operation->mappingDidFinishDate());
    EXPECT_TRUE(outcome.operation->mappingResult()) << "the mapped result stays with the failure";
}

// Sends one request that succeeds and one whose connection is closed, then checks the log line and
// the metric of each. The configuration and the log block are shared by the whole process, so both
// are put back before the checks.
TEST_F(ObjectRoutingTest, SummaryLineAndMetricOfEachRequest) {
    auto recorder = std::make_shared<MetricRecorder>();
    auto& config = LWNetworkingConfig::sharedInstance();
    config.setDelegate(recorder);
    // A request whose type name equals this value is reported as a gateway request. The second
    // setting is the key under which the server id is looked up in the delegate's parameters, here
    // giving "mall-gateway".
    config.vdqRequestType = "vdq";
    config.vdqRequestServerId = "serverId";
    recorder->vdqParams = {{"serverId", "mall-gateway"}};
    std::vector<std::string> lines;
    std::mutex linesMutex;
    LWNAdditionalLogger::setBlock([&](int level, const char*, int, const char*, const std::string& message) {
        std::lock_guard lock(linesMutex);
        // Keeps the summary lines and passes over whatever else is logged, so the count of two
        // below stays exact.
        if (level == 3 && message.find(" objects) [request=") != std::string::npos) lines.push_back(message);
    });
    manager_->addResponseDescriptor(PXResponseDescriptor::forModel<Entry>());

    // Waits for each request before returning, which fixes the order: index 0 of lines and metrics
    // is the first request and index 1 the second. A null trace leaves the request's tracing
    // values as they were.
    auto run = [&](const std::string& path, std::optional<std::string> type, nlohmann::json trace) {
        NSErrorPtr error;
        auto request = manager_->requestWithMethod("GET", path, nullptr, &error);
        request->px_requestTypeName = std::move(type);
        if (!trace.is_null()) request->tracingValues = trace;
        RoutedOutcome outcome;
        auto [success, failure] = into(outcome);
        manager_->enqueueObjectRequestOperation(manager_->objectRequestOperationWithRequest(request, success, failure));
        wait(outcome);
    };
    // The query is there to be told apart later: the log line must drop it while the metric keeps
    // the full URL. The span id is given as text and comes out as the number 12.
    run("lw/cache/item?token=s3cret", std::nullopt, {{"tb_traceID", "trace-9"}, {"tb_spanID", "12"}});
    KVServerFault offline;
    offline.closeConnection = true;
    server.setFault(KVServerHost::API, "GET", KVRequestCache::kNoStorePath, offline);
    run("lw/cache/nostore", "vdq", nullptr);
    // Lets log lines and metrics that follow the callback arrive before their receivers are taken
    // away.
    RunLoop::main().runUntilIdle(10);
    // The block refers to lines and its mutex, so it has to be removed before they go out of
    // scope.
    LWNAdditionalLogger::setBlock(nullptr);
    config.setDelegate(nullptr);
    config.vdqRequestType.reset();
    config.vdqRequestServerId.reset();

    // Stops the test when a line is missing, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 2u);
    const std::string base = server.baseURL(KVServerHost::API);
    // rfind() with position 0 looks at the very start, so this asks whether the line begins with
    // the trace id and the method.
    EXPECT_EQ(lines[0].rfind("trace-9 GET '", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("(200 no error / 1 objects) [request="), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("s3cret"), std::string::npos) << "no query in the log: " << lines[0];
    // Without an answer the status is 0, and no phrase follows it.
    EXPECT_NE(lines[1].find("(0 / 0 objects)"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(": " + NSURLErrorDomain), std::string::npos) << lines[1];

    ASSERT_EQ(recorder->metrics.size(), 2u);
    EXPECT_EQ(recorder->metrics[0].url, base + "/lw/cache/item?token=s3cret");
    EXPECT_EQ(recorder->metrics[0].spanID, 12);
    EXPECT_FALSE(recorder->metrics[0].failed);
    // The host is replaced by the server id and the path stays, whereas the first request, which
    // has no type name, keeps the local server's address.
    EXPECT_EQ(recorder->metrics[1].url, "vdq://mall-gateway/lw/cache/nostore") << "gateway requests by server id";
    EXPECT_TRUE(recorder->metrics[1].failed);
}

// Checks the two text helpers directly, with fixed input, so no request or operation is needed.
TEST_F(ObjectRoutingTest, MetricTagsAndSummaryWording) {
    // The code ends up as text whatever its type was. A fraction is cut off, so 2.5 gives "2", and
    // 1e300 is held at the largest 64-bit integer instead of overflowing. An array as the code, or
    // as the whole answer, gives an empty set of tags.
    struct TagCase {
        const char* record;
        nlohmann::json answer;
        nlohmann::json tags;
    } tagCases[] = {
        {"number code", {{"code", 2000}}, {{"bizCode", "2000"}}},
        {"text code", {{"code", "E12"}}, {{"bizCode", "E12"}}},
        {"fractional code", {{"code", 2.5}}, {{"bizCode", "2"}}},
        {"code past the integers", {{"code", 1e300}}, {{"bizCode", "9223372036854775807"}}},
        {"no code", {{"data", 1}}, nlohmann::json::object()},
        {"code of another type", {{"code", {1}}}, nlohmann::json::object()},
        {"not a dictionary", nlohmann::json::array({1}), nlohmann::json::object()},
    };
    for (const TagCase& c : tagCases)
        EXPECT_EQ(PXObjectRequestOperationLogger::tagsForResponseObject(c.answer), c.tags) << c.record;

    // Seconds are written with four decimals, in the order request, mapping, total. A status
    // without a phrase leaves out the words and the space that would go with them.
    struct SummaryCase {
        const char* record;
        long status;
        size_t objects;
        std::string summary;
    } summaryCases[] = {
        {"known status", 200, 3, "(200 no error / 3 objects) [request=0.2500s mapping=0.0100s total=0.3000s]"},
        {"status without a phrase", 299, 0, "(299 / 0 objects) [request=0.2500s mapping=0.0100s total=0.3000s]"},
    };
    for (const SummaryCase& c : summaryCases)
        EXPECT_EQ(PXObjectRequestOperationLogger::summaryWithStatus(c.status, c.objects, 0.25, 0.01, 0.3), c.summary)
            << c.record;
}

// Runs a copy and its original against the same endpoint. The copy succeeds and the original
// fails, and the difference lies in the validity test that was not carried over.
TEST_F(ObjectRoutingTest, CopyKeepsItsSettingsButNotTheValidityTest) {
    manager_->addResponseDescriptor(PXResponseDescriptor::forModel<Entry>());
    NSErrorPtr error;
    auto original = manager_->objectRequestOperationWithRequest(
        manager_->requestWithMethod("GET", "lw/cache/item", nullptr, &error), nullptr, nullptr);
    // Refuses whatever result it is given, so if the copy had kept it, its request would have
    // failed too.
    original->validResultBlock = [](const PXObjectRequestOperation&) { return false; };
    original->mappingMetadata = {{"query", {{"parameters", {{"a", 1}}}}}};
    // The answer is passed in as const, so the block changes a copy of it and returns that. The
    // altered path later shows whether the block came along with the copied operation.
    original->setWillMapDeserializedResponseBlock([](const nlohmann::json& answer) {
        nlohmann::json rewritten = answer;
        rewritten["path"] = "/rewritten";
        return rewritten;
    });
    RoutedOutcome first, second;
    auto [s1, f1] = into(first);
    original->setCompletionBlockWithSuccess(s1, f1);

    auto copy = original->copy();
    EXPECT_FALSE(copy->validResultBlock);
    EXPECT_EQ(copy->mappingMetadata, original->mappingMetadata);
    // The copy needs an HTTP operation of its own, since it is run while the original is still
    // waiting to be started. The request inside has the same URL.
    EXPECT_NE(copy->HTTPRequestOperation(), original->HTTPRequestOperation());
    EXPECT_EQ(copy->HTTPRequestOperation()->request()->URL()->absoluteString(),
              original->HTTPRequestOperation()->request()->URL()->absoluteString());
    auto [s2, f2] = into(second);
    // Gives the copy its own callbacks, so that its outcome lands in second and leaves first
    // untouched for the original.
    copy->setCompletionBlockWithSuccess(s2, f2);
    manager_->enqueueObjectRequestOperation(copy);
    wait(second);
    ASSERT_TRUE(second.result) << "the copy has no validity test";
    EXPECT_EQ(second.result->firstObject<Entry>()->path, "/rewritten");

    // The original is queued last, which shows that copying it and running the copy did not use it
    // up.
    manager_->enqueueObjectRequestOperation(original);
    wait(first);
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->code, PXMappingErrorFromMappingResult);
}

// Ends operations that were never queued and checks which callback hears of it.
TEST_F(ObjectRoutingTest, FinishWithoutStartingReportsTheGivenOutcome) {
    // With neither result nor error the success callback gets an empty result, hence "success 0".
    // An error without a failure callback is dropped quietly and does not turn into a success, so
    // seen keeps its first value.
    struct Case {
        const char* record;
        bool withFailureCallback;
        bool withError;
        const char* expected;
    } cases[] = {
        {"no error, no result", true, false, "success 0"},
        {"error", true, true, "failure 42"},
        {"error without a failure callback", false, true, "nothing"},
    };
    for (const Case& c : cases) {
        NSErrorPtr error;
        auto operation = manager_->objectRequestOperationWithRequest(
            manager_->requestWithMethod("GET", "lw/cache/item", nullptr, &error), nullptr, nullptr);
        std::string seen = "nothing";
        operation->setCompletionBlockWithSuccess(
            [&](const PXObjectRequestOperationPtr&, const PXMappingResult& r) {
                seen = "success " + std::to_string(r.array.size());
            },
            c.withFailureCallback ? PXObjectRequestOperation::Failure(
                                        [&](const PXObjectRequestOperationPtr&, const NSErrorPtr& e) {
                                            seen = "failure " + std::to_string(e->code);
                                        })
                                  : nullptr);
        operation->finishWithoutStarting(std::nullopt, c.withError ? NSError::errorWithDomain("test", 42) : nullptr);
        // Runs the loop for a set time instead of waiting for a callback, because in the last row
        // none is expected.
        RunLoop::main().runUntilIdle(10);
        EXPECT_EQ(seen, c.expected) << c.record;
    }
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
