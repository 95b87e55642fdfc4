// The cache policies against the real cache: what each serves, stores,
// revalidates and deletes.
#include "CacheTestSupport.h"

namespace {

using namespace lwtest;

class CachePolicyTest : public CacheContainer {
protected:
    void TearDown() override {
        LWCachePolicyManager::sharedInstance().addKnownCachePolicyClasses();
        CacheContainer::TearDown();
    }
    static LWCachePolicyPtr policy(uint64_t id) { return LWCachePolicyManager::sharedInstance().policyWithId(id); }

    // A network answer for the operation, then the policy's store step.
    static std::optional<NSData> answer(FakeOperation& op, uint64_t id, long status, const std::string& body,
                                        NSHTTPURLResponse::HeaderLines headers = {}) {
        op.response = httpResponse(op.request.URL()->absoluteString(), status, std::move(headers));
        op.data = bytes(body);
        return policy(id)->toCahceResponseForRequest(op);
    }
    // What the operation does before the network: a served answer or none.
    static std::shared_ptr<NSCachedURLResponse> served(FakeOperation& op, uint64_t id) {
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

    KVClock::advance(61);
    FakeOperation late("https://api.test/list");
    late.request.setLw_responseVersion(2);
    EXPECT_FALSE(served(late, 1));
    manager->waitForPendingWrites();
    EXPECT_FALSE(manager->responseFromStoreWithRequest(late.request)) << "expired entry is deleted";
}

TEST_F(CachePolicyTest, WriteOnlyStoresButNeverServes) {
    FakeOperation op("https://api.test/w");
    answer(op, 2, 200, "stored");
    FakeOperation again("https://api.test/w");
    EXPECT_FALSE(served(again, 2));
    EXPECT_FALSE(fallback(again, 2));
    EXPECT_TRUE(manager->cachedResponseForRequest(again.request));
}

TEST_F(CachePolicyTest, HttpPolicyFreshEntryOnlyStandsInForFailures) {
    FakeOperation op("https://api.test/h");
    answer(op, 3, 200, "fresh", {{"Cache-Control", "max-age=60"}, {"ETag", "\"e1\""}});
    auto stored = manager->cachedResponseForRequest(op.request);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored->expireDate - *stored->createDate, 60);

    FakeOperation repeat("https://api.test/h");
    EXPECT_FALSE(served(repeat, 3)) << "always asks the network";
    auto standIn = fallback(repeat, 3);
    ASSERT_TRUE(standIn);
    EXPECT_EQ(text(standIn->data()), "fresh");
    EXPECT_TRUE(repeat.request.lw_httpCahceHeader().empty()) << "a fresh entry needs no validators";
}

TEST_F(CachePolicyTest, HttpPolicyRevalidatesStaleEntryAndA304RenewsIt) {
    FakeOperation op("https://api.test/r");
    answer(op, 3, 200, "body",
           {{"Cache-Control", "max-age=60"}, {"ETag", "\"e1\""}, {"Last-Modified", "Wed, 21 Oct 2026 07:28:00 GMT"}});
    KVClock::advance(61);

    FakeOperation stale("https://api.test/r");
    EXPECT_FALSE(policy(3)->cachedResponseForRequest(stale));
    const auto validators = stale.request.lw_httpCahceHeader();
    EXPECT_EQ(validators.at("If-None-Match"), "\"e1\"");
    EXPECT_EQ(validators.at("If-Modified-Since"), "Wed, 21 Oct 2026 07:28:00 GMT");

    auto body = answer(stale, 3, 304, "", {{"Cache-Control", "max-age=60"}});
    ASSERT_TRUE(body);
    EXPECT_EQ(text(*body), "body");

    // Renewed: fresh again, so no validators and a stand-in on failure.
    FakeOperation after("https://api.test/r");
    EXPECT_FALSE(policy(3)->cachedResponseForRequest(after) == nullptr);
    EXPECT_TRUE(after.request.lw_httpCahceHeader().empty());
}

TEST_F(CachePolicyTest, HttpPolicyNoStoreDeletesAndOtherStatusesStoreNothing) {
    FakeOperation op("https://api.test/n");
    answer(op, 3, 200, "old", {{"Cache-Control", "max-age=60"}});

    FakeOperation partial("https://api.test/n");
    answer(partial, 3, 203, "partial", {{"Cache-Control", "max-age=60"}});
    EXPECT_EQ(text(manager->cachedResponseForRequest(partial.request)->response->data()), "old");

    FakeOperation conflicting("https://api.test/n");
    answer(conflicting, 3, 200, "secret", {{"Cache-Control", "no-store, max-age=600"}});
    manager->waitForPendingWrites();
    EXPECT_FALSE(manager->cachedResponseForRequest(conflicting.request));
}

TEST_F(CachePolicyTest, NewestRegistrationWinsAndRemovalRestoresBuiltIn) {
    auto builtIn = policy(3);
    auto custom = std::make_shared<LWWriteOnlyCachePolicy>();
    LWCachePolicyManager::sharedInstance().registeCachePolicyWithPolicyId(3, custom);
    EXPECT_EQ(policy(3), custom);
    LWCachePolicyManager::sharedInstance().removeCahcePolicyClass(custom);
    EXPECT_EQ(policy(3), builtIn);
    LWCachePolicyManager::sharedInstance().removeCachePolicy(3);
    EXPECT_FALSE(policy(3));
}

}  // namespace
