// Requests as signals: a request's outcome as one value (operation, mapping
// result, request) then completion, or one error that wraps the operation,
// the error and the request (keeping the error's domain and code).
//
// ifRequestSucceed sends the condition first and only then the branch its
// outcome chooses; the other branch is never sent.
#pragma once

#include <memory>
#include <vector>

#include "LWNetworking/Core/LWSignal.h"
#include "LWNetworking/Network/LWBaseRequest.h"

struct LWRequestTuple {
    PXObjectRequestOperationPtr operation;
    std::optional<PXMappingResult> result;
    std::shared_ptr<LWBaseRequest> request;
};
using LWRequestSignal = LWSignal<LWRequestTuple>;

NSErrorPtr errorWrappedWithOperation(const PXObjectRequestOperationPtr& operation, const NSErrorPtr& error,
                                     const std::shared_ptr<LWBaseRequest>& request);

// Cold: each subscription starts the request; disposing cancels it.
LWRequestSignal basicSignalStart(const std::shared_ptr<LWBaseRequest>& request,
                                 std::shared_ptr<PXObjectManager> manager = nullptr);
// Started now, the outcome replayed to every subscriber.
LWRequestSignal signalStart(const std::shared_ptr<LWBaseRequest>& request,
                            std::shared_ptr<PXObjectManager> manager = nullptr);
// Retried up to count times on error, then replayed.
LWRequestSignal signalStartWithRetry(const std::shared_ptr<LWBaseRequest>& request, int count,
                                     std::shared_ptr<PXObjectManager> manager = nullptr);
LWRequestSignal batchSignalsOfRequests(const std::vector<std::shared_ptr<LWBaseRequest>>& requests);
// Cold: each subscription makes a new request of class R, configured by the block.
template <class R>
LWRequestSignal signalSendRequest(std::shared_ptr<PXObjectManager> manager,
                                  std::function<void(R&)> configBlock = nullptr) {
    return LWRequestSignal::create([manager, configBlock](LWRequestSignal::Next next, LWRequestSignal::Error error,
                                                          LWRequestSignal::Completed completed) {
        auto request = std::make_shared<R>();
        if (configBlock) configBlock(*request);
        return basicSignalStart(request, manager).subscribe(next, error, completed);
    });
}
// Empty (no signal) when a request is missing.
LWRequestSignal ifRequestSucceed(const std::shared_ptr<LWBaseRequest>& condition,
                                 const std::shared_ptr<LWBaseRequest>& thenRequest,
                                 const std::shared_ptr<LWBaseRequest>& elseRequest,
                                 std::shared_ptr<PXObjectManager> manager = nullptr);
