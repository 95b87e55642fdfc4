// The cache policies against the real cache: what each serves, stores,
// revalidates and deletes.
#include <cmath>

#include "CacheTestSupport.h"
#include "LWNetworking/Cache/LWHTTPDate.h"

namespace {

using namespace lwtest;

// Plays the part of a network operation towards the cache policies, with the real manager and
// database underneath. The helpers mirror its stages: served() is the lookup before the network,
// answer() sets a response on the operation and runs the policy's store step, and fallback() is
// the lookup after a failure. A policy talks back through the operation, leaving validators on its
// request and handing over the stored answer after a 304. Tests use a new FakeOperation for a
// repeated request so that nothing left on the old one influences the result.
class CachePolicyTest : public CacheContainer {
protected:
    // The policy registry is a singleton that outlives a test, and one test here removes a
    // built-in policy. Registering the built-ins again keeps later tests independent of that; the
    // base class must still run to drain writes and reset the clock.
    void TearDown() override {
        LWCachePolicyManager::sharedInstance().addKnownCachePolicyClasses();
        CacheContainer::TearDown();
    }
    static LWCachePolicyPtr policy(uint64_t id) { return LWCachePolicyManager::sharedInstance().policyWithId(id); }

    // A network answer for the operation, then the policy's store step.
    static std::optional<NSData> answer(FakeOperation& op, uint64_t id, long status, const std::string& body,
                                        NSHTTPURLResponse::HeaderLines headers = {}) {
        // Response and data have to be on the operation before the store step, because the policy
        // reads both through the context interface.
        op.response = httpResponse(op.request.URL()->absoluteString(), status, std::move(headers));
        op.data = bytes(body);
        return policy(id)->toCahceResponseForRequest(op);
    }
    // What the operation does before the network: a served answer or none.
    static std::shared_ptr<NSCachedURLResponse> served(FakeOperation& op, uint64_t id) {
        // A found entry is not enough: the policy must also claim to have a cache for the request.
        // The HTTP policy returns a fresh entry from the lookup but denies having one, so nothing
        // is served before the network.
        auto cached = policy(id)->cachedResponseForRequest(op);
        return cached && policy(id)->hasCacheForRequest(op) ? cached : nullptr;
    }
    // What the operation does after a failure: a stale stand-in or none.
    static std::shared_ptr<NSCachedURLResponse> fallback(FakeOperation& op, uint64_t id) {
        const bool has = policy(id)->hasCacheForRequest(op);
        auto cached = policy(id)->cachedResponseForRequest(op);
        return !has ? cached : nullptr;
    }
};

TEST_F(CachePolicyTest, NoPolicyForIdZeroOrUnknown) {
    EXPECT_FALSE(policy(0));
    EXPECT_FALSE(policy(42));
}

TEST_F(CachePolicyTest, DefaultPolicyServesFreshEntryOfItsVersion) {
    FakeOperation first("https://api.test/list");
    first.request.setLw_responseVersion(2);
    first.request.setLw_cacheExpireTimeInterval(60);
    answer(first, 1, 200, "v2 body");

    FakeOperation repeat("https://api.test/list");
    repeat.request.setLw_responseVersion(2);
    auto hit = served(repeat, 1);
    ASSERT_TRUE(hit);
    EXPECT_EQ(text(hit->data()), "v2 body");

    FakeOperation otherVersion("https://api.test/list");
    otherVersion.request.setLw_responseVersion(3);
    EXPECT_FALSE(served(otherVersion, 1));

    // The entry was stored with a lifetime of 60 seconds, so 61 puts the clock just past its
    // expiry.
    KVClock::advance(61);
    FakeOperation late("https://api.test/list");
    late.request.setLw_responseVersion(2);
    EXPECT_FALSE(served(late, 1));
    // The failed lookup also removes the expired entry. Draining the queue and then reading past
    // memory shows that the row is gone, not merely ignored.
    manager->waitForPendingWrites();
    EXPECT_FALSE(manager->responseFromStoreWithRequest(late.request)) << "expired entry is deleted";
}

TEST_F(CachePolicyTest, WriteOnlyStoresButNeverServes) {
    FakeOperation op("https://api.test/w");
    answer(op, 2, 200, "stored");
    FakeOperation again("https://api.test/w");
    EXPECT_FALSE(served(again, 2));
    EXPECT_FALSE(fallback(again, 2));
    // Asking the manager directly finds the entry, so the two misses above come from the policy's
    // refusal and not from a failed store.
    EXPECT_TRUE(manager->cachedResponseForRequest(again.request));
}

TEST_F(CachePolicyTest, HttpPolicyFreshEntryOnlyStandsInForFailures) {
    FakeOperation op("https://api.test/h");
    answer(op, 3, 200, "fresh", {{"Cache-Control", "max-age=60"}, {"ETag", "\"e1\""}});
    auto stored = manager->cachedResponseForRequest(op.request);
    ASSERT_TRUE(stored);
    // The request names no lifetime, so the 60 seconds can only come from the max-age header.
    EXPECT_EQ(*stored->expireDate - *stored->createDate, 60);

    FakeOperation repeat("https://api.test/h");
    EXPECT_FALSE(served(repeat, 3)) << "always asks the network";
    auto standIn = fallback(repeat, 3);
    ASSERT_TRUE(standIn);
    EXPECT_EQ(text(standIn->data()), "fresh");
    EXPECT_TRUE(repeat.request.lw_httpCahceHeader().empty()) << "a fresh entry needs no validators";
}

// Takes an entry through store, expiry, 304 and a new lookup. For max-age=120 the entry gets 120
// seconds counted from the revalidation, not from the first store; without a usable lifetime it
// keeps its old dates and has to be revalidated again.
TEST_F(CachePolicyTest, HttpPolicyRevalidatesStaleEntryAndA304GivesItsLifetimeOrNone) {
    const std::string lastModifiedText = "Wed, 21 Oct 2026 07:28:00 GMT";
    struct Case {
        const char* record;
        NSHTTPURLResponse::HeaderLines notModified;
        double lifetimeAfter;      // 0: stays stale
        const char* etagAfter;     // the stored validator afterwards
    } cases[] = {
        {"a lifetime: fresh for it from now", {{"Cache-Control", "max-age=120"}}, 120, "\"e1\""},
        {"no lifetime: stays stale, revalidated again", {}, 0, "\"e1\""},
        {"no usable lifetime (max-age=+inf): stays stale", {{"Cache-Control", "max-age=+inf"}}, 0, "\"e1\""},
        {"new validator and lifetime: both stored", {{"ETag", "\"e2\""}, {"Cache-Control", "max-age=30"}}, 30,
         "\"e2\""},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string url = "https://api.test/r" + std::to_string(i++);
        FakeOperation op(url);
        answer(op, 3, 200, "body",
               {{"Cache-Control", "max-age=60"}, {"ETag", "\"e1\""}, {"Last-Modified", lastModifiedText}});
        // Remembered for the cases in which the 304 brings no lifetime, where the creation date
        // must come out unchanged.
        const double created = *manager->cachedResponseForRequest(op.request)->createDate;
        KVClock::advance(61);
        const double revalidatedAt = LWHTTPDate::sharedInstance().now();

        FakeOperation stale(url);
        // The lookup has two effects for a stale entry: it returns nothing, and it puts the stored
        // validators on the request. The headers can therefore only be read after this call.
        EXPECT_FALSE(policy(3)->cachedResponseForRequest(stale)) << c.record;
        const auto validators = stale.request.lw_httpCahceHeader();
        EXPECT_EQ(validators.at("If-None-Match"), "\"e1\"") << c.record;
        EXPECT_EQ(validators.at("If-Modified-Since"), lastModifiedText) << c.record;

        // The same operation is reused, as the 304 answers the request that carried the
        // validators. Its own body is empty, so the returned "body" must be the stored one.
        auto body = answer(stale, 3, 304, "", c.notModified);
        ASSERT_TRUE(body) << c.record;
        EXPECT_EQ(text(*body), "body") << c.record;
        // The caller gets the stored answer, not the 304.
        ASSERT_TRUE(stale.revalidated) << c.record;
        auto handed = std::dynamic_pointer_cast<NSHTTPURLResponse>(stale.revalidated->response());
        ASSERT_TRUE(handed) << c.record;
        EXPECT_EQ(handed->statusCode(), 200) << c.record;
        EXPECT_EQ(text(stale.revalidated->data()), "body") << c.record;

        // The order matters: the updated record has to be in the database before memory is
        // cleared, so that the next lookup shows what was really persisted.
        manager->waitForPendingWrites();
        manager->clearMemoryCache();  // what the database keeps
        auto record = manager->cachedResponseForRequest(stale.request);
        ASSERT_TRUE(record) << c.record;
        auto stored = std::dynamic_pointer_cast<NSHTTPURLResponse>(record->response->response());
        EXPECT_EQ(etagStr(*stored), c.etagAfter) << c.record;
        EXPECT_EQ(lastModified(*stored), lastModifiedText) << c.record << ": a validator the 304 did not resend stays";

        FakeOperation after(url);
        const bool fresh = policy(3)->cachedResponseForRequest(after) != nullptr;
        if (c.lifetimeAfter > 0) {
            EXPECT_TRUE(fresh) << c.record;
            EXPECT_TRUE(after.request.lw_httpCahceHeader().empty()) << c.record;
            EXPECT_EQ(*record->expireDate - *record->createDate, c.lifetimeAfter) << c.record;
            // The creation date is kept in whole seconds, so the time of revalidation is cut to
            // the second before comparing.
            EXPECT_EQ(*record->createDate, std::trunc(revalidatedAt)) << c.record;
        } else {
            EXPECT_FALSE(fresh) << c.record;
            EXPECT_EQ(after.request.lw_httpCahceHeader().at("If-None-Match"), c.etagAfter) << c.record;
            EXPECT_EQ(*record->createDate, created) << c.record << ": the entry keeps its times";
        }
    }
}

TEST_F(CachePolicyTest, HostileMaxAgeNeverMakesALifetime) {
    // Every one of these is not delta-seconds: the answer is stored with
    // the request's own lifetime and is stale at once, so it is revalidated.
    const char* headers[] = {"max-age=+nan", "max-age=nan", "max-age=+inf", "max-age=-inf", "max-age=1e300",
                             "max-age=0x7fffffff", "max-age=-60", "max-age=+60", "max-age=60.5", "max-age=1,max-age=2"};
    int i = 0;
    for (const char* header : headers) {
        const std::string url = "https://api.test/hostile" + std::to_string(i++);
        FakeOperation op(url);
        // The ETag gives the policy something to revalidate with; its return as If-None-Match
        // below is how the test recognises that the entry was found but judged stale.
        answer(op, 3, 200, "x", {{"Cache-Control", header}, {"ETag", "\"h\""}});
        auto record = manager->cachedResponseForRequest(op.request);
        ASSERT_TRUE(record) << header;
        // Stored lifetime and freshness are separate matters here: the entry stays in the cache
        // for the default time, so it can be revalidated, although the HTTP policy never treats it
        // as fresh.
        EXPECT_EQ(*record->expireDate - *record->createDate, manager->defaultExpireTime) << header;
        FakeOperation again(url);
        EXPECT_FALSE(policy(3)->cachedResponseForRequest(again)) << header;
        EXPECT_EQ(again.request.lw_httpCahceHeader().at("If-None-Match"), "\"h\"") << header << ": stale";
    }
    // Too many digits is the longest lifetime, held to maxCacheAge.
    FakeOperation huge("https://api.test/huge");
    // All digits, so this is a valid number that is merely too large, unlike the list above. It is
    // capped instead of rejected, and the entry is fresh.
    answer(huge, 3, 200, "x", {{"Cache-Control", "max-age=99999999999999999999999999999"}});
    auto record = manager->cachedResponseForRequest(huge.request);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record->expireDate - *record->createDate, manager->maxCacheAge);
    FakeOperation again("https://api.test/huge");
    EXPECT_TRUE(policy(3)->cachedResponseForRequest(again)) << "fresh";
}

TEST_F(CachePolicyTest, HttpPolicyNoStoreDeletesAndOtherStatusesStoreNothing) {
    FakeOperation op("https://api.test/n");
    answer(op, 3, 200, "old", {{"Cache-Control", "max-age=60"}});

    FakeOperation partial("https://api.test/n");
    answer(partial, 3, 203, "partial", {{"Cache-Control", "max-age=60"}});
    // A 203 is not stored even with a max-age, and it must not disturb the entry already there, so
    // the earlier body is still found.
    EXPECT_EQ(text(manager->cachedResponseForRequest(partial.request)->response->data()), "old");

    FakeOperation conflicting("https://api.test/n");
    // With both directives in one header no-store wins over max-age=600. It also deletes the
    // earlier entry, so neither "old" nor the new body may be found afterwards.
    answer(conflicting, 3, 200, "secret", {{"Cache-Control", "no-store, max-age=600"}});
    manager->waitForPendingWrites();
    EXPECT_FALSE(manager->cachedResponseForRequest(conflicting.request));
}

TEST_F(CachePolicyTest, NewestRegistrationWinsAndRemovalByClassRestoresBuiltIn) {
    // Deriving from the built-in write-only policy makes the removal by class meaningful: a match
    // that accepted base classes would take policy 2 away as well.
    struct CustomPolicy : LWWriteOnlyCachePolicy {};
    auto& policies = LWCachePolicyManager::sharedInstance();
    auto builtIn = policy(3);
    auto writeOnly = policy(2);
    auto custom = std::make_shared<CustomPolicy>();
    auto other = std::make_shared<CustomPolicy>();
    // The new registration covers the built-in one without discarding it, which is why id 3 gets
    // the same built-in object back after the removal. Id 7 has nothing underneath and ends up
    // empty.
    policies.registeCachePolicyWithPolicyId(3, custom);
    EXPECT_EQ(policy(3), custom);
    policies.registeCachePolicyWithPolicyId(7, other);
    EXPECT_EQ(policy(7), other);
    // Removing the class takes every registration of it, whichever object
    // registered it, and nothing of its base class.
    policies.removeCahcePolicyClass<CustomPolicy>();
    EXPECT_EQ(policy(3), builtIn);
    EXPECT_FALSE(policy(7));
    EXPECT_EQ(policy(2), writeOnly);
    // Removal by id takes the built-in policy itself, leaving id 3 without any until TearDown
    // registers the built-ins again.
    policies.removeCachePolicy(3);
    EXPECT_FALSE(policy(3));
}

}  // namespace
