/*
 * Turns object request operations into signals that do their work on subscription.
 * rac_enqueueInManager is the base: it wraps one operation, and the sequence, the batch and the
 * conditional are built from the signals it returns. Control moves on through completion
 * observers, which pass the finished operation to whatever was chained behind it. One manager is
 * handed through every stage, so follow-up operations go to the same queue owner as the first.
 */
#include "LWNetworking/Network/LWOperationHelper.h"

LWOperationSignal rac_enqueueInManager(const PXObjectRequestOperationPtr& operation,
                                       std::shared_ptr<PXObjectManager> manager) {
    return LWOperationSignal::create([operation, manager](LWOperationSignal::Next next, LWOperationSignal::Error error,
                                                          LWOperationSignal::Completed completed) -> LWDisposable {
        // The observer goes in before the operation is enqueued or started, so a completion that
        // comes at once still reaches this subscriber.
        operation->addCompletionObserver([operation, next, error, completed](const NSErrorPtr& failure) {
            if (failure) {
                error(failure);
            } else {
                next(operation);
                completed();
            }
        });
        // An operation already queued or running is only observed. A second subscription therefore
        // does not enqueue it twice.
        if (!operation->isStarted() && !operation->isEnqueued()) {
            auto owner = manager ? manager : PXObjectManager::sharedManager();
            if (owner)
                owner->enqueueObjectRequestOperation(operation);
            else
                operation->start();
        }
        // Held weakly, so a disposable kept for long does not keep the operation alive. Disposing
        // after the finish cancels nothing.
        std::weak_ptr<PXObjectRequestOperation> weak = operation;
        return [weak] {
            if (auto strong = weak.lock(); strong && !strong->isFinished()) strong->cancel();
        };
    });
}

LWOperationSignal LWOperationHelper::combinedSignalWith(const PXObjectRequestOperationPtr& first,
                                                        const std::vector<Step>& nextSignalBlocks,
                                                        const std::shared_ptr<PXObjectManager>& manager) {
    LWOperationSignal signal = rac_enqueueInManager(first, manager);
    // Each pass wraps the signal built so far. With steps {A, empty, B}, A receives the first
    // operation, the empty step is skipped, and B receives the operation A's signal delivers.
    for (const Step& step : nextSignalBlocks) {
        if (!step) continue;
        signal = signal.flattenMap<PXObjectRequestOperationPtr>(
            [step, manager](const PXObjectRequestOperationPtr& previous) { return step(previous, manager); });
    }
    return signal;
}

LWOperationSignal LWOperationHelper::batchedSignalWith(const std::vector<PXObjectRequestOperationPtr>& operations,
                                                       const std::shared_ptr<PXObjectManager>& manager) {
    std::vector<LWOperationSignal> signals;
    for (const auto& operation : operations)
        if (operation) signals.push_back(rac_enqueueInManager(operation, manager));
    if (signals.empty()) return {};
    return LWOperationSignal::merge(std::move(signals));
}

LWOperationSignal LWOperationHelper::ifThenElse(const PXObjectRequestOperationPtr& condition,
                                                const PXObjectRequestOperationPtr& thenOperation,
                                                const PXObjectRequestOperationPtr& elseOperation,
                                                const std::shared_ptr<PXObjectManager>& manager,
                                                PXObjectRequestOperation::ValidResultBlock validResultBlock) {
    if (!condition || !thenOperation || !elseOperation || !manager) return {};
    // Set before the condition is enqueued, because it replaces the condition's own rule for a
    // valid result. Without an argument the existing rule stays.
    if (validResultBlock) condition->validResultBlock = std::move(validResultBlock);
    // Nothing is sent before the conditional has a subscriber; the
    // condition then runs once for all of them.
    LWOperationSignal replayed = rac_enqueueInManager(condition, manager).replayLazily();
    LWSignal<bool> truth = replayed.succeeded();
    // Only the chosen operation gets an enqueue signal; the other is never touched.
    return truth.flattenMap<PXObjectRequestOperationPtr>([=](const bool& succeeded) {
        return rac_enqueueInManager(succeeded ? thenOperation : elseOperation, manager);
    });
}

PXObjectRequestOperation::ValidResultBlock LWOperationHelper::defaultValidResultBlock() {
    return [](const PXObjectRequestOperation& operation) {
        const auto& result = operation.mappingResult();
        return result && !result->array.empty();
    };
}
