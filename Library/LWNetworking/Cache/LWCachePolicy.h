// Cache policies: for one request, whether a stored answer is served instead
// of the network, whether a new answer is stored, whether a stale one is
// revalidated with HTTP validators, and whether a stored answer stands in
// when the network fails. Policies are stateless objects registered under
// integer ids in LWCachePolicyManager; a request names its policy by
// lw_cachePolicy (0: none).
//
// How an operation uses a policy: before the network it asks
// cachedResponseForRequest and then hasCacheForRequest, and answers from the
// cache only when both say yes; after a network success it calls
// toCahceResponseForRequest (data answered replaces the body, unless the call
// handed over a revalidated stored answer, which brings its own); after a
// failure that is not a cancellation a stored answer given while
// hasCacheForRequest says no is delivered instead, marked stale.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "Foundation/NSData.h"
#include "LWNetworking/Cache/LWCachedResponse.h"
#include "LWNetworking/Cache/NSURLRequest+LWCache.h"
#include "Net/NSCachedURLResponse.h"
#include "Net/NSHTTPURLResponse.h"

// What a policy reads of the HTTP request operation.
class LWCachePolicyContext {
public:
    virtual ~LWCachePolicyContext() = default;
    virtual LWURLRequest& cacheRequest() = 0;
    virtual std::shared_ptr<NSHTTPURLResponse> cacheResponse() const = 0;
    virtual std::optional<NSData> cacheResponseData() const = 0;
    // A 304 confirmed this stored answer: the operation hands it to its
    // caller in place of the 304 (its status, headers and body).
    virtual void cacheRevalidatedResponse(const std::shared_ptr<NSCachedURLResponse>&) {}
    // Every store a policy makes goes through here; by default it is written
    // at once. An operation whose answer must still be mapped holds it until
    // the mapping has succeeded (see LWHTTPRequestOperation).
    virtual void cacheStore(const LWCachedResponsePtr& record);
};

class LWCachePolicyProtocol {
public:
    virtual ~LWCachePolicyProtocol() = default;
    virtual std::optional<NSData> toCahceResponseForRequest(LWCachePolicyContext& operation) = 0;
    virtual bool hasCacheForRequest(LWCachePolicyContext& operation) = 0;
    virtual std::shared_ptr<NSCachedURLResponse> cachedResponseForRequest(LWCachePolicyContext& operation) = 0;
};

using LWCachePolicyPtr = std::shared_ptr<LWCachePolicyProtocol>;

// Stores every successful answer; never reports or serves one.
class LWCachePolicy : public LWCachePolicyProtocol {
public:
    std::optional<NSData> toCahceResponseForRequest(LWCachePolicyContext& operation) override;
    bool hasCacheForRequest(LWCachePolicyContext&) override { return false; }
    std::shared_ptr<NSCachedURLResponse> cachedResponseForRequest(LWCachePolicyContext&) override { return nullptr; }

protected:
    // The fresh-record checks shared by the default and HTTP policies: none
    // when created in the future or of another version.
    static std::shared_ptr<NSCachedURLResponse> servedIfCurrent(const LWCachedResponse& record, LWURLRequest& request);
};

// Id 1: serves a fresh stored answer of the request's version.
class LWDefaultCachePolicy : public LWCachePolicy {
public:
    bool hasCacheForRequest(LWCachePolicyContext& operation) override;
    std::shared_ptr<NSCachedURLResponse> cachedResponseForRequest(LWCachePolicyContext& operation) override;
};

// Id 2: stores, never serves.
class LWWriteOnlyCachePolicy : public LWCachePolicy {};

// Id 3: follows the answer's HTTP caching headers. Always asks the network;
// a stale entry is revalidated (If-None-Match / If-Modified-Since) and a 304
// hands the caller the stored answer (its status, headers and body, so it
// maps as the original did). The entry keeps its validators; a 304 that
// gives a lifetime (max-age) starts the entry afresh for that long, its
// header fields updated from the 304's; one that gives none leaves the entry
// as it was, stale, so the next request revalidates again. A fresh entry is
// served only when the network fails. "no-store" wins over any max-age.
class LWCacheHTTTPProtocolPolicy : public LWCachePolicy {
public:
    std::optional<NSData> toCahceResponseForRequest(LWCachePolicyContext& operation) override;
    bool hasCacheForRequest(LWCachePolicyContext&) override { return false; }
    std::shared_ptr<NSCachedURLResponse> cachedResponseForRequest(LWCachePolicyContext& operation) override;
};

struct LWCachePolicyRegistration {
    uint64_t cachePolicyId;
    LWCachePolicyPtr cachePolicyClass;
};

// Registrations are guarded by a lock: requests register and look up from
// several threads. The newest registration of an id wins. A request with a
// policy class registers it at every start: registering the kind of policy
// that already serves the id adds nothing, so the list does not grow with
// every request sent.
class LWCachePolicyManager {
public:
    static LWCachePolicyManager& sharedInstance();
    LWCachePolicyManager();

    void addKnownCachePolicyClasses();
    void registeCachePolicyWithPolicyId(uint64_t policyId, LWCachePolicyPtr policy);
    void removeCachePolicy(uint64_t policyId);
    // Removes every registration whose policy is of that class (exactly).
    void removeCahcePolicyClass(std::type_index policyClass);
    template <class Policy>
    void removeCahcePolicyClass() {
        removeCahcePolicyClass(std::type_index(typeid(Policy)));
    }
    LWCachePolicyPtr policyWithId(uint64_t policyId) const;
    LWCachePolicyPtr cachePolicyClassForRequest(LWCachePolicyContext& operation) const;
    // The registrations, oldest first (a copy).
    std::vector<LWCachePolicyRegistration> registrations() const;

private:
    mutable std::mutex mutex_;
    std::vector<LWCachePolicyRegistration> registrations_;
};
