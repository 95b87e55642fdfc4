/*
 * Bridges a request's callbacks to signals. basicSignalStart is the cold primitive that installs
 * the callbacks and starts the request on subscription; the other functions add replay, retry,
 * merging or a choice between two branches. A request holds one pair of callbacks, so a second
 * subscription to the cold signal during a start replaces the first one's; replaying avoids this
 * by sharing one start.
 */
#include "LWNetworking/Network/LWBaseRequest+Signal.h"

NSErrorPtr errorWrappedWithOperation(const PXObjectRequestOperationPtr& operation, const NSErrorPtr& error,
                                     const std::shared_ptr<LWBaseRequest>& request) {
    // An error without an operation, as when nothing could be sent, passes unwrapped, so a
    // receiver cannot count on the "operation" key.
    if (!operation || !error) return error;
    return NSError::errorWithDomain(error->domain, error->code,
                                    {{"operation", operation}, {"error", error}, {"request", request}});
}

LWRequestSignal basicSignalStart(const std::shared_ptr<LWBaseRequest>& request,
                                 std::shared_ptr<PXObjectManager> manager) {
    return LWRequestSignal::create([request, manager](LWRequestSignal::Next next, LWRequestSignal::Error error,
                                                      LWRequestSignal::Completed completed) -> LWDisposable {
        // Set before the start, and again on each subscription, because the handlers clear the
        // callbacks once an outcome arrives. That clearing also ends the cycle of a request
        // holding callbacks that hold the request.
        request->setCompletionBlockWithSuccess(
            [request, next, completed](const PXObjectRequestOperationPtr& op, const PXMappingResult& result) {
                next({op, result, request});
                completed();
            },
            [request, error](const PXObjectRequestOperationPtr& op, const NSErrorPtr& e) {
                error(errorWrappedWithOperation(op, e, request));
            });
        request->startWithManager(manager);
        std::weak_ptr<LWBaseRequest> weak = request;
        return [weak] {
            if (auto strong = weak.lock()) strong->cancel();
        };
    });
}

LWRequestSignal signalStart(const std::shared_ptr<LWBaseRequest>& request, std::shared_ptr<PXObjectManager> manager) {
    return basicSignalStart(request, std::move(manager)).replay();
}

LWRequestSignal signalStartWithRetry(const std::shared_ptr<LWBaseRequest>& request, int count,
                                     std::shared_ptr<PXObjectManager> manager) {
    if (count <= 0) return signalStart(request, std::move(manager));
    // Retry must sit below replay: above it, a retry would get the stored error again instead of
    // sending the request anew.
    return basicSignalStart(request, std::move(manager)).retry(count).replay();
}

LWRequestSignal batchSignalsOfRequests(const std::vector<std::shared_ptr<LWBaseRequest>>& requests) {
    std::vector<LWRequestSignal> signals;
    for (const auto& request : requests)
        if (request) signals.push_back(signalStart(request));
    return LWRequestSignal::merge(std::move(signals));
}

LWRequestSignal ifRequestSucceed(const std::shared_ptr<LWBaseRequest>& condition,
                                 const std::shared_ptr<LWBaseRequest>& thenRequest,
                                 const std::shared_ptr<LWBaseRequest>& elseRequest,
                                 std::shared_ptr<PXObjectManager> manager) {
    if (!condition || !thenRequest || !elseRequest) return {};
    // Sent right here, before anyone subscribes to the returned signal.
    LWRequestSignal conditionSignal = signalStart(condition, manager);
    LWSignal<bool> truth = conditionSignal.succeeded();
    // Replayed once chosen: however many subscribers, each branch is sent at most once.
    auto chosen = std::make_shared<std::optional<LWRequestSignal>>();
    // Two subscribers may receive the condition together; the second waits and finds the branch
    // already chosen. Shared ownership lets copies of the lambda see one choice.
    auto mutex = std::make_shared<std::mutex>();
    return truth.flattenMap<LWRequestTuple>([=](const bool& succeeded) {
        std::lock_guard lock(*mutex);
        if (!*chosen) *chosen = signalStart(succeeded ? thenRequest : elseRequest, manager);
        return **chosen;
    });
}
