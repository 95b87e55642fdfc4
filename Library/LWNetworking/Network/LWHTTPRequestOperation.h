// The cache-aware HTTP operation. Before the network it asks the request's
// cache policy for a stored answer and, when the policy offers one, finishes
// with it at once; after a success the policy may store the answer (and a 304
// is answered with the stored answer itself); after a failure that the caller did not
// cause, a stale stored answer the policy still offers is delivered as a
// success. Such an answer is marked: isResponseStale() is true and
// staleError() holds the network error, so a caller can tell it from a fresh
// one.
//
// An operation whose answer is still to be mapped into models holds the
// policy's store (holdCacheStoreUntilMapped): the object request operation
// writes it once the answer has mapped and drops it when the mapping failed,
// so an answer that cannot be read is never served again from the cache.
#pragma once

#include <mutex>
#include <vector>

#include "LWNetworking/Cache/LWCachePolicy.h"
#include "LWNetworking/Network/PXHTTPRequestOperation.h"

class LWHTTPRequestOperation : public PXHTTPRequestOperation, public LWCachePolicyContext {
public:
    static std::shared_ptr<LWHTTPRequestOperation> create(LWURLRequestPtr request,
                                                          std::shared_ptr<NSURL> baseURL = nullptr);
    std::shared_ptr<PXHTTPRequestOperation> copy() const override {
        auto copy = create(std::make_shared<LWURLRequest>(*request()), baseURL());
        copy->copyTrustFrom(*this);
        return copy;
    }
    std::string codingClassName() const override { return "LWHTTPRequestOperation"; }

    void start() override;
    bool isFinished() const override;
    NSErrorPtr error() const override;
    bool isResponseFromCache() const;
    bool isResponseStale() const { return stale_; }
    NSErrorPtr staleError() const { return staleError_; }
    void updateResponseWithCache(const NSCachedURLResponse& cached);
    void setCompletionBlockWithSuccess(Success success, Failure failure) override;

    NSErrorPtr internalError;

    // What the cache policies read.
    LWURLRequest& cacheRequest() override { return *request(); }
    std::shared_ptr<NSHTTPURLResponse> cacheResponse() const override { return response(); }
    std::optional<NSData> cacheResponseData() const override { return responseData(); }
    // A revalidated answer reaches the caller as the stored one (status,
    // headers, body; marked as from the cache), never as the bare 304.
    void cacheRevalidatedResponse(const std::shared_ptr<NSCachedURLResponse>& cached) override {
        if (cached) updateResponseWithCache(*cached);
    }
    void cacheStore(const LWCachedResponsePtr& record) override;

    // Stores the policy makes from now on wait for commitCacheStore (written)
    // or discardCacheStore (dropped).
    void holdCacheStoreUntilMapped();
    void commitCacheStore();
    void discardCacheStore();

protected:
    LWHTTPRequestOperation() = default;
    // The caller's callbacks as given (an answer made without the network
    // reports through them directly).
    Success callerSuccess_;
    Failure callerFailure_;

private:
    bool stale_ = false;
    NSErrorPtr staleError_;
    std::mutex heldStoreMutex_;
    bool holdsStore_ = false;
    std::vector<LWCachedResponsePtr> heldStores_;
};
