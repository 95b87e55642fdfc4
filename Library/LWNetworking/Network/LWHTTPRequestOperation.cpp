/*
 * Runs an HTTP request around a cache policy that is looked up anew at start, on success and on
 * failure, with this operation passed to it as the context. A stored answer is copied into the
 * operation's own response and body, and the mark on that response is what isFinished and the
 * success callback test later. Records that reach cacheStore either go straight on to the base
 * class or wait in a mutex-guarded list for commitCacheStore or discardCacheStore. To catch a
 * record, holdCacheStoreUntilMapped has to be called before the policy stores it.
 */
#include "LWNetworking/Network/LWHTTPRequestOperation.h"

#include "LWNetworking/Core/LWNAdditionalLogger.h"

std::shared_ptr<LWHTTPRequestOperation> LWHTTPRequestOperation::create(LWURLRequestPtr request,
                                                                       std::shared_ptr<NSURL> baseURL) {
    // The constructor is protected, so std::make_shared cannot reach it. setUp runs once a
    // shared_ptr already owns the object.
    std::shared_ptr<LWHTTPRequestOperation> operation(new LWHTTPRequestOperation());
    operation->setUp(std::move(request), std::move(baseURL));
    return operation;
}

void LWHTTPRequestOperation::start() {
    auto policy = LWCachePolicyManager::sharedInstance().cachePolicyClassForRequest(*this);
    if (policy) {
        auto cached = policy->cachedResponseForRequest(*this);
        const bool has = policy->hasCacheForRequest(*this);
        // A record alone is not enough here. One for which hasCacheForRequest is false goes to the
        // network first and is left for the failure callback to use as a stale answer.
        if (cached && has) {
            LWN_LOG(3, "Get response from cache successfully for request : %s", lw_logDescription(*request()).c_str());
            updateResponseWithCache(*cached);
            finishOperation();
            return;
        }
    }
    PXHTTPRequestOperation::start();
}

void LWHTTPRequestOperation::cacheStore(const LWCachedResponsePtr& record) {
    {
        std::lock_guard lock(heldStoreMutex_);
        if (holdsStore_) {
            heldStores_.push_back(record);
            return;
        }
    }
    // The mutex is released before this call, so code reached from the base class can call back
    // into this object without deadlocking on a non-recursive lock.
    LWCachePolicyContext::cacheStore(record);
}

void LWHTTPRequestOperation::holdCacheStoreUntilMapped() {
    std::lock_guard lock(heldStoreMutex_);
    // Neither commitCacheStore nor discardCacheStore clears this flag, so a record stored after
    // one of them waits for the next such call.
    holdsStore_ = true;
}

void LWHTTPRequestOperation::commitCacheStore() {
    std::vector<LWCachedResponsePtr> held;
    {
        std::lock_guard lock(heldStoreMutex_);
        // The swap empties the list in one step, so a second commit does not write the same
        // records again, and the writes below run outside the lock.
        held.swap(heldStores_);
    }
    for (const auto& record : held) LWCachePolicyContext::cacheStore(record);
}

void LWHTTPRequestOperation::discardCacheStore() {
    std::lock_guard lock(heldStoreMutex_);
    heldStores_.clear();
}

bool LWHTTPRequestOperation::isFinished() const {
    // True as soon as a marked response is set, whatever the base class's own state, which covers
    // stale and revalidated answers too.
    return isResponseFromCache() || PXHTTPRequestOperation::isFinished();
}

NSErrorPtr LWHTTPRequestOperation::error() const {
    // Checked before stale_, so an internal error is reported even when a stale answer hides the
    // network error.
    if (internalError) return internalError;
    if (stale_) return nullptr;  // delivered as a success; the network error is staleError()
    return PXHTTPRequestOperation::error();
}

bool LWHTTPRequestOperation::isResponseFromCache() const {
    auto current = response();
    return current && lw_isFromCache(*current);
}

void LWHTTPRequestOperation::updateResponseWithCache(const NSCachedURLResponse& cached) {
    // A record whose response is not an HTTP one still supplies its body below, but sets no marked
    // response.
    if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached.response())) {
        // A copy: the stored response object is shared by every reader of the cache.
        auto copy = std::make_shared<NSHTTPURLResponse>(http->URL(), http->statusCode(), http->HTTPVersion(),
                                                        http->headerLines());
        lw_setIsFromCache(*copy, true);
        setResponse(copy);
    }
    setResponseData(cached.data());
    request()->setLw_isCached(true);
}

void LWHTTPRequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure) {
    // With either callback empty nothing is installed, and the callbacks kept from an earlier call
    // stay as they are.
    if (!success || !failure) return;
    callerSuccess_ = success;
    callerFailure_ = failure;
    // A strong capture would let the operation's own callbacks keep it alive. If it is gone, the
    // caller's callback still runs, without the policy step.
    std::weak_ptr<LWHTTPRequestOperation> weak = self_as<LWHTTPRequestOperation>();
    installCompletion(
        [weak, success](const PXHTTPRequestOperationPtr& operation, const std::optional<NSData>& responseObject) {
            auto self = weak.lock();
            if (self && !self->isResponseFromCache()) {
                if (auto policy = LWCachePolicyManager::sharedInstance().cachePolicyClassForRequest(*self))
                    // A 304 hands the stored answer over during the call, body
                    // and all; the bytes the policy answers then are that body.
                    if (auto data = policy->toCahceResponseForRequest(*self);
                        data && !data->empty() && !self->isResponseFromCache())
                        self->setResponseData(std::move(data));
            }
            success(operation, responseObject);
        },
        [weak, success, failure](const PXHTTPRequestOperationPtr& operation, const NSErrorPtr& error) {
            auto self = weak.lock();
            // A cancelled request goes straight to the failure callback, even when a stale answer
            // exists.
            if (self && !self->isCancelled()) {
                if (auto policy = LWCachePolicyManager::sharedInstance().cachePolicyClassForRequest(*self)) {
                    const bool has = policy->hasCacheForRequest(*self);
                    auto cached = policy->cachedResponseForRequest(*self);
                    // This picks the record that start() passes over. For example, with has false
                    // and a record present, a timeout ends in success with the stored body, and
                    // staleError() holds the timeout.
                    if (!has && cached) {
                        self->updateResponseWithCache(*cached);
                        // Set before success runs, so that error() no longer returns the network
                        // error when the caller asks for it there.
                        self->stale_ = true;
                        self->staleError_ = error;
                        LWN_LOG(4, "Get response from cache successfully for request : %s, err:%s ",
                                lw_logDescription(*self->request()).c_str(),
                                error ? error->localizedDescription().c_str() : "");
                        success(operation, self->responseData());
                        return;
                    }
                }
            }
            failure(operation, error);
        });
}
