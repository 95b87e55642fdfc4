// The base request pipeline against the local server over HTTPS with the
// bundle certificate pinned: headers, parameters, URL resolution, envelope
// and data mapping, every failure path, server-code interception, the server
// clock, the cached-data fallback, concurrency, and the direct HTTP helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Foundation/KVJSONReading.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/NSURLError.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVNetCache.h"
#include "QVNetworking/QVNetTimeManager.h"
#include "QVNetworking/QVNetworkingConfig.h"
#include "QVNetworking/QVServerCodes.h"
#include "RequestTestSupport.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"
#include "UIKit/UIDevice.h"

using namespace reqtest;

namespace {

// ------------------------------------------------------------ models and requests

struct Profile {
    std::string name;
    int age = 0;
};
// Both members are required: at() throws when a key is missing. The mapping tests use this, since
// {"name":"Han"} without an age cannot become a Profile and the caller gets the raw data instead.
void from_json(const nlohmann::json& j, Profile& p) {
    j.at("name").get_to(p.name);
    j.at("age").get_to(p.age);
}

// An envelope subclass with a member of its own, and one read from the data
// the base class has just taken.
class PagedEnvelope : public QVNetBaseModel {
    OBJC_CLASS(PagedEnvelope, QVNetBaseModel)
public:
    // Stays -1 when the body has no integer page, which keeps "not read" apart from a real page
    // number.
    int page = -1;
    nlohmann::json dataSeen;

protected:
    void setValuesFromJSON(const nlohmann::json& object) override {
        // The base class has to run first: it takes the data out of the object, and data() below
        // reads what it took.
        QVNetBaseModel::setValuesFromJSON(object);
        // A page of another kind, such as "4" as a string, is skipped without an error and leaves
        // -1.
        if (auto it = object.find("page"); it != object.end() && it->is_number_integer()) page = it->get<int>();
        dataSeen = data();
    }
};

// An envelope subclass that replaces the data with a part of it.
class UnwrappingEnvelope : public QVNetBaseModel {
    OBJC_CLASS(UnwrappingEnvelope, QVNetBaseModel)
protected:
    void setValuesFromJSON(const nlohmann::json& object) override {
        QVNetBaseModel::setValuesFromJSON(object);
        // With data {"inner":{"id":7},"outer":1} the envelope ends up holding {"id":7}. Data that
        // is no object, or has no inner, stays as the base class set it.
        if (data().is_object() && data().contains("inner")) setData(data()["inner"]);
    }
};

// An endpoint as the app writes one: declared properties are parameters.
class UserProfileRequest : public QVBaseRequest {
    OBJC_CLASS(UserProfileRequest, QVBaseRequest)
public:
    std::string userId;
    std::optional<std::string> nickname;
    // The same name is returned by requestParams() with another value, so the body that reaches
    // the server shows which of the two layers wins.
    std::string source = "property";

    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/profile"; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<Profile>(); }
    // Stands for the declared properties. nickname is added only when it is set, so an unset one
    // is missing from the body rather than sent as null.
    nlohmann::json modelToJSONObject() const override {
        nlohmann::json j = {{"userId", userId}, {"source", source}};
        if (nickname) j["nickname"] = *nickname;
        return j;
    }
    // Laid over the properties: with userId "u-1" the body becomes
    // {"userId":"u-1","source":"params","channel":3}.
    nlohmann::json requestParams() const override { return {{"source", "params"}, {"channel", 3}}; }
    HTTPHeaderFields requestHeader() const override { return {{"X-Endpoint", "profile"}}; }
};

// A request whose every hook is a member, for tables of cases.
class TestRequest : public QVBaseRequest {
    OBJC_CLASS(TestRequest, QVBaseRequest)
public:
    std::optional<std::string> method = "POST";
    // Empty by default, which makes the pipeline ask requestPath(). When it is set, it wins over
    // instancePath.
    std::optional<std::string> classPath;
    std::optional<std::string> instancePath = "/xhr/front/test";
    std::optional<std::string> base;
    // When false, properties stay out of the request and params alone are sent.
    bool modelParams = true;
    nlohmann::json properties = nlohmann::json::object();
    nlohmann::json params = nlohmann::json::object();
    HTTPHeaderFields headers;
    QVRootClass root = QVRootClass::of<QVNetBaseModel>();
    QVDataClass dataClass = QVDataClass::dictionary();
    double timeout = 10;
    bool cached = false;
    // Counts the calls of requestPath(). It is mutable because that hook is const, and atomic
    // because the hook need not run on the thread that reads the count.
    mutable std::atomic<int> instancePathAsked{0};

    std::optional<std::string> requestType() const override { return method; }
    std::optional<std::string> classRequestPath() const override { return classPath; }
    std::optional<std::string> requestPath() const override {
        ++instancePathAsked;
        return instancePath;
    }
    // Without a base of its own the request goes to the host the base class chooses, which in
    // these tests is the local server's API host.
    std::string baseURLString() const override { return base ? *base : QVBaseRequest::baseURLString(); }
    bool needYYModelParams() const override { return modelParams; }
    nlohmann::json modelToJSONObject() const override { return properties; }
    nlohmann::json requestParams() const override { return params; }
    HTTPHeaderFields requestHeader() const override { return headers; }
    QVRootClass responseRootMapping() const override { return root; }
    QVDataClass responseDataMapping() const override { return dataClass; }
    double timeoutInterval() const override { return timeout; }
    bool useCachedData() const override { return cached; }
};

// A network service that records what the pipeline shows it.
class RecordingNetService : public NSObject {
    OBJC_CLASS(RecordingNetService, NSObject)
public:
    struct Seen {
        // Kept for comparing identity only; the tests never dereference it. It is null for calls
        // made through the direct HTTP helpers, which have no request object.
        const QVBaseRequest* request;
        int64_t httpCode;
        std::optional<int32_t> code;  // nullopt: no envelope
        std::string queue;
    };
    // What requestIntercept returns. True means the service has dealt with the answer: the caller
    // then gets a failure carrying the envelope's code, even when that code is 2000. Atomic
    // because the test sets it while the pipeline reads it on its processing queue.
    std::atomic<bool> answer{false};

    bool requestIntercept(const std::shared_ptr<QVBaseRequest>& request, int64_t httpCode,
                          const std::shared_ptr<QVNetBaseModel>& response) {
        // The pipeline calls in on its processing queue while the test reads seen() on its own
        // thread, so both go through the mutex.
        std::lock_guard lock(mutex_);
        seen_.push_back({request.get(), httpCode, response ? std::optional<int32_t>(response->code()) : std::nullopt,
                         dispatch_current_queue_label()});
        return answer;
    }
    // Returns a copy made under the lock, so the caller can walk it while further calls are being
    // recorded.
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

// The app's key-value store as the logout's cache clearing reaches it.
class QVStorage : public NSObject {
    OBJC_CLASS(QVStorage, NSObject)
public:
    // A static member, since the method that raises it is a class method and has no instance. It
    // is not reset between tests, so a test has to compare it with an earlier reading.
    static inline std::atomic<int> removals{0};
};

}  // namespace

OBJC_REGISTER(QVStorage, [](objc::Class* cls) {
    // The method does nothing but count, so a test can tell that the store was cleared without a
    // real store behind it.
    cls->addClassMethod("removeAllObjects", objc::IMP::of<void(), objc::Class*>([](objc::Class*) { ++QVStorage::removals; }));
});
OBJC_REGISTER(PagedEnvelope);
OBJC_REGISTER(UnwrappingEnvelope);
OBJC_REGISTER(UserProfileRequest);
OBJC_REGISTER(TestRequest);
OBJC_REGISTER(RecordingNetService, [](objc::Class* cls) {
    // RecordingNetService has no base but NSObject, so this selector is what ties requestIntercept
    // to the pipeline's call. The signature has to fit what is sent under that selector.
    cls->addMethod(kQVRequestInterceptSelector, &RecordingNetService::requestIntercept);
});

namespace {

// What the member session and the upgrade check saw of the network service.
struct SessionProbe {
    std::atomic<int> logouts{0};
    std::atomic<int> upgrades{0};
    std::atomic<bool> upgradeOnMain{false};
    // Guards upgradeData alone; the counters and the flag are atomics and are read without it.
    std::mutex mutex;
    nlohmann::json upgradeData;
};
// A function-local static, built on first use, so the hooks and the tests share one probe whatever
// the order of static initialisation.
SessionProbe& probe() {
    static SessionProbe p;
    return p;
}

// Faults of the local server, built up by name.
struct Fault : KVServerFault {
    // Each setter returns the fault itself, so calls chain, as in
    // Fault().status(401).envelope(4011). Fault adds no data members, so nothing is lost when it
    // is copied into a plain KVServerFault.
    Fault& delay(int ms) { delayMs = ms; return *this; }
    // Takes an optional so that a table can pass nullopt and leave the HTTP status to the server's
    // default.
    Fault& status(std::optional<int> status) { httpStatus = status; return *this; }
    Fault& envelope(int code, std::string message = "error") {
        envelopeCode = code;
        envelopeMessage = std::move(message);
        return *this;
    }
    Fault& malformed() { malformedJSON = true; return *this; }
    Fault& empty() { emptyBody = true; return *this; }
    Fault& html() { htmlErrorPage = true; return *this; }
    Fault& close() { closeConnection = true; return *this; }
    Fault& date(std::string value) { dateHeader = std::move(value); return *this; }
    Fault& noDate() { removeDateHeader = true; return *this; }
};

// SetUpTestSuite installs the session and upgrade hooks once; SetUp then brings the shared pieces
// back to a known state before each test, and TearDown undoes a changed certificate set. The
// configuration, mediator, caches and cookie storage are process-wide, so a test that changes one
// of them beyond what is restored here has to put it back itself, as several below do with
// headers, hosts, clock or session hooks.
class RequestPipelineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Environment::shared();
        // The three hooks are token, user tag and logout, in that order. The first two show up on
        // the wire as QV-Token "tok-123" and QV-User-Tag "7"; the last only counts.
        QVNetworkingConfig::setUserSessionHooks({[] { return std::string("tok-123"); }, [] { return 7L; },
                                                 [] { ++probe().logouts; }});
        QVNetworkingConfig::setForcedUpgradeHook([](const nlohmann::json& data) {
            // The data is stored before the counter goes up, so whoever sees an upgrade counted
            // finds its data in place.
            std::lock_guard lock(probe().mutex);
            probe().upgradeData = data;
            probe().upgradeOnMain = KVIsMainThread();
            ++probe().upgrades;
        });
        // Has to follow the hooks: apply() reads them to fill the session headers.
        QVNetworkingConfig::apply();
    }

    void SetUp() override {
        server().reset();
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        NSHTTPCookieStorage::sharedHTTPCookieStorage()->removeAllCookies();
        // Without this a GET could be answered, or a failure covered, by a response that an
        // earlier test left in the cache.
        NSURLCache::sharedURLCache()->removeAllCachedResponses();
        // Some tests register a recording service of their own or remove the service, so the real
        // one is put back each time.
        QVMediator::sharedInstance()->registerService(QVNetworkingConfig::instance(), kQVNetServiceProtocol);
        probe().logouts = 0;
        probe().upgrades = 0;
        // Remembered here because tests pin a wrong certificate, an empty set or nothing at all;
        // TearDown restores this value.
        pinned_ = QVNetConfig::sharedInstance()->certSet();
    }

    void TearDown() override {
        QVNetConfig::sharedInstance()->setCertSet(pinned_);
        // Blocks still queued for the main thread run now, while this test is current, and not in
        // the middle of the next one.
        RunLoop::main().runUntilIdle(5);
    }

    static KVLocalServer& server() { return Environment::shared().server(); }

    // HTTPS by default. Passing false gives the same host's plain-HTTP port, where no certificate
    // is checked.
    static std::string api(bool https = true) { return server().baseURL(KVServerHost::API, https); }

    // Registers an envelope answer on the API host.
    static void answer(const std::string& method, const std::string& path, nlohmann::json data = nlohmann::json::object(),
                       int code = kQVNetSuccessCode, const std::string& message = "success") {
        // Captures by copy, because the handler runs after this function and its parameters are
        // gone. A later call for the same method and path replaces the answer, which the table
        // tests rely on.
        server().route(KVServerHost::API, method, path, [=](const KVServerRequest&) {
            return KVServerResponse::envelope(data, code, message);
        });
    }

    // Gives a POST request with default hooks; a test then changes the members it cares about
    // before running it.
    static std::shared_ptr<TestRequest> request(const std::string& path = "/xhr/front/test") {
        auto r = std::make_shared<TestRequest>();
        r->instancePath = path;
        return r;
    }

    // Three states matter: nullopt pins nothing and leaves the decision to standard trust, an
    // empty set refuses every HTTPS server, and a filled set accepts the certificates in it.
    std::optional<QVNetConfig::CertificateSet> pinned_;
};

// ------------------------------------------------------------ headers, params, mapping

TEST_F(RequestPipelineTest, EndpointReachesServerWithBaseHeadersAndMapsEnvelopeAndData) {
    // The one test that looks at a whole exchange: what the callback receives first, then what the
    // server saw on the wire.
    answer("POST", "/xhr/front/user/profile", {{"name", "Li Lei"}, {"age", 30}});
    auto request = std::make_shared<UserProfileRequest>();
    request->userId = "u-1";
    auto result = run(request);

    ASSERT_EQ(result->successes, 1) << result->errorDomain();
    ASSERT_TRUE(result->envelope);
    EXPECT_EQ(result->envelope->code(), kQVNetSuccessCode);
    EXPECT_EQ(result->envelope->message(), "success");
    // The data arrives type-erased; this gives the Profile if the mapping produced one and
    // something false otherwise, hence the ASSERT before it is used.
    auto profile = QVDataObject<Profile>(result->data);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name, "Li Lei");
    EXPECT_EQ(profile->age, 30);
    // The task handed to the callback is the one the request keeps, so a caller can use either.
    EXPECT_EQ(result->task, request->baseRequestTask());

    auto seen = server().requests(KVServerHost::API, "/xhr/front/user/profile");
    ASSERT_EQ(seen.size(), 1u);
    const KVServerRequest& sent = seen[0];
    EXPECT_TRUE(sent.https);
    EXPECT_EQ(sent.method, "POST");
    auto device = UIDevice::currentDevice();
    EXPECT_EQ(sent.header("User-Agent"), "iOS;" + device->systemVersion() + ";Apple;" + deviceModel(*device));
    // The expected id is read from the keychain rather than written here, since it is made on the
    // device. The checks before the comparison rule out that both sides are merely empty.
    const auto deviceId = JQKeychainManager::sharedInstance()->getObjectForKey(kQVDeviceUUIDKey);
    ASSERT_TRUE(deviceId && deviceId->is_string());
    EXPECT_FALSE(deviceId->get<std::string>().empty());
    EXPECT_EQ(sent.header("QV-Device-ID"), deviceId->get<std::string>());
    EXPECT_EQ(sent.header("QV-APP-Version"), "3.2.1");
    EXPECT_EQ(sent.header("QV-Bundle-ID"), "com.korvane.mall.tests");
    EXPECT_EQ(sent.header("QV-Token"), "tok-123");
    EXPECT_EQ(sent.header("QV-User-Tag"), "7");
    EXPECT_EQ(sent.header("QV-Network-Type"), "WIFI");
    const std::string requestId = sent.header("QV-Request-ID");
    // The id starts with the time in milliseconds, which has 13 digits at present, and a number
    // follows it.
    EXPECT_GE(requestId.size(), 13u);
    EXPECT_EQ(requestId.find_first_not_of("0123456789"), std::string::npos) << requestId;
    EXPECT_EQ(sent.header("X-Endpoint"), "profile");
    // Compared as a prefix, so a charset after the media type does not matter.
    EXPECT_EQ(sent.header("Content-Type").rfind("application/json", 0), 0u);
    // Properties first, requestParams over them; the nil nickname is left out.
    EXPECT_EQ(sent.json(), (nlohmann::json{{"userId", "u-1"}, {"source", "params"}, {"channel", 3}}));
}

TEST_F(RequestPipelineTest, LayersOverrideInOrder) {
    answer("GET", "/xhr/front/layers");
    auto r = request("/xhr/front/layers");
    r->method = "GET";
    // Switches the properties off, so "ignored" must not turn up in the query.
    r->modelParams = false;
    r->properties = {{"ignored", 1}};
    r->params = {{"b", 2}, {"a", {{"y", {1, 2}}, {"x", "s p&"}}}, {"flag", true}};
    // Both names are also set by the pipeline. For a request object its own headers come last and
    // win, even over the generated request id.
    r->headers = {{"QV-Request-ID", "mine"}, {"QV-Token", "per-request"}};
    auto result = run(r);
    ASSERT_EQ(result->successes, 1) << result->errorDomain();

    auto seen = server().requests(KVServerHost::API, "/xhr/front/layers");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("QV-Request-ID"), "mine");
    EXPECT_EQ(seen[0].header("QV-Token"), "per-request");
    // Keys are sorted and nesting is written in brackets, percent-encoded: a[x]=s p& becomes
    // a%5Bx%5D=s%20p%26, the array under y repeats a[y][] once for each element, and true is sent
    // as 1.
    EXPECT_EQ(seen[0].query, "a%5Bx%5D=s%20p%26&a%5By%5D%5B%5D=1&a%5By%5D%5B%5D=2&b=2&flag=1");
    EXPECT_TRUE(seen[0].body.empty());
    // The base header itself is untouched.
    EXPECT_EQ(QVNetConfig::sharedInstance()->baseHeaders()["QV-Token"], "tok-123");
}

TEST_F(RequestPipelineTest, PathsResolveAgainstTheirBaseURL) {
    // A path without a leading slash is appended to the base URL's own path, and one with a slash
    // replaces that path. So "home/page.json" on /qv-backend/ gives /qv-backend/home/page.json,
    // while "/home/page.json" drops /qv-backend. The third case shows that the base counts as a
    // directory even without its trailing slash.
    const std::string cdn = server().baseURL(KVServerHost::CDN) + "/qv-backend/";
    struct Case {
        std::string base, path, expected;
        std::optional<std::string> classPath;
    } cases[] = {
        {cdn, "home/page.json", "/qv-backend/home/page.json", std::nullopt},
        {cdn, "/home/page.json", "/home/page.json", std::nullopt},
        {server().baseURL(KVServerHost::CDN) + "/qv-backend", "home/page.json", "/qv-backend/home/page.json",
         std::nullopt},
        {server().baseURL(KVServerHost::CDN), "home/page.json", "/home/page.json", std::nullopt},
        // A class path wins and the instance is never asked.
        {server().baseURL(KVServerHost::CDN), "/never", "/from-class", "/from-class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.path);
        // Clears the recorded requests too; two cases expect the same path, and the count of one
        // below would otherwise include the earlier case.
        server().reset();
        server().route(KVServerHost::CDN, "GET", c.expected,
                       [](const KVServerRequest&) { return KVServerResponse::envelope({{"ok", true}}); });
        auto r = request(c.path);
        r->method = "GET";
        r->base = c.base;
        r->classPath = c.classPath;
        auto result = run(r);
        EXPECT_EQ(result->successes, 1) << result->errorDomain() << " " << result->errorCode();
        EXPECT_EQ(server().requests(KVServerHost::CDN, c.expected).size(), 1u);
        if (c.classPath) {
            // The instance path in that case is "/never", so asking for it would also have sent
            // the request to a path without a route.
            EXPECT_EQ(r->instancePathAsked.load(), 0);
        }
    }
}

TEST_F(RequestPipelineTest, SuccessHandsOverMappedOrRawData) {
    struct Case {
        const char* name;
        nlohmann::json data;
        QVDataClass dataClass;
        // True when the callback should get a Profile; false when it should get the JSON as the
        // server sent it. A mapping that does not fit is no failure: the call still succeeds, with
        // raw data.
        bool mapped;
    } cases[] = {
        {"object mapped", {{"name", "Han"}, {"age", 9}}, QVDataClass::of<Profile>(), true},
        {"object, dictionary class", {{"name", "Han"}, {"age", 9}}, QVDataClass::dictionary(), false},
        {"object the class cannot map", {{"name", "Han"}}, QVDataClass::of<Profile>(), false},
        {"array", nlohmann::json::array({1, 2, 3}), QVDataClass::of<Profile>(), false},
        {"string", "text", QVDataClass::of<Profile>(), false},
        {"absent", nullptr, QVDataClass::of<Profile>(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the route of the previous case on the same path.
        answer("POST", "/xhr/front/data", c.data);
        auto r = request("/xhr/front/data");
        r->dataClass = c.dataClass;
        auto result = run(r);
        ASSERT_EQ(result->successes, 1) << result->errorDomain();
        if (c.mapped) {
            ASSERT_TRUE(QVDataObject<Profile>(result->data));
            EXPECT_EQ(QVDataObject<Profile>(result->data)->name, "Han");
        } else {
            const nlohmann::json* raw = QVRawData(result->data);
            ASSERT_NE(raw, nullptr);
            // For the "absent" case both sides are JSON null: the raw pointer is set and points to
            // a null value.
            EXPECT_EQ(*raw, c.data);
        }
    }

    // An envelope subclass as root class keeps its own members.
    server().route(KVServerHost::API, "POST", "/xhr/front/paged", [](const KVServerRequest&) {
        // Built by hand because the envelope helper has no place for the extra page member.
        return KVServerResponse::json({{"code", 2000}, {"message", "ok"}, {"data", {1}}, {"page", 4}});
    });
    auto r = request("/xhr/front/paged");
    r->root = QVRootClass::of<PagedEnvelope>();
    auto result = run(r);
    // The callback receives the envelope as its base type; the cast succeeds only if the root
    // class named by the request was really built.
    auto paged = std::dynamic_pointer_cast<PagedEnvelope>(result->envelope);
    ASSERT_TRUE(paged);
    EXPECT_EQ(paged->page, 4);
    EXPECT_EQ(paged->dataSeen, nlohmann::json::array({1})) << "the subclass did not see the data it was mapped from";
    EXPECT_EQ(paged->data(), nlohmann::json::array({1}));

    // A subclass that sets its data keeps what it set, whether the body is
    // copied from or taken apart.
    server().route(KVServerHost::API, "POST", "/xhr/front/wrapped", [](const KVServerRequest&) {
        return KVServerResponse::json({{"code", 2000}, {"data", {{"inner", {{"id", 7}}}, {"outer", 1}}}});
    });
    auto w = request("/xhr/front/wrapped");
    w->root = QVRootClass::of<UnwrappingEnvelope>();
    auto unwrapped = run(w);
    ASSERT_TRUE(unwrapped->envelope);
    EXPECT_EQ(unwrapped->envelope->data(), (nlohmann::json{{"id", 7}}));
    // A const body has to be copied from, whereas the temporary two lines down may be taken apart
    // by moving. In both, {"inner":3} must end as 3, so neither way may set the data again after
    // the subclass has.
    const nlohmann::json body = {{"code", 2000}, {"data", {{"inner", 3}}}};
    EXPECT_EQ(QVRootClass::of<UnwrappingEnvelope>().map(body)->data(), 3);
    EXPECT_EQ(QVRootClass::of<UnwrappingEnvelope>().map(nlohmann::json(body))->data(), 3);
}

// ------------------------------------------------------------ failures

TEST_F(RequestPipelineTest, EveryFailureEndsInItsErrorOnTheMainThread) {
    const std::string path = "/xhr/front/fail";
    // A loopback port on which nobody listens, so connecting to it is refused at once instead of
    // timing out.
    const int refusedPort = kvtest::closedLoopbackPort();
    struct Case {
        const char* name;
        // Gets the request, so a case can change either side: the server's answer, or the
        // request's own root class, timeout or base URL.
        std::function<void(TestRequest&)> setUp;
        // For a failure that came in an envelope the domain is the server's message and the code
        // is the server's code. For transport failures the domain is NSURLErrorDomain and the code
        // is 0, whatever went wrong underneath.
        std::string domain;
        long code;
    } cases[] = {
        {"server code in a 2xx body", [&](TestRequest&) { answer("POST", path, nullptr, 5001, "库存不足"); },
         "库存不足", 5001},
        {"malformed JSON: the parser's domain and the HTTP status",
         [&](TestRequest&) { server().setFault(KVServerHost::API, "POST", path, Fault().malformed()); },
         NSCocoaErrorDomain, 200},
        {"empty body", [&](TestRequest&) { server().setFault(KVServerHost::API, "POST", path, Fault().empty()); },
         kQVNetBadFormatMessage, kQVNetBadFormatCode},
        {"JSON array body",
         [&](TestRequest&) {
             server().route(KVServerHost::API, "POST", path,
                            [](const KVServerRequest&) { return KVServerResponse::json({1, 2}); });
         },
         kQVNetBadFormatMessage, kQVNetBadFormatCode},
        {"object that is no envelope",
         [&](TestRequest&) {
             // An object without the envelope's members still maps, to an empty message and code
             // 0. Zero is not the success code, so it fails as a server code would.
             server().route(KVServerHost::API, "POST", path,
                            [](const KVServerRequest&) { return KVServerResponse::json({{"other", 1}}); });
         },
         "", 0},
        {"no root class",
         [&](TestRequest& r) {
             answer("POST", path);
             // With no root class there is nothing to map the body to, so even a good envelope
             // counts as badly formatted.
             r.root = {};
         },
         kQVNetBadFormatMessage, kQVNetBadFormatCode},
        {"HTML error page", [&](TestRequest&) { server().setFault(KVServerHost::API, "POST", path, Fault().html()); },
         QVURLResponseSerializationErrorDomain, 502},
        {"HTTP 404 in plain text",
         [&](TestRequest&) { server().setFault(KVServerHost::API, "POST", path, Fault().status(404)); },
         QVURLResponseSerializationErrorDomain, 404},
        {"HTTP 500 with an envelope",
         [&](TestRequest&) {
             // An envelope in an error response outranks the HTTP status: the caller sees 5000 and
             // its message, not 500.
             server().route(KVServerHost::API, "POST", path, [](const KVServerRequest&) {
                 return KVServerResponse::json({{"code", 5000}, {"message", "服务繁忙"}, {"data", nullptr}}, 500);
             });
         },
         "服务繁忙", 5000},
        {"JSON under an unacceptable content type",
         [&](TestRequest&) {
             // The content type already made this a refused response, so the envelope's code 2000
             // does not turn it into a success; the caller gets a failure with domain "ok" and
             // code 2000.
             server().route(KVServerHost::API, "POST", path, [](const KVServerRequest&) {
                 return KVServerResponse::text(R"({"code":2000,"message":"ok","data":{}})");
             });
         },
         "ok", 2000},
        {"plain text under an unacceptable content type",
         [&](TestRequest&) {
             // No envelope can be read here, so the client's own error stays, with the HTTP status
             // as its code: 200, although the call failed.
             server().route(KVServerHost::API, "POST", path,
                            [](const KVServerRequest&) { return KVServerResponse::text("fine"); });
         },
         QVURLResponseSerializationErrorDomain, 200},
        {"timeout",
         [&](TestRequest& r) {
             answer("POST", path);
             server().setFault(KVServerHost::API, "POST", path, Fault().delay(3000));
             // 0.3 s against an answer held back for 3000 ms, so the timeout comes first by a wide
             // margin.
             r.timeout = 0.3;
         },
         NSURLErrorDomain, 0},
        {"connection dropped before the body",
         [&](TestRequest&) { server().setFault(KVServerHost::API, "POST", path, Fault().close()); }, NSURLErrorDomain,
         0},
        {"connection refused", [&](TestRequest& r) { r.base = "https://127.0.0.1:" + std::to_string(refusedPort); },
         NSURLErrorDomain, 0},
        {"certificate other than the pinned one",
         [&](TestRequest&) {
             // The route is in place and would answer, so a failure can only come from the
             // certificate check. The next two cases do the same.
             answer("POST", path);
             QVNetConfig::sharedInstance()->setCertSet(
                 QVNetConfig::CertificateSet{readData(KVTestOtherCertificateDER)});
         },
         NSURLErrorDomain, 0},
        {"missing pinned certificate resource (empty set)",
         [&](TestRequest&) {
             // An empty set is not the same as none: pinning stays on with nothing to match, so
             // each HTTPS server is refused.
             answer("POST", path);
             QVNetConfig::sharedInstance()->setCertSet(QVNetConfig::CertificateSet{});
         },
         NSURLErrorDomain, 0},
        {"standard trust refuses the private certificate",
         [&](TestRequest&) {
             answer("POST", path);
             QVNetConfig::sharedInstance()->setCertSet(std::nullopt);
         },
         NSURLErrorDomain, 0},
        {"offline",
         [&](TestRequest&) { KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::NotReachable); },
         NSURLErrorDomain, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        // Earlier cases swap the certificates or switch the network off, so both are reset before
        // each one sets up its own fault.
        QVNetConfig::sharedInstance()->setCertSet(pinned_);
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        auto r = request(path);
        c.setUp(*r);
        // Read after setUp, so the comparison below covers just the failing call.
        const HTTPHeaderFields headersBefore = QVNetConfig::sharedInstance()->baseHeaders();
        auto result = run(r);
        EXPECT_EQ(result->successes, 0);
        // ASSERT, because the lines below dereference the error, which exists only after a
        // failure.
        ASSERT_EQ(result->failures, 1);
        EXPECT_EQ(result->errorDomain(), c.domain);
        EXPECT_EQ(result->errorCode(), c.code);
        EXPECT_TRUE(result->error->userInfo.empty());
        // A failure writes nothing into the session.
        EXPECT_EQ(QVNetConfig::sharedInstance()->baseHeaders(), headersBefore);
        EXPECT_EQ(probe().logouts.load(), 0);
    }
    // The last case leaves the device offline.
    KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
}

// Nesting is refused while the body is parsed: copying a deep value into
// the envelope would otherwise exhaust the processing queue's stack.
TEST_F(RequestPipelineTest, DeeplyNestedAnswersFailOnceAsUnreadable) {
    const std::string path = "/xhr/front/deep";
    auto repeat = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    // nestedArrays(2) is "[[]]": the innermost array is empty, so the depth equals the number of
    // brackets opened.
    auto nestedArrays = [&](size_t depth) { return repeat("[", depth) + repeat("]", depth); };
    // nestedObjects(2) is {"a":{"a":1}}, again as text.
    auto nestedObjects = [&](size_t depth) { return repeat(R"({"a":)", depth) + "1" + repeat("}", depth); };
    // Put together as text, so the cases far beyond the limit need no deep JSON value on the
    // test's side. The data sits one level below the envelope's own braces, so data of depth
    // kKVJSONMaxDepth makes a body one level too deep.
    auto envelope = [](int code, const std::string& data) {
        return R"({"code":)" + std::to_string(code) + R"(,"message":"m","data":)" + data + "}";
    };
    struct Case {
        const char* name;
        int status;
        // The bodies go out under a 200 or a 500. For the 500 the envelope's code 5000 must not
        // appear, since the body that holds it cannot be read.
        std::string body;
        std::string domain;
        long code;
    } cases[] = {
        // Too deep for the parser is not JSON: the parser's domain and the
        // HTTP status.
        {"success envelope around deep data", 200, envelope(kQVNetSuccessCode, nestedObjects(100000)),
         NSCocoaErrorDomain, 200},
        {"deep array as the whole body", 200, nestedArrays(100000), NSCocoaErrorDomain, 200},
        {"one level past the limit", 200, envelope(kQVNetSuccessCode, nestedArrays(kKVJSONMaxDepth)),
         NSCocoaErrorDomain, 200},
        // A refused response whose body cannot be read keeps the HTTP status,
        // as for any other unreadable error body.
        {"error answer around deep data", 500, envelope(5000, nestedArrays(100000)),
         QVURLResponseSerializationErrorDomain, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server().route(KVServerHost::API, "POST", path,
                       [&c](const KVServerRequest&) {
                           // A bare response with its body set as raw text; the JSON helpers would
                           // need a parsed value first.
                           KVServerResponse response;
                           response.status = c.status;
                           response.body = c.body;
                           return response;
                       });
        auto result = run(request(path));
        EXPECT_EQ(result->successes, 0);
        ASSERT_EQ(result->failures, 1);
        EXPECT_EQ(result->errorDomain(), c.domain);
        EXPECT_EQ(result->errorCode(), c.code);
    }

    // The deepest data an envelope may carry (the envelope is one level)
    // still arrives whole.
    const std::string deepest = nestedArrays(kKVJSONMaxDepth - 1);
    server().route(KVServerHost::API, "POST", path, [&](const KVServerRequest&) {
        KVServerResponse response;
        response.body = envelope(kQVNetSuccessCode, deepest);
        return response;
    });
    auto result = run(request(path));
    ASSERT_EQ(result->successes, 1);
    ASSERT_NE(QVRawData(result->data), nullptr);
    // The compact dump of nested empty arrays is the same text as the input, so equality shows
    // that no level was lost.
    EXPECT_EQ(QVRawData(result->data)->dump(), deepest);
}

TEST_F(RequestPipelineTest, PinningFollowsTheBaseURLScheme) {
    answer("POST", "/xhr/front/pin");
    // A plain HTTP base URL is never pinned, whatever the certificate set.
    QVNetConfig::sharedInstance()->setCertSet(QVNetConfig::CertificateSet{readData(KVTestOtherCertificateDER)});
    // The wrong certificate is pinned at this point, so a success means that no certificate was
    // compared.
    auto plain = request("/xhr/front/pin");
    plain->base = api(false);
    EXPECT_EQ(run(plain)->successes, 1);

    // Environments: 1 pins nothing (standard trust refuses the private
    // certificate), 0 pins the bundle's "QV.cer".
    auto config = QVNetConfig::sharedInstance();
    // setEnv changes the shared configuration, so the old environment is put back at the end; the
    // certificate set that goes with it is restored by TearDown.
    const uint64_t env = config->env();
    config->setEnv(1);
    EXPECT_FALSE(config->certSet().has_value());
    // The route is the one that just answered over plain HTTP, so the refusal can only come from
    // the trust decision.
    auto refused = run(request("/xhr/front/pin"));
    EXPECT_EQ(refused->failures, 1);
    EXPECT_EQ(refused->errorDomain(), NSURLErrorDomain);
    config->setEnv(0);
    ASSERT_TRUE(config->certSet().has_value());
    EXPECT_EQ(config->certSet()->size(), 1u);
    EXPECT_EQ(run(request("/xhr/front/pin"))->successes, 1);
    config->setEnv(env);
}

TEST_F(RequestPipelineTest, ParametersThatAreNotJSONFailWithoutATask) {
    auto r = request();
    // These two bytes are not valid UTF-8, and a JSON text cannot carry such a string, so building
    // the request fails before anything is sent.
    r->params = {{"bad", std::string("\xff\xfe")}};
    auto result = std::make_shared<Result>();
    // Started by hand rather than through run(), because the return value matters: there is no
    // task, yet the failure callback still comes and is awaited below.
    EXPECT_EQ(r->startWithSuccess(successInto(result), failureInto(result)), nullptr);
    EXPECT_EQ(r->baseRequestTask(), nullptr);
    await(result);
    ASSERT_EQ(result->failures, 1);
    EXPECT_EQ(result->errorDomain(), QVURLRequestSerializationErrorDomain);
    EXPECT_EQ(result->errorCode(), 0);
    // No request reached the server on any path.
    EXPECT_TRUE(server().requests().empty());
}

TEST_F(RequestPipelineTest, CancelAndResponseDate) {
    answer("POST", "/xhr/front/slow");
    // Long enough that the checks below and the cancellation happen while the answer is still
    // being held back.
    server().setFault(KVServerHost::API, "POST", "/xhr/front/slow", Fault().delay(2000));
    auto r = request("/xhr/front/slow");
    auto result = std::make_shared<Result>();
    auto task = r->startWithSuccess(successInto(result), failureInto(result));
    ASSERT_TRUE(task);
    // The start returned at once and the main thread is free while the
    // request is in flight.
    bool ran = false;
    dispatch_async(dispatch_get_main_queue(), [&ran] { ran = true; });
    // The queued block gets its turn well before the delayed answer. If starting a request blocked
    // the main thread, a callback would already have been counted by the next line.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ran; }, 5));
    EXPECT_EQ(result->calls(), 0);
    EXPECT_FALSE(r->getResponseDate());
    // Cancelling still ends in the failure callback, once, with the same domain and code 0 as
    // other transport failures.
    r->cancleTask();
    await(result);
    ASSERT_EQ(result->failures, 1);
    EXPECT_EQ(result->errorDomain(), NSURLErrorDomain);
    EXPECT_EQ(result->errorCode(), 0);

    // Replaces the delaying fault, so the same request object can be sent again and now answers at
    // once. Its date is returned exactly as the header had it.
    server().setFault(KVServerHost::API, "POST", "/xhr/front/slow", Fault().date("Tue, 14 Nov 2023 22:13:20 GMT"));
    EXPECT_EQ(run(r)->successes, 1);
    EXPECT_EQ(r->getResponseDate(), "Tue, 14 Nov 2023 22:13:20 GMT");
}

// ------------------------------------------------------------ interception

TEST_F(RequestPipelineTest, InterceptorIsFoundThroughTheMediatorAndRunsOnTheProcessingQueue) {
    auto service = std::make_shared<RecordingNetService>();
    // Takes the place of the app's own service, so neither logout nor upgrade handling runs in
    // this test.
    QVMediator::sharedInstance()->registerService(service, kQVNetServiceProtocol);
    const std::string path = "/xhr/front/seen";
    struct Case {
        const char* name;
        std::function<void()> setUp;
        // What the service answers. In "server code, handled" the body is a plain success with
        // code 2000, and the service's true alone turns it into a failure with code 2000.
        bool intercepted;
        int64_t httpCode;
        std::optional<int32_t> code;  // nullopt: the service saw no envelope
        // False for an array body: it cannot be an envelope, so the call fails as badly formatted
        // before the service is asked, although that service would have said true.
        bool called;
        long failureCode;  // -1: success
    } cases[] = {
        {"success", [&] { answer("POST", path); }, false, 200, kQVNetSuccessCode, true, -1},
        {"server code, not handled", [&] { answer("POST", path, nullptr, 3001, "x"); }, false, 200, 3001, true, 3001},
        {"server code, handled", [&] { answer("POST", path); }, true, 200, kQVNetSuccessCode, true, kQVNetSuccessCode},
        {"HTTP 500 with an envelope",
         [&] {
             server().route(KVServerHost::API, "POST", path, [](const KVServerRequest&) {
                 return KVServerResponse::json({{"code", 5000}, {"message", "m"}}, 500);
             });
         },
         false, 500, 5000, true, 5000},
        {"HTTP 502 without an envelope", [&] { server().setFault(KVServerHost::API, "POST", path, Fault().status(502)); },
         false, 502, std::nullopt, true, 502},
        {"array body: not asked",
         [&] {
             server().route(KVServerHost::API, "POST", path,
                            [](const KVServerRequest&) { return KVServerResponse::json({1}); });
         },
         true, 0, std::nullopt, false, kQVNetBadFormatCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        c.setUp();
        service->answer = c.intercepted;
        // The service lives through all cases and keeps its records, so each case counts from
        // here.
        const size_t before = service->seen().size();
        auto r = request(path);
        auto result = run(r);
        auto seen = service->seen();
        if (!c.called) {
            EXPECT_EQ(seen.size(), before);
        } else {
            ASSERT_EQ(seen.size(), before + 1);
            // The service gets the very object the caller started, not a copy.
            EXPECT_EQ(seen.back().request, r.get());
            EXPECT_EQ(seen.back().httpCode, c.httpCode);
            EXPECT_EQ(seen.back().code, c.code);
            // The queue label was taken inside the interceptor, so this shows where it ran and not
            // where the callback ran.
            EXPECT_EQ(seen.back().queue, kQVProcessingQueueLabel);
        }
        if (c.failureCode == -1) {
            EXPECT_EQ(result->successes, 1);
        } else {
            ASSERT_EQ(result->failures, 1);
            EXPECT_EQ(result->errorCode(), c.failureCode);
        }
    }
    // Registered weakly: once the service is gone nothing is asked.
    service.reset();
    // The app's own service was displaced above and is not registered again, so even the
    // forced-logout code reaches the caller as an ordinary failure and no logout is counted.
    answer("POST", path, nullptr, kQVNetForcedLogoutCode, "logged out");
    EXPECT_EQ(run(request(path))->errorCode(), kQVNetForcedLogoutCode);
    EXPECT_EQ(probe().logouts.load(), 0);
}

TEST_F(RequestPipelineTest, ServerCodesActOnTheAppOnlyFromTheAPIHost) {
    const std::string path = "/xhr/front/session";
    struct Case {
        const char* name;
        KVServerHost host;
        bool https;
        int httpStatus;
        int code;
        // How often each hook must have run by the time the caller's callback arrives. The codes
        // act only when the answer comes from the API host over HTTPS: the same 4011 from the CDN,
        // or from the API host's plain-HTTP port, is just a failure.
        int logouts;
        int upgrades;
    } cases[] = {
        // The codes as the servers send them on the wire.
        {"4011 in a 2xx body", KVServerHost::API, true, 200, 4011, 1, 0},
        {"4012 in a 2xx body", KVServerHost::API, true, 200, 4012, 1, 0},
        {"4011 in an HTTP 401 body", KVServerHost::API, true, 401, 4011, 1, 0},
        {"4820 forced upgrade", KVServerHost::API, true, 200, 4820, 0, 1},
        {"4010 is the caller's own", KVServerHost::API, true, 200, 4010, 0, 0},
        {"4011 from the CDN host", KVServerHost::CDN, true, 200, 4011, 0, 0},
        {"4820 from the H5 host", KVServerHost::H5, true, 200, 4820, 0, 0},
        {"4011 from the API host's plain-HTTP port", KVServerHost::API, false, 200, 4011, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        probe().logouts = 0;
        probe().upgrades = 0;
        // A fault carries code and message, which is enough for most rows. A status of 200 becomes
        // nullopt, so the server's normal status is kept.
        server().setFault(c.host, "POST", path,
                          Fault()
                              .status(c.httpStatus == 200 ? std::nullopt : std::optional<int>(c.httpStatus))
                              .envelope(c.code, "server says " + std::to_string(c.code)));
        // The forced upgrade also needs data for the hook to read, so these rows use a real route,
        // and the fault set above is cleared to let that route answer.
        if (c.code == 4820) {
            server().route(c.host, "POST", path, [](const KVServerRequest&) {
                return KVServerResponse::envelope({{"version", "9.9.9"}, {"url", "https://example.invalid/app"}}, 4820,
                                                  "请升级");
            });
            server().clearFault(c.host, "POST", path);
        }
        auto r = request(path);
        r->base = server().baseURL(c.host, c.https);
        auto result = run(r);
        // Handled or not, the caller gets its failure with the server's code in every row.
        ASSERT_EQ(result->failures, 1);
        EXPECT_EQ(result->errorCode(), c.code);
        EXPECT_EQ(probe().logouts.load(), c.logouts);
        EXPECT_EQ(probe().upgrades.load(), c.upgrades);
        if (c.upgrades) {
            EXPECT_TRUE(probe().upgradeOnMain.load());
            // upgradeData is written under this mutex by the hook, so it is read under it as well.
            std::lock_guard lock(probe().mutex);
            EXPECT_EQ(probe().upgradeData["version"], "9.9.9");
        }
    }
}

TEST_F(RequestPipelineTest, LaunchHookRegistersAndFillsSessionHeaders) {
    // SetUp has just registered the service; it is removed so that finding it again proves apply()
    // registers it.
    QVMediator::sharedInstance()->removeServiceForProtocol(kQVNetServiceProtocol);
    QVNetworkingConfig::setUserSessionHooks({[] { return std::string(); }, [] { return 0L; }, [] { ++probe().logouts; }});
    auto config = QVNetConfig::sharedInstance();
    // Set to a recognisable value, so that an empty token from the hook can be seen to leave the
    // header alone, while the user tag is written even when it is 0.
    config->setBaseHeadersObject("kept", kQVHeaderToken);
    QVNetworkingConfig::apply();
    EXPECT_EQ(QVMediator::sharedInstance()->serviceForProtocol(kQVNetServiceProtocol), QVNetworkingConfig::instance());
    EXPECT_EQ(config->baseHeaders()["QV-User-Tag"], "0");
    EXPECT_EQ(config->baseHeaders()["QV-Token"], "kept");  // no token: left as it was

    // The usual hooks come back here and not in SetUp: the suite installs them just once, and
    // later tests expect "tok-123" and 7.
    QVNetworkingConfig::setUserSessionHooks({[] { return std::string("tok-123"); }, [] { return 7L; },
                                             [] { ++probe().logouts; }});
    QVNetworkingConfig::apply();
    EXPECT_EQ(config->baseHeaders()["QV-Token"], "tok-123");
    EXPECT_EQ(config->baseHeaders()["QV-User-Tag"], "7");
}

// ------------------------------------------------------------ server clock

TEST_F(RequestPipelineTest, FirstUsableDateHeaderJudgesTheClockOnce) {
    const double device = 1700000000.0;  // the manual clock's wall time
    // With the clock held still, the expected times can be compared exactly instead of within a
    // tolerance.
    KVClock::useManualClock(device, 5000.0);
    auto timeManager = QVNetTimeManager::shareManager();
    timeManager->setNtpServerHost("127.0.0.1");
    // Nobody listens on this local UDP port, so no time server can answer and the Date header is
    // the only source of the time.
    timeManager->setNtpServerPort(static_cast<uint16_t>(kvtest::closedLoopbackPort(SOCK_DGRAM)));
    // The manager is shared and judges once per process, so an earlier test's answer may have used
    // that up. These two lines put it back to not yet judged, with the device time taken as right.
    timeManager->setNeedJudgeTime(true);
    timeManager->setTimeIsRight(true);

    const std::string path = "/xhr/front/clock";
    // Makes the next answer a success that carries the given fault. Old faults are cleared first,
    // so a status or date of an earlier step cannot linger.
    auto withDate = [&](KVServerFault fault) {
        server().clearFaults();
        answer("POST", path);
        server().setFault(KVServerHost::API, "POST", path, fault);
    };
    // No Date, a Date that is no date, a failure and a direct call: none judges.
    withDate(Fault().noDate());
    EXPECT_EQ(run(request(path))->successes, 1);
    EXPECT_TRUE(timeManager->needJudgeTime());
    withDate(Fault().date("yesterday-ish"));
    EXPECT_EQ(run(request(path))->successes, 1);
    EXPECT_TRUE(timeManager->needJudgeTime());
    // The date itself would be usable; it is ignored because the call failed.
    withDate(Fault().status(500).date(KVFormatHTTPDate(device - 3600)));
    EXPECT_EQ(run(request(path))->failures, 1);
    EXPECT_TRUE(timeManager->needJudgeTime());
    withDate(Fault().date(KVFormatHTTPDate(device - 3600)));
    auto direct = std::make_shared<Result>();
    // A direct call succeeds and carries a usable date, but there is no request object behind it
    // and it leaves the clock unjudged.
    QVBaseRequest::http_POST(path, api(), std::nullopt, std::nullopt, true, QVDataClass(), false,
                             NSURLRequestUseProtocolCachePolicy, successInto(direct), failureInto(direct));
    await(direct);
    EXPECT_EQ(direct->successes, 1);
    EXPECT_TRUE(timeManager->needJudgeTime());

    // The first usable one: the server is 120 s behind.
    withDate(Fault().date(KVFormatHTTPDate(device - 120)));
    EXPECT_EQ(run(request(path))->successes, 1);
    EXPECT_FALSE(timeManager->needJudgeTime());
    EXPECT_FALSE(timeManager->timeIsRight());
    // 1700000000 - 120 = 1699999880. The manual clock does not move, so the corrected time is
    // exactly the server's.
    EXPECT_DOUBLE_EQ(timeManager->currentTimeInterVal(), device - 120);

    // Never again in this process.
    withDate(Fault().date(KVFormatHTTPDate(device - 7200)));
    // This answer is two hours behind. Had it been taken, the value two lines down would be 7200 s
    // off instead of 120.
    EXPECT_EQ(run(request(path))->successes, 1);
    RunLoop::main().runUntilIdle(5);
    EXPECT_DOUBLE_EQ(timeManager->rulerTimeInterval(), device - 120);
    // The clock is process-wide, so later tests would otherwise see a time that stands still.
    KVClock::useRealClock();
}

// ------------------------------------------------------------ cached data

TEST_F(RequestPipelineTest, FailedCallFallsBackToTheCacheWhenTheClassAsks) {
    struct Case {
        const char* name;
        // The code inside the answer that is stored first. A stored envelope counts as a fallback
        // only when its code is 2000; with 3001 the call ends in its own timeout error, code 0.
        int cachedCode;
        bool classAsks;
        KVServerFault fault;
        double timeout;
        bool success;
        long failureCode;
    } cases[] = {
        {"timeout, cached 2000", kQVNetSuccessCode, true, Fault().delay(3000), 0.3, true, 0},
        {"HTTP 503, cached 2000", kQVNetSuccessCode, true, Fault().status(503), 10, true, 0},
        {"timeout, cached 3001", 3001, true, Fault().delay(3000), 0.3, false, 0},
        {"class does not ask", kQVNetSuccessCode, false, Fault().status(503), 10, false, 503},
        {"intercepted logout skips the cache", kQVNetSuccessCode, true,
         Fault().status(401).envelope(kQVNetForcedLogoutCode), 10, false, kQVNetForcedLogoutCode},
    };
    // A path of its own for each case, so that no case can fall back on the answer another one
    // stored.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/xhr/front/sessions/" + std::to_string(n++);
        answer("GET", path, {{"sessions", {1, 2}}}, c.cachedCode, "cached");
        auto r = request(path);
        r->method = "GET";
        r->cached = c.classAsks;
        // Fills the cache. With the code 3001 this first call already fails for the caller.
        auto first = run(r);
        EXPECT_EQ(first->successes, c.cachedCode == kQVNetSuccessCode ? 1 : 0);

        // From here on the server does not give the good answer any more, so a success below has
        // to come from the cache.
        server().setFault(KVServerHost::API, "GET", path, c.fault);
        r->timeout = c.timeout;
        auto second = run(r);
        if (c.success) {
            ASSERT_EQ(second->successes, 1);
            // "cached" is the message of the first answer, which the faulty second one does not
            // carry.
            EXPECT_EQ(second->envelope->message(), "cached");
            ASSERT_NE(QVRawData(second->data), nullptr);
            EXPECT_EQ((*QVRawData(second->data))["sessions"], nlohmann::json({1, 2}));
        } else {
            ASSERT_EQ(second->failures, 1);
            // Without a usable fallback the caller sees the failure of the second call itself: 0
            // for the timeout, 503 for the refused response. An intercepted answer keeps its own
            // code, although a good one lies in the cache.
            EXPECT_EQ(second->errorCode(), c.failureCode);
        }
    }
}

// ------------------------------------------------------------ concurrency

TEST_F(RequestPipelineTest, HundredConcurrentRequestsEachCompleteOnceOnTheMainThread) {
    const std::string path = "/xhr/front/echo";
    server().route(KVServerHost::API, "POST", path, [](const KVServerRequest& request) {
        const nlohmann::json body = request.json();
        const int i = body.value("i", -1);
        // Numbers ending in 9 fail: 9, 19 and so on up to 99, so ten of the hundred. The number
        // travels back in the message, which becomes the error's domain.
        if (i % 10 == 9) return KVServerResponse::json({{"code", 5000}, {"message", std::to_string(i)}}, 500);
        return KVServerResponse::envelope({{"i", i}});
    });
    constexpr int kCount = 100;
    struct Tally {
        std::mutex mutex;
        std::map<int, int> successes, failures;
        std::atomic<int> done{0};
        std::atomic<bool> allOnMain{true};
    };
    // Held by shared_ptr and captured by value in the callbacks, so a callback that comes late
    // still finds it.
    auto tally = std::make_shared<Tally>();
    auto start = [tally, path](int i) {
        auto r = std::make_shared<TestRequest>();
        r->instancePath = path;
        r->params = {{"i", i}};
        r->timeout = 60;  // a hundred handshakes at once may queue on a busy machine
        // The local r goes away when start returns and the callbacks hold only the tally, so the
        // test also relies on a started request completing without its caller keeping it.
        r->startWithSuccess(
            [tally](const auto&, const auto&, const std::any& data) {
                tally->allOnMain = tally->allOnMain && KVIsMainThread();
                std::lock_guard lock(tally->mutex);
                // Counted by the number the server echoed, not by the one captured here, so an
                // answer delivered to the wrong request would show as one count too many and one
                // missing.
                ++tally->successes[(*QVRawData(data))["i"].get<int>()];
                ++tally->done;
            },
            [tally](const auto&, const NSErrorPtr& error) {
                tally->allOnMain = tally->allOnMain && KVIsMainThread();
                std::lock_guard lock(tally->mutex);
                // The server names the request in its message; anything
                // else is a failure of its own.
                const bool named = !error->domain.empty() &&
                                   error->domain.find_first_not_of("0123456789") == std::string::npos;
                // A domain such as "19" is counted under 19. Any other domain, for instance that
                // of a timeout, goes to -1, which must stay empty.
                ++tally->failures[named ? std::stoi(error->domain) : -1];
                ++tally->done;
            });
    };
    // Half started on the main thread, half from a background queue.
    auto group = dispatch_group_create();
    for (int i = 0; i < kCount; ++i) {
        if (i % 2) {
            // Odd numbers start on a background queue and even ones here, fifty each, so starting
            // is tried from both sides at the same time.
            dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT), [start, i] { start(i); });
        } else {
            start(i);
        }
    }
    // The main loop has to run here, because the callbacks are delivered on the main thread;
    // blocking it on the group alone would let none of them in.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return tally->done.load() == kCount; }, 60));
    // Zero means that all background starts have returned within the time given.
    EXPECT_EQ(dispatch_group_wait(group, 10), 0);
    // Gives a second callback for the same request the chance to arrive. It would push done past
    // 100, or a count below past 1.
    RunLoop::main().runUntilIdle(5);
    EXPECT_EQ(tally->done.load(), kCount);
    EXPECT_TRUE(tally->allOnMain.load());
    std::lock_guard lock(tally->mutex);
    EXPECT_EQ(tally->failures.count(-1), 0u) << "failures that are not the server's";
    for (int i = 0; i < kCount; ++i) {
        if (i % 10 == 9) {
            EXPECT_EQ(tally->failures[i], 1) << i;
            EXPECT_EQ(tally->successes.count(i), 0u) << i;
        } else {
            EXPECT_EQ(tally->successes[i], 1) << i;
            EXPECT_EQ(tally->failures.count(i), 0u) << i;
        }
    }
    // A hundred arrivals for a hundred calls: nothing was sent twice and nothing was answered from
    // elsewhere.
    EXPECT_EQ(server().requests(KVServerHost::API, path).size(), static_cast<size_t>(kCount));
}

// ------------------------------------------------------------ direct HTTP helpers

TEST_F(RequestPipelineTest, DirectHelpersSendFromArguments) {
    auto service = std::make_shared<RecordingNetService>();
    QVMediator::sharedInstance()->registerService(service, kQVNetServiceProtocol);
    answer("GET", "/xhr/front/direct", {{"name", "Wang"}, {"age", 41}});
    answer("PUT", "/xhr/front/direct");

    // Full GET: caller headers after the base ones, per-request ids last.
    auto got = std::make_shared<Result>();
    // The opposite of a request object's headers: here the generated request id is written last,
    // so the caller's "mine" does not survive, while X-Caller does.
    QVBaseRequest::http_GET("/xhr/front/direct", api(), HTTPHeaderFields{{"QV-Request-ID", "mine"}, {"X-Caller", "1"}},
                            nlohmann::json{{"q", "a b"}}, true, QVDataClass::of<Profile>(), false,
                            NSURLRequestUseProtocolCachePolicy, successInto(got), failureInto(got));
    await(got);
    ASSERT_EQ(got->successes, 1) << got->errorDomain();
    ASSERT_TRUE(QVDataObject<Profile>(got->data));
    EXPECT_EQ(QVDataObject<Profile>(got->data)->name, "Wang");
    auto sent = server().requests(KVServerHost::API, "/xhr/front/direct");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].header("QV-Request-ID"), "mine");
    EXPECT_FALSE(sent[0].header("QV-Request-ID").empty());
    EXPECT_EQ(sent[0].header("X-Caller"), "1");
    EXPECT_EQ(sent[0].header("QV-Token"), "tok-123");
    EXPECT_EQ(sent[0].query, "q=a%20b");
    // The interceptor is asked for direct calls as well, with a null request, so a service has to
    // cope with that.
    ASSERT_FALSE(service->seen().empty());
    EXPECT_EQ(service->seen().back().request, nullptr);

    // Short PUT: JSON body on the API host, never pinned (so here over the
    // API host's plain-HTTP port).
    const QVNetHosts hosts = QVNetConfig::hosts();
    QVNetHosts plainHosts = hosts;
    plainHosts.api = api(false);
    // The hosts are static and shared. They are put back after the await and not before, so the
    // change covers the whole call.
    QVNetConfig::setHosts(plainHosts);
    auto put = std::make_shared<Result>();
    QVBaseRequest::http_PUT("/xhr/front/direct", nlohmann::json{{"k", 1}}, QVDataClass(), false, successInto(put),
                            failureInto(put));
    await(put);
    QVNetConfig::setHosts(hosts);
    EXPECT_EQ(put->successes, 1);
    EXPECT_EQ(server().requests(KVServerHost::API, "/xhr/front/direct").back().json(), (nlohmann::json{{"k", 1}}));

    // HEAD: a success carries neither envelope nor data; 404 fails with 404.
    server().route(KVServerHost::API, "GET", "/xhr/front/head",
                   [](const KVServerRequest&) { return KVServerResponse::envelope(nullptr); });
    auto head = std::make_shared<Result>();
    QVBaseRequest::http_HEAD("/xhr/front/head", api(), std::nullopt, std::nullopt, true, QVDataClass(), false,
                             NSURLRequestUseProtocolCachePolicy, successInto(head), failureInto(head));
    // The route above is registered for GET; the server uses it to answer the HEAD request too.
    await(head);
    ASSERT_EQ(head->successes, 1) << head->errorDomain() << " " << head->errorCode();
    // A HEAD response has no body, so there is nothing to map. Unlike an empty body elsewhere,
    // this is no format error.
    EXPECT_FALSE(head->envelope);
    EXPECT_FALSE(head->data.has_value());
    auto missing = std::make_shared<Result>();
    QVBaseRequest::http_HEAD("/xhr/front/none", api(), std::nullopt, std::nullopt, true, QVDataClass(), false,
                             NSURLRequestUseProtocolCachePolicy, successInto(missing), failureInto(missing));
    await(missing);
    ASSERT_EQ(missing->failures, 1);
    // Nothing is routed at this path. Without a body there can be no envelope either, so the HTTP
    // status is the code.
    EXPECT_EQ(missing->errorCode(), 404);

    // Security YES with a plain-HTTP base URL sends unpinned.
    QVNetConfig::sharedInstance()->setCertSet(QVNetConfig::CertificateSet{readData(KVTestOtherCertificateDER)});
    auto plain = std::make_shared<Result>();
    // The wrong certificate is pinned now. The call still asks for security, so its success shows
    // that the scheme of the base URL decides.
    QVBaseRequest::http_GET("/xhr/front/direct", api(false), std::nullopt, std::nullopt, true, QVDataClass(), false,
                            NSURLRequestUseProtocolCachePolicy, successInto(plain), failureInto(plain));
    await(plain);
    EXPECT_EQ(plain->successes, 1);
    // The same over HTTPS is pinned, and the wrong pin refuses it.
    auto pinned = std::make_shared<Result>();
    QVBaseRequest::http_GET("/xhr/front/direct", api(), std::nullopt, std::nullopt, true, QVDataClass(), false,
                            NSURLRequestUseProtocolCachePolicy, successInto(pinned), failureInto(pinned));
    await(pinned);
    EXPECT_EQ(pinned->failures, 1);
    EXPECT_EQ(pinned->errorDomain(), NSURLErrorDomain);
}

TEST_F(RequestPipelineTest, MultipartAndFormPosts) {
    const std::string path = "/xhr/front/support/feedback/report";
    answer("POST", path, {{"received", true}});

    // The full multipart form, pinned, with progress.
    auto upload = std::make_shared<Result>();
    // Atomics, since the progress block may run on another thread than the one that reads the last
    // values after the wait.
    std::atomic<int64_t> lastSent{0}, lastTotal{0};
    QVBaseRequest::http_POST(
        path, api(), std::nullopt, nlohmann::json{{"content", "app freezes"}, {"type", 2}}, true, QVDataClass(), false,
        NSURLRequestUseProtocolCachePolicy,
        [](KVMultipartFormData& form) {
            // Adds two parts, log0 and log1, with the file names log0.log and log1.log.
            for (int i = 0; i < 2; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "log%d", i);
                const std::string content = "log file " + std::to_string(i);
                // The content goes in as bytes without a terminating zero, so the part compares
                // equal to the plain string below.
                form.appendPartWithFileData(NSData(content.begin(), content.end()), name, std::string(name) + ".log",
                                            "text/plain");
            }
        },
        [&](int64_t sent, int64_t total) {
            lastSent = sent;
            lastTotal = total;
        },
        successInto(upload), failureInto(upload));
    await(upload);
    ASSERT_EQ(upload->successes, 1) << upload->errorDomain();
    auto sent = server().requests(KVServerHost::API, path);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_NE(sent[0].part("content"), nullptr);
    EXPECT_EQ(sent[0].part("content")->content, "app freezes");
    ASSERT_NE(sent[0].part("type"), nullptr);
    // Parameters become form parts as text: the number 2 arrives as "2".
    EXPECT_EQ(sent[0].part("type")->content, "2");
    ASSERT_NE(sent[0].part("log1"), nullptr);
    EXPECT_EQ(sent[0].part("log1")->content, "log file 1");
    EXPECT_EQ(sent[0].part("log1")->filename, "log1.log");
    EXPECT_FALSE(sent[0].header("QV-Request-ID").empty());
    EXPECT_GT(lastTotal.load(), 0);
    // The last progress call reports everything sent. The check before it rules out that both are
    // still 0 because the block never ran.
    EXPECT_EQ(lastSent.load(), lastTotal.load());

    // The short form is never pinned: over HTTPS the standard trust refuses
    // the local server's private certificate, while a pinned call to the
    // same host goes through.
    auto shortForm = std::make_shared<Result>();
    // The block adds no parts of its own; what matters is the short form's missing pin.
    QVBaseRequest::http_POST(path, nlohmann::json{{"content", "x"}}, QVDataClass(),
                             [](KVMultipartFormData&) {}, successInto(shortForm), failureInto(shortForm));
    await(shortForm);
    ASSERT_EQ(shortForm->failures, 1);
    EXPECT_EQ(shortForm->errorDomain(), NSURLErrorDomain);
    EXPECT_EQ(shortForm->errorCode(), 0);

    // http_ORG: a form-encoded POST without per-request headers; a refused
    // response without an envelope keeps the client's own error.
    auto org = std::make_shared<Result>();
    QVBaseRequest::http_ORG(path, api(), std::nullopt, nlohmann::json{{"a", "1 2"}, {"b", {3, 4}}}, true, QVDataClass(),
                            false, NSURLRequestUseProtocolCachePolicy, successInto(org), failureInto(org));
    await(org);
    ASSERT_EQ(org->successes, 1) << org->errorDomain();
    auto form = server().requests(KVServerHost::API, path).back();
    EXPECT_EQ(form.header("Content-Type").rfind("application/x-www-form-urlencoded", 0), 0u);
    // A form body is encoded like a query: a space is %20, and the array under b repeats b[] for
    // each element.
    EXPECT_EQ(form.body, "a=1%202&b%5B%5D=3&b%5B%5D=4");
    // The token comes with the base headers and is still sent; the request id and network type are
    // added per request and are missing here.
    EXPECT_FALSE(form.hasHeader("QV-Request-ID"));
    EXPECT_FALSE(form.hasHeader("QV-Network-Type"));
    EXPECT_EQ(form.header("QV-Token"), "tok-123");

    server().setFault(KVServerHost::API, "POST", path, Fault().status(404));
    auto orgFailed = std::make_shared<Result>();
    QVBaseRequest::http_ORG(path, api(), std::nullopt, std::nullopt, true, QVDataClass(), false,
                            NSURLRequestUseProtocolCachePolicy, successInto(orgFailed), failureInto(orgFailed));
    await(orgFailed);
    ASSERT_EQ(orgFailed->failures, 1);
    EXPECT_EQ(orgFailed->errorDomain(), QVURLResponseSerializationErrorDomain);
    // The other calls report the HTTP status 404 in this situation; http_ORG keeps the code the
    // HTTP client gave the error.
    EXPECT_EQ(orgFailed->errorCode(), NSURLErrorBadServerResponse);
}

// ------------------------------------------------------------ configuration

TEST_F(RequestPipelineTest, ConfigurationValues) {
    auto config = QVNetConfig::sharedInstance();
    // The odd entries below go into the shared headers that later requests would send, so the
    // whole set is put back afterwards.
    const HTTPHeaderFields saved = config->baseHeaders();
    // Non-string values and keys become the empty string.
    config->setBaseHeadersObject(std::any(), "X-Nil");
    config->setBaseHeadersObject(42, "X-Number");
    // An optional holding a string counts as a string, so "v" is stored; an empty std::any as key
    // becomes the key "".
    config->setBaseHeadersObject(std::optional<std::string>("v"), std::any());
    EXPECT_EQ(config->baseHeaders()["X-Nil"], "");
    EXPECT_EQ(config->baseHeaders()["X-Number"], "");
    EXPECT_EQ(config->baseHeaders()[""], "v");
    config->setBaseHeaders(saved);

    // The CDN host includes its path and a trailing slash, the network host is the bare base URL.
    EXPECT_EQ(config->getCDNHost(), server().baseURL(KVServerHost::CDN) + "/qv-backend/");
    EXPECT_EQ(config->getNetworkHost(), api());

    // The expected text is the carrier, two bars and the generation. An empty technology is
    // reported as 4G, and so is NR.
    struct Radio {
        const char* technology;
        const char* expected;
    } radios[] = {{"CTRadioAccessTechnologyEdge", "Carrier||2G"},
                  {"CTRadioAccessTechnologyCDMA1x", "Carrier||2G"},
                  {"CTRadioAccessTechnologyWCDMA", "Carrier||3G"},
                  {"CTRadioAccessTechnologyeHRPD", "Carrier||3G"},
                  {"CTRadioAccessTechnologyLTE", "Carrier||4G"},
                  {"CTRadioAccessTechnologyNR", "Carrier||4G"},
                  {"", "Carrier||4G"}};
    for (const Radio& r : radios) EXPECT_EQ(QVNetConfig::cellularNetworkType("Carrier", r.technology), r.expected);
    KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::NotReachable);
    EXPECT_EQ(QVNetConfig::currentNetworkType(), "NotReachable");
    KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::Unknown);
    EXPECT_EQ(QVNetConfig::currentNetworkType(), "Unknown");
    KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
    EXPECT_EQ(QVNetConfig::currentNetworkType(), "WIFI");

    // 1700000000.1234 s is 1700000000123 ms with the rest cut off, which gives the fixed 13-digit
    // prefix tested below.
    KVClock::useManualClock(1700000000.1234, 10);
    const std::string id = QVNetConfig::createUniqueId();
    KVClock::useRealClock();
    ASSERT_EQ(id.rfind("1700000000123", 0), 0u) << id;
    const std::string tail = id.substr(13);
    ASSERT_FALSE(tail.empty());
    // The digits after the time are a number from 0 to 65535 without padding, so the length of an
    // id varies.
    EXPECT_LE(std::stoul(tail), 65535u);

    // The device id is kept in the keychain and reused by a new configuration.
    JQKeychainManager::sharedInstance()->setCanSynchrnized();
    JQKeychainManager::sharedInstance()->updateObject(nlohmann::json("device-from-keychain"), kQVDeviceUUIDKey);
    // A new configuration reads the id from the keychain when it is built, so a stored one wins
    // over the vendor identifier.
    EXPECT_EQ(std::make_shared<QVNetConfig>()->baseHeaders()["QV-Device-ID"], "device-from-keychain");
    // Updating with nullopt removes the entry. The next configuration then takes the vendor
    // identifier and writes it back, as the last check shows.
    JQKeychainManager::sharedInstance()->updateObject(std::nullopt, kQVDeviceUUIDKey);
    const std::string made = std::make_shared<QVNetConfig>()->baseHeaders()["QV-Device-ID"];
    EXPECT_EQ(made, UIDevice::currentDevice()->identifierForVendor().value_or("?"));
    EXPECT_EQ(JQKeychainManager::sharedInstance()->getObjectForKey(kQVDeviceUUIDKey), nlohmann::json(made));
}

TEST_F(RequestPipelineTest, EnvelopeMembersMapByKind) {
    struct Case {
        // Members are read leniently, each by itself. The code may be a number or a numeric
        // string, so "4011" gives 4011 and 3001.0 gives 3001; "x", or 99999999999, which does not
        // fit 32 bits, gives 0. A message that is no string becomes empty, while data is taken
        // whatever its kind.
        nlohmann::json body;
        int32_t code;
        std::string message;
        nlohmann::json data;
    } cases[] = {
        {{{"code", 2000}, {"message", "ok"}, {"data", {1}}}, 2000, "ok", {1}},
        {{{"code", "4011"}, {"message", 7}}, 4011, "", nullptr},
        {{{"code", 3001.0}}, 3001, "", nullptr},
        {{{"code", "x"}, {"data", "s"}}, 0, "", "s"},
        {{{"code", 99999999999LL}}, 0, "", nullptr},
    };
    for (const Case& c : cases) {
        auto model = QVNetBaseModel::modelWithJSON(c.body);
        ASSERT_TRUE(model) << c.body;
        EXPECT_EQ(model->code(), c.code) << c.body;
        EXPECT_EQ(model->message(), c.message) << c.body;
        EXPECT_EQ(model->data(), c.data) << c.body;
    }
    // Only an object can become an envelope; an array gives a null model rather than an empty one.
    EXPECT_FALSE(QVNetBaseModel::modelWithJSON(nlohmann::json::array()));
}

TEST_F(RequestPipelineTest, AnswersFetchedWithTheMembersTokenNeverReachTheDisk) {
    const std::string mobile = "13800001111";
    answer("GET", "/xhr/front/member", {{"mobile", mobile}});
    auto cache = NSURLCache::sharedURLCache();
    // Makes the call and returns the request as it was really sent, headers included, because the
    // cache lookups below need that one.
    auto fetch = [&](bool fallsBack) {
        auto r = request("/xhr/front/member");
        r->method = "GET";
        r->cached = fallsBack;
        auto outcome = run(r);
        EXPECT_EQ(outcome->successes, 1);
        // Writes to disk may still be under way when the callback arrives. Without the wait the
        // disk search could miss a file that is about to appear.
        cache->waitForPendingWrites();
        return outcome->task->currentRequest();
    };
    auto diskMentions = [&](const std::string& secret) {
        std::error_code ec;
        // With the error code a directory that does not exist yet counts as empty instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator(cache->diskDirectory(), ec)) {
            // Searches the raw bytes of each file, so the secret is found wherever in the stored
            // answer or request it stands.
            if (kvtest::readFile(entry.path()).find(secret) != std::string::npos) return true;
        }
        return false;
    };

    // A plain call with the token: not kept at all.
    EXPECT_EQ(cache->cachedResponseForRequest(fetch(false)), nullptr);
    // A call that falls back to the cache: kept for the fallback, in memory only.
    EXPECT_NE(cache->cachedResponseForRequest(fetch(true)), nullptr);
    EXPECT_FALSE(diskMentions(mobile));
    EXPECT_FALSE(diskMentions("tok-123"));

    // Logged out (no token), the same answer is an ordinary one.
    cache->removeAllCachedResponses();
    // An empty token stands for nobody being signed in.
    QVNetConfig::sharedInstance()->setBaseHeadersObject(std::string(), kQVHeaderToken);
    const NSURLRequest anonymous = fetch(false);
    // Put back right after the call, before the checks, because later tests count on it.
    QVNetConfig::sharedInstance()->setBaseHeadersObject(std::string("tok-123"), kQVHeaderToken);
    EXPECT_NE(cache->cachedResponseForRequest(anonymous), nullptr);
    // This also vouches for the two negative checks above: the search does find the number once an
    // answer is on disk.
    EXPECT_TRUE(diskMentions(mobile));
}

// The token changes without a logout (another member signs in): a call that
// falls back to the cache never gets the previous member's answer, neither
// from the cache in place of the server nor as the fallback of a failure.
TEST_F(RequestPipelineTest, AnotherMembersTokenNeverGetsThePreviousMembersCachedAnswer) {
    const std::string path = "/xhr/front/member/card";
    server().route(KVServerHost::API, "GET", path, [](const KVServerRequest& r) {
        // The answer names the token it was fetched with, so each result shows whose answer it is.
        KVServerResponse answer = KVServerResponse::envelope({{"member", r.header("QV-Token")}});
        // Makes the answer fresh for ten minutes, so the cache may serve it without asking the
        // server. That is what allows a second call without a second request, and what would
        // expose a mix-up between members.
        answer.headers.emplace_back("Cache-Control", "max-age=600");
        return answer;
    });
    auto config = QVNetConfig::sharedInstance();
    struct TokenBack {
        // Runs however the test is left, so the usual token returns for the tests that follow.
        ~TokenBack() { QVNetConfig::sharedInstance()->setBaseHeadersObject(std::string("tok-123"), kQVHeaderToken); }
    } tokenBack;
    auto fetch = [&] {
        auto r = request(path);
        r->method = "GET";
        r->cached = true;
        return run(r);
    };
    auto member = [](const ResultPtr& result) {
        // Gives a text in each case, so a failed call shows up as "<failed>" in the comparison
        // instead of crashing on a missing envelope.
        return result->envelope ? result->envelope->data().value("member", "") : std::string("<failed>");
    };

    EXPECT_EQ(member(fetch()), "tok-123");
    EXPECT_EQ(member(fetch()), "tok-123");
    EXPECT_EQ(server().requests(KVServerHost::API, path).size(), 1u) << "the member's second call comes from the cache";

    config->setBaseHeadersObject(std::string("tok-456"), kQVHeaderToken);
    EXPECT_EQ(member(fetch()), "tok-456");
    // The count went from one to two: the new member's call went to the server although a fresh
    // answer for the same URL was in the cache.
    EXPECT_EQ(server().requests(KVServerHost::API, path).size(), 2u);

    // The server cannot be reached: a third member has nothing to fall back on.
    server().setFault(KVServerHost::API, "GET", path, Fault().close());
    // A token that has never fetched anything. Two members' answers are stored for this URL by
    // now, and neither may be used.
    config->setBaseHeadersObject(std::string("tok-789"), kQVHeaderToken);
    auto failed = fetch();
    EXPECT_EQ(failed->successes, 0) << member(failed);
    EXPECT_EQ(failed->failures, 1);
    // The second member still has theirs.
    config->setBaseHeadersObject(std::string("tok-456"), kQVHeaderToken);
    // The server still drops each connection, so this answer can only come from the cache, and it
    // is the one stored under this member's own token.
    EXPECT_EQ(member(fetch()), "tok-456");
}

TEST_F(RequestPipelineTest, ClearNetCacheEmptiesTheURLCacheAndTheStoreButKeepsCookies) {
    answer("GET", "/xhr/front/cacheable");
    auto r = request("/xhr/front/cacheable");
    r->method = "GET";
    r->cached = true;  // fetched with the member's token: kept only when the call asks
    auto first = run(r);
    ASSERT_TRUE(first->task);
    // Makes sure there is something to clear; without this the check after clearing could pass for
    // no reason.
    ASSERT_TRUE(NSURLCache::sharedURLCache()->cachedResponseForRequest(first->task->currentRequest()));
    NSHTTPCookieStorage::sharedHTTPCookieStorage()->setCookie(
        *NSHTTPCookie::cookieWithSetCookieHeader("sid=1; Path=/", *NSURL::URLWithString(api())));
    // The counter runs on across tests, so the reading from before is compared and not a fixed
    // number.
    const int cleared = QVStorage::removals.load();

    QVNetCache::clearNetCache();
    EXPECT_EQ(QVStorage::removals.load(), cleared + 1);
    EXPECT_FALSE(NSURLCache::sharedURLCache()->cachedResponseForRequest(first->task->currentRequest()));
    // Clearing the caches is not a logout: the cookie set above and the session token both remain.
    EXPECT_EQ(NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookies().size(), 1u);
    EXPECT_EQ(QVNetConfig::sharedInstance()->baseHeaders()["QV-Token"], "tok-123");
}

}  // namespace
