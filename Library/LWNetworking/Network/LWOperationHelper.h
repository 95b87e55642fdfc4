// Object request operations composed as signals: an operation's enqueue
// signal (subscribing enqueues it unless it already started; the finished
// operation is its one value; disposing cancels it), a sequence of steps, a
// batch, and a conditional that runs only the branch the condition's outcome
// chooses.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "LWNetworking/Core/LWSignal.h"
#include "LWNetworking/Network/PXObjectManager.h"

using LWOperationSignal = LWSignal<PXObjectRequestOperationPtr>;

// The manager nullptr: the shared one.
LWOperationSignal rac_enqueueInManager(const PXObjectRequestOperationPtr& operation,
                                       std::shared_ptr<PXObjectManager> manager);

class LWOperationHelper {
public:
    using Step = std::function<LWOperationSignal(const PXObjectRequestOperationPtr& previous,
                                                 const std::shared_ptr<PXObjectManager>& manager)>;

    static LWOperationSignal combinedSignalWith(const PXObjectRequestOperationPtr& first,
                                                const std::vector<Step>& nextSignalBlocks,
                                                const std::shared_ptr<PXObjectManager>& manager);
    // Empty when no operation is given.
    static LWOperationSignal batchedSignalWith(const std::vector<PXObjectRequestOperationPtr>& operations,
                                               const std::shared_ptr<PXObjectManager>& manager);
    // Empty when an operation is missing.
    static LWOperationSignal ifThenElse(const PXObjectRequestOperationPtr& condition,
                                        const PXObjectRequestOperationPtr& thenOperation,
                                        const PXObjectRequestOperationPtr& elseOperation,
                                        const std::shared_ptr<PXObjectManager>& manager,
                                        PXObjectRequestOperation::ValidResultBlock validResultBlock = nullptr);
    // A result with at least one object.
    static PXObjectRequestOperation::ValidResultBlock defaultValidResultBlock();
};
